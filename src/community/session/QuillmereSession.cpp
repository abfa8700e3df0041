/*
 * Signs the player in to the community site by asking for a token until the browser step is
 * confirmed, keeps that token sealed in a file, and sends it with the API requests. A sign-in runs
 * from start() through onStartReply() to poll() and onPollReply(), which saves the token and then
 * calls refresh(); restore() reaches the same refresh() from the stored file. Reply handlers
 * compare the m_generation their request was made under with the current one and drop stale
 * replies. m_busy keeps a sign-in and a profile read from overlapping. restore() must have set the
 * file path before a token can be saved to disk.
 */
#include "QuillmereSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include "BuildConfigValues.h"
#include "CappedReply.h"
#include "QuillmereOrigin.h"
#include "accounts/TokenVault.h"
#include "filesystem/BoundedRead.h"
#include "tasks/DurableWrites.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

Q_LOGGING_CATEGORY(quillmereSessionLogC, "launcher.community.session")

namespace {
// Device codes are held to this form too: 64 hex digits, lower case only.
const QRegularExpression sessionTokenPattern("^[a-f0-9]{64}$");
const QRegularExpression sessionUserCodePattern("^[A-F0-9]{10}$");
const QRegularExpression sessionPostIdPattern(
    "^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}$");
// A profile whose access status is not in this list fails validProfile() and is treated as
// unverified.
const QStringList accessStatuses = {"none",     "pending", "granted",       "synchronizing",
                                    "rejected", "revoked", "guild_required"};

constexpr int requestTimeoutMs = 20000;
constexpr int profileIntervalMs = 60000;
constexpr int firstPollMs = 5000;
constexpr int slowDownStepMs = 5000;
// Caps the interval before the step is added, so the longest wait is 25000 + 5000 = 30000 ms.
constexpr int slowDownCeilingMs = 25000;
constexpr int retryFloorMs = 10000;
constexpr qint64 deviceCodeLifetimeMs = 600000;
constexpr qint64 tokenFileMaxSize = 65536;
// Binds the sealed token to its file, so a sealed value of another setting does not open here.
constexpr const char* tokenSealContext = "Quillmere Launcher";

struct SessionReplyRead
{
    // Stays 0 when no HTTP status arrived, as on a lost connection; onPollReply() counts that as
    // worth another try.
    int status = 0;
    QJsonObject body;
};

// Schedules the reply's deletion, so handlers call this before their stale check and may return
// early without leaking it. A refused body or one that is no JSON object gives an empty object,
// whose fields then fail the callers' checks.
SessionReplyRead readSessionReply(QNetworkReply* reply)
{
    SessionReplyRead read;
    read.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto body = Quillmere::cappedBody(reply, QuillmereSession::maxBodySize);
    if (body)
        read.body = QJsonDocument::fromJson(*body).object();
    reply->deleteLater();
    return read;
}

// On the pool: the token the file holds, opened; empty when there is none to trust.
QByteArray readToken(const QString& path, const std::shared_ptr<TokenVault>& vault)
{
    MainThreadCheck::warnIfMain("reading the community session's token");
    const QFileInfo info(path);
    QFile file(path);
    // Only a regular file: a FIFO planted under the name would block the read.
    if (!info.isFile() || info.size() < 1 || info.size() > tokenFileMaxSize || !file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit, so a file that grew after the size check shows itself: 65537 bytes
    // read means it is refused, not cut short.
    const QByteArray sealed = FS::readUpTo(file, tokenFileMaxSize + 1);
    if (!vault || sealed.isEmpty() || sealed.size() > tokenFileMaxSize)
        return {};
    const auto clear = vault->open(QString::fromLatin1(sealed), tokenSealContext);
    return clear ? clear->toLatin1() : QByteArray();
}
// On the pool: true when no token file is left.
bool removeTokenFile(const QString& path)
{
    MainThreadCheck::warnIfMain("removing the community session's token");
    // remove() also fails when there was no file to begin with; the second test counts that as
    // success.
    return QFile::remove(path) || !QFileInfo::exists(path);
}
}  // namespace

QuillmereSession::QuillmereSession(const QuillmereSessionContext& context, QObject* parent)
    : QObject(parent), m_network(context.network), m_origin(context.origin), m_vault(context.vault)
{
    m_monotonic.start();
    // Single shot, since a reply decides whether and when the next poll comes; two polls of the
    // timer never run side by side. The profile timer repeats, but first starts in
    // onProfileReply().
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &QuillmereSession::poll);
    m_profileTimer.setInterval(profileIntervalMs);
    connect(&m_profileTimer, &QTimer::timeout, this, &QuillmereSession::refresh);
}

void QuillmereSession::setTiming(Timing timing)
{
    m_timing = std::move(timing);
    m_profileTimer.setInterval(int(profileIntervalMs * m_timing.scale));
}

// Fit for differences only: the starting point is arbitrary, so a value means nothing outside this
// run.
qint64 QuillmereSession::now() const
{
    return m_timing.clock ? m_timing.clock() : m_monotonic.elapsed();
}

void QuillmereSession::armPoll(int intervalMs)
{
    // The hook gets the plain delay while the timer gets the scaled one: with a scale of 0.01,
    // 5000 is reported and 50 ms are waited.
    if (m_timing.pollScheduled)
        m_timing.pollScheduled(intervalMs);
    m_pollTimer.start(int(intervalMs * m_timing.scale));
}

// The language is chosen when a status is set; a later setFrench() leaves the current m_status as
// it is.
QString QuillmereSession::text(const char* french, const char* english) const
{
    return QString::fromUtf8(m_french ? french : english);
}

void QuillmereSession::finish(const QString& status)
{
    // Cleared before the signal, so a slot of changed() that calls start() or refresh() is not
    // turned away as busy.
    m_busy = false;
    m_status = status;
    emit changed();
}

bool QuillmereSession::validProfile(const QJsonObject& profile)
{
    if (profile.value("version").toInt(0) != 1)
        return false;
    if (!profile.value("user").isObject())
        return false;
    if (profile.value("user").toObject().value("display_name").toString().isEmpty())
        return false;
    // A missing "access" object reads as an empty status, which is not in the list, so it fails as
    // well.
    return accessStatuses.contains(profile.value("access").toObject().value("status").toString());
}

QNetworkReply* QuillmereSession::request(const QString& path, const QJsonObject& body, bool post)
{
    // The path is joined as text because it may bring its own query, as in
    // "feed?kind=article&lang=fr".
    QNetworkRequest request(QUrl(m_origin.toString() + "/api/launcher/v1/" + path, QUrl::TolerantMode));
    request.setRawHeader("Accept", "application/json");
    // A redirect is not followed but comes back as its own 3xx status, which the handlers don't
    // take for success; the bearer token stays with the origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Replies hold tokens and the player's profile: none is saved to a cache, and none is answered
    // from one.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(requestTimeoutMs);
    // The two sign-in calls go out without the bearer header, as they are what obtains the token.
    if (hasToken() && path != "device" && path != "token")
        request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply =
        post ? m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)) : m_network->get(request);
    Quillmere::capReply(reply, maxBodySize);
    return reply;
}

void QuillmereSession::refresh()
{
    // A timer tick that lands while busy is simply skipped; the timer repeats, so the next one
    // tries again.
    if (!hasToken() || m_busy)
        return;
    const int stamp = m_generation;
    m_busy = true;
    m_status = text("Lecture de votre accès Quillmere…", "Reading your Quillmere access…");
    emit changed();
    QNetworkReply* reply = request("profile", {}, false);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, stamp] { onProfileReply(reply, stamp); });
}

void QuillmereSession::onProfileReply(QNetworkReply* reply, int stamp)
{
    const SessionReplyRead read = readSessionReply(reply);
    if (stamp != m_generation)
        return;
    // Only these two statuses drop the token and its file. Another failure, such as 500, empties
    // the profile but keeps the player signed in.
    if (read.status == 401 || read.status == 403) {
        clearCredentials();
        finish(text("Reconnectez Discord.", "Reconnect Discord."));
        return;
    }
    m_profile = read.status == 200 && validProfile(read.body) ? read.body : QJsonObject();
    // Restarted after a failed read too, so an unverified access is tried again 60 seconds later
    // without the player's help.
    m_profileTimer.start();
    finish(m_profile.isEmpty()
               ? text("Accès non vérifié. Actualisez pour réessayer.", "Access not verified. Refresh to retry.")
               : text("Discord connecté · dossier Quillmere retrouvé", "Discord connected · Quillmere profile found"));
}

void QuillmereSession::restore(const QString& dataFolder)
{
    m_tokenFile = QDir(dataFolder).filePath(tokenFileName);
    if (!m_vault) {
        restoreToken({});
        return;
    }
    // Opening the token needs the key, read on the pool; until then the session has no token.
    m_vault->whenOpenable(this, [this] { restoreFromFile(); });
}

void QuillmereSession::restoreFromFile()
{
    // A sign-in or a sign-out meanwhile is newer than what the file held.
    const int stamp = m_generation;
    runOnPoolFor(
        this, [file = m_tokenFile, vault = m_vault] { return readToken(file, vault); },
        [this, stamp](const QByteArray& bytes) {
            // Both tests count: start() and clearCredentials() change the generation, but
            // restoreToken() sets a token without doing so.
            if (stamp == m_generation && !hasToken())
                restoreToken(bytes);
        });
}

void QuillmereSession::restoreToken(const QByteArray& bytes)
{
    // refresh() below returns at once while busy, so this has to be cleared first.
    m_busy = false;
    m_status.clear();
    const QString candidate = QString::fromLatin1(bytes);
    // Checks the form only; whether the site still accepts the token shows in the profile reply,
    // where a 401 removes it again.
    if (!sessionTokenPattern.match(candidate).hasMatch()) {
        emit changed();
        return;
    }
    m_token = candidate;
    emit credentialsChanged();
    refresh();
}

// Brings the file in line with m_token: a token is sealed and written, an empty one deletes the
// file. A failure is logged and `done` still runs, so a sign-in goes on with the token in memory.
// With no file path, `done` runs before this returns.
void QuillmereSession::saveToken(const std::function<void()>& done)
{
    if (m_tokenFile.isEmpty()) {
        if (done)
            done();
        return;
    }
    const auto told = [done](bool saved) {
        if (!saved)
            qCWarning(quillmereSessionLogC) << "Couldn't update the protected Quillmere session";
        if (done)
            done();
    };
    if (!hasToken()) {
        // After any write of the token asked before, which would bring it back.
        const QString file = m_tokenFile;
        DurableWrites::whenLanded(QFileInfo(file).absolutePath(), this, [this, file, told, done] {
            runOnPoolFor(
                this, [file] { return removeTokenFile(file); },
                [this, told, done](bool removed) {
                    // Signed in again while it went: the new token is written once more.
                    if (hasToken())
                        saveToken(done);
                    else
                        told(removed);
                });
        });
        return;
    }
    if (!m_vault) {
        told(false);
        return;
    }
    // Sealed, written and synced on the pool (the first seal reads or makes the key file); the sealed token is
    // still nobody else's business.
    DurableWrites::writeOwnerOnlyMade(
        m_tokenFile,
        [token = m_token, vault = m_vault]() -> std::optional<QByteArray> {
            const QString sealed = vault->seal(token, tokenSealContext);
            if (sealed.isEmpty())
                return std::nullopt;
            return sealed.toLatin1();
        },
        this, told);
}

void QuillmereSession::start()
{
    if (m_busy || hasToken())
        return;
    // A new number makes replies of an earlier attempt stale. m_busy then stays set through the
    // browser step and the polls, until finish() or the saved token clears it.
    const int stamp = ++m_generation;
    m_busy = true;
    m_profile = {};
    m_deviceCode.clear();
    // Back to 5000 ms, so a slowdown asked for in an earlier attempt doesn't carry over.
    m_pollInterval = firstPollMs;
    m_status = text("Préparation de la connexion Discord…", "Preparing Discord sign-in…");
    emit changed();
    QNetworkReply* reply = request("device", {{"client_id", QStringLiteral(QUILL_COMMUNITY_CLIENT_ID)}}, true);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, stamp] { onStartReply(reply, stamp); });
}

void QuillmereSession::onStartReply(QNetworkReply* reply, int stamp)
{
    const SessionReplyRead read = readSessionReply(reply);
    if (stamp != m_generation)
        return;
    const QString deviceCode = read.body.value("device_code").toString();
    const QString userCode = read.body.value("user_code").toString();
    const QString address = read.body.value("verification_uri_complete").toString();
    // All of it must hold before the browser is opened: the address comes from the reply, and
    // isConfirmationAddress() ties it to the origin and to this very user code.
    const bool accepted = read.status == 200 && sessionTokenPattern.match(deviceCode).hasMatch() &&
                          sessionUserCodePattern.match(userCode).hasMatch() &&
                          Quillmere::isConfirmationAddress(address, userCode, m_origin);
    if (!accepted) {
        finish(text("Connexion indisponible. Réessayez.", "Sign-in unavailable. Please retry."));
        return;
    }
    m_deviceCode = deviceCode;
    m_deviceCodeAcceptedAt = now();
    m_status = text("Validez dans le navigateur · code %1", "Confirm in your browser · code %1").arg(userCode);
    emit changed();
    emit browserRequested(QUrl(address, QUrl::TolerantMode));
    armPoll(m_pollInterval);
}

void QuillmereSession::poll()
{
    if (m_deviceCode.isEmpty())
        return;
    // Exactly 600000 ms still polls; 600001 ends the sign-in. The age is tested before sending, so
    // an expired code is not sent again.
    if (now() - m_deviceCodeAcceptedAt > deviceCodeLifetimeMs) {
        m_deviceCode.clear();
        finish(text("Connexion expirée. Réessayez.", "Sign-in expired. Please retry."));
        return;
    }
    const int stamp = m_generation;
    QNetworkReply* reply = request("token", {{"device_code", m_deviceCode}}, true);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, stamp] { onPollReply(reply, stamp); });
}

void QuillmereSession::onPollReply(QNetworkReply* reply, int stamp)
{
    const SessionReplyRead read = readSessionReply(reply);
    if (stamp != m_generation)
        return;
    const QString error = read.body.value("error").toString();
    // The error text is read before the status, so these two answers keep the sign-in alive
    // whatever HTTP status they come with.
    if (error == "authorization_pending") {
        armPoll(m_pollInterval);
        return;
    }
    if (error == "slow_down") {
        // Repeated requests to slow down give 10000, 15000, 20000, 25000 and 30000 ms; from there
        // 30000 is cut to 25000 and raised to 30000 again.
        m_pollInterval = qMin(m_pollInterval, slowDownCeilingMs) + slowDownStepMs;
        armPoll(m_pollInterval);
        return;
    }
    const QString accessToken = read.body.value("access_token").toString();
    if (read.status == 200 && sessionTokenPattern.match(accessToken).hasMatch()) {
        m_token = accessToken;
        m_deviceCode.clear();
        // The session stays busy until the save has ended, so no profile read starts in between. A
        // sign-out during the save changes the generation, and the callback then announces
        // nothing.
        saveToken([this, stamp] {
            if (stamp != m_generation)
                return;
            m_busy = false;
            emit credentialsChanged();
            refresh();
        });
        return;
    }
    if (read.status >= 500 || read.status == 429 || read.status == 0) {
        // Waits at least 10 seconds without changing m_pollInterval: 5000 becomes 10000 for this
        // one wait, while 15000 stays 15000.
        armPoll(qMax(m_pollInterval, retryFloorMs));
        return;
    }
    m_deviceCode.clear();
    finish(error == "access_denied"
               ? text("Connexion annulée dans le navigateur.", "Sign-in cancelled in the browser.")
               : text("Connexion expirée ou interrompue. Réessayez.", "Sign-in expired or interrupted. Please retry."));
}

// Leaves m_busy and m_status alone; the callers in this class follow it with finish().
void QuillmereSession::clearCredentials()
{
    // Raised first, so replies still under way can't put back what is cleared below.
    ++m_generation;
    m_pollTimer.stop();
    m_profileTimer.stop();
    m_token.clear();
    m_deviceCode.clear();
    m_profile = {};
    // Has to come after m_token is cleared: saveToken() takes the empty token as the order to
    // delete the file.
    saveToken({});
    emit credentialsChanged();
}

void QuillmereSession::disconnectAccount()
{
    if (hasToken()) {
        // Sent before clearCredentials(), while request() can still add the token. It is not kept
        // in m_reply, so the abort() below doesn't cancel it, and it deletes itself when finished.
        QNetworkReply* revoke = request("revoke", {}, true);
        connect(revoke, &QNetworkReply::finished, revoke, &QObject::deleteLater);
    }
    clearCredentials();
    // abort() emits finished() right away; the generation has already moved on, so the handler
    // just frees the reply.
    if (m_reply)
        m_reply->abort();
    finish(text("Discord déconnecté du launcher.", "Discord disconnected from the launcher."));
}

// Works signed out as well; the token is added when there is one.
QNetworkReply* QuillmereSession::feed(const QString& kind, bool french)
{
    QString path = "feed?kind=" + kind + "&lang=" + (french ? "fr" : "en");
    if (kind == "article")
        path += "&sort=recent";
    return request(path, {}, false);
}

QNetworkReply* QuillmereSession::photo(const QString& postId)
{
    // The id becomes part of the path, so it must have the 8-4-4-4-12 hex form, which leaves no
    // room for a slash or a query.
    if (!hasToken() || !sessionPostIdPattern.match(postId).hasMatch())
        return nullptr;
    return request("posts/" + postId + "/photo", {}, false);
}

QNetworkReply* QuillmereSession::mapTicket()
{
    return hasToken() ? request("map/ticket", {}, true) : nullptr;
}

QNetworkReply* QuillmereSession::residents()
{
    return hasToken() ? request("residents", {}, false) : nullptr;
}
