/*
 * Brings a skin from the web into the skins folder. Both importers follow one path: the
 * constructor picks a temporary file and fills a job, the caller runs the job, and finish() has
 * place() check the file on the pool and move it to a free name. A player import chains three
 * requests, of which the second and third need an address from the reply before, so gates in the
 * job hold them back until a slot has set it. The temporary file belongs to the importer until
 * finish() hands it to place().
 */
#include "SkinImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <QtDebug>
#include <utility>

#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/Parsers.h"
#include "net/ByteArraySink.h"
#include "net/FileSink.h"
#include "net/WebAddress.h"
#include "platform/MoveWithoutReplacing.h"
#include "skins/SkinList.h"
#include "skins/SkinModel.h"
#include "tasks/GuardedPoolRun.h"
#include "util/Json.h"

// A GET whose address is known only once the step before it has answered.
class SkinLateDownload final : public Net::Download
{
public:
    // The reply's bytes are reached through *output, which is set here but holds the reply only
    // after the request has succeeded.
    static shared_qobject_ptr<SkinLateDownload> toMemory(QByteArray** output)
    {
        auto download = makeShared<SkinLateDownload>();
        auto* sink = new Net::ByteArraySink;
        *output = sink->output();
        download->setSink(sink);
        return download;
    }
    static shared_qobject_ptr<SkinLateDownload> toFile(const QString& path)
    {
        auto download = makeShared<SkinLateDownload>();
        download->setSink(new Net::FileSink(path));
        return download;
    }
    void setAddress(const QUrl& url)
    {
        setUrl(url);
        setObjectName(url.toString(QUrl::RemoveUserInfo));
    }

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override
    {
        // The addresses come from replies: only the web's schemes are fetched.
        if (!Net::isWebAddress(url())) {
            failWithoutReply(QCoreApplication::translate("SkinManageDialog", "Not a web address: %1")
                                 .arg(url().toString(QUrl::RemoveUserInfo)));
            return nullptr;
        }
        return Net::Download::getReply(request);
    }
};

namespace SkinImportFile {
// The leading dot hides the file on Unix and the ending is not png, so scanFolder() makes no row
// of a half-written download. The random id keeps two imports in one folder apart.
QString temporaryPath(const QString& folder)
{
    return QDir(folder).absoluteFilePath(".import-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".part");
}

// Decodes the temporary file once and uses that result for both the check and the returned
// texture. The loop goes on only when a move reports neither Moved nor Failed, as when the name
// was taken between the look and the move; eight such losses end like a failure.
ImportedSkin place(const QString& temporary, const QString& folder, const QString& wantedName)
{
    ImportedSkin placed;
    const SkinModel candidate(temporary);
    if (candidate.isValid()) {
        const QString fileName = SkinList::safeSkinFileName(wantedName);
        // Another program may take the free name first; the next free one is tried then.
        for (int attempt = 0; attempt < 8 && placed.path.isEmpty(); ++attempt) {
            const QString target = SkinList::getUniqueFile(folder, fileName);
            if (target.isEmpty())
                break;
            const Platform::MoveResult result = Platform::moveWithoutReplacing(temporary, target);
            if (result == Platform::MoveResult::Moved)
                placed.path = target;
            else if (result == Platform::MoveResult::Failed)
                break;
        }
    }
    if (placed.path.isEmpty())
        QFile::remove(temporary);
    else
        placed.texture = candidate.getTexture();
    return placed;
}
}  // namespace SkinImportFile

// Text that is no web address leaves m_url and m_job empty, which isValidUrl() and finish() go by.
// Spaces around a pasted address are cut first.
UrlSkinImport::UrlSkinImport(const SkinServices& services, const QString& folder, const QString& text)
    : m_text(text), m_folder(folder)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!Net::isWebAddress(url))
        return;
    m_url = url;
    m_temporary = SkinImportFile::temporaryPath(folder);
    m_job = makeShared<NetJob>(QCoreApplication::translate("SkinManageDialog", "Download skin"), *services.net);
    m_job->setAskRetry(false);
    m_job->addNetAction(Net::Download::makeFile(m_url, m_temporary));
}

// A running job is stopped before its file is removed. m_temporary is empty once finish() has
// taken it, which keeps this from deleting a file that place() is working on.
UrlSkinImport::~UrlSkinImport()
{
    if (m_job && m_job->isRunning())
        m_job->abort();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

void UrlSkinImport::finish(QObject* receiver, ImportDone done)
{
    if (!m_job) {
        done({});
        return;
    }
    // The wanted name is the address's last segment: my%20skin.png is decoded to my skin.png, and
    // place() makes it my_skin.png.
    runOnPoolFor(
        receiver,
        [temporary = std::exchange(m_temporary, {}), folder = m_folder, name = m_url.fileName(QUrl::FullyDecoded)] {
            // Looked at before place(), which leaves no temporary file behind in either case, so a
            // missing download and a bad image get different texts.
            const bool downloaded = QFileInfo::exists(temporary);
            return std::pair{downloaded, SkinImportFile::place(temporary, folder, name)};
        },
        [text = m_text, done = std::move(done)](std::pair<bool, ImportedSkin> result) {
            auto& [downloaded, placed] = result;
            if (placed.path.isEmpty())
                placed.failure =
                    downloaded ? QCoreApplication::translate("SkinManageDialog",
                                                             "Skin images must be 64x64 or 64x32 pixel PNG files.")
                               : QCoreApplication::translate("SkinManageDialog", "Unable to download the skin: '%1'.")
                                     .arg(text);
            done(std::move(placed));
        });
}

bool PlayerSkinImport::isPlayerName(const QString& name)
{
    static const QRegularExpression pattern("^[A-Za-z0-9_]{1,16}$");
    return pattern.match(name).hasMatch();
}

// Builds the whole chain up front, though only the first address is known yet. On a refused name
// m_job stays null and m_failure says why.
PlayerSkinImport::PlayerSkinImport(const SkinServices& services, const QString& folder, const QString& name)
    : m_services(services), m_folder(folder), m_name(name)
{
    if (!isPlayerName(name)) {
        m_failure = QCoreApplication::translate("SkinManageDialog", "the name is not a player name");
        return;
    }
    m_temporary = SkinImportFile::temporaryPath(folder);
    m_job = makeShared<NetJob>(QCoreApplication::translate("SkinManageDialog", "Download user skin"), *services.net, 1);
    m_job->setAskRetry(false);
    // A gate is a task that ends when quit() is called. With the job limited to one task at a
    // time, a gate between two requests keeps the later one from starting before its address is
    // set.
    m_idGate = makeShared<WaitTask>();
    m_profileGate = makeShared<WaitTask>();

    auto [lookup, lookupReply] = Net::Download::makeByteArray(
        AuthRequest::serviceUrl(services.gameServices, "/minecraft/profile/lookup/name/" + name));
    m_lookup = lookup;
    m_lookupReply = lookupReply;
    m_profileRequest = SkinLateDownload::toMemory(&m_profileReply);
    m_skinRequest = SkinLateDownload::toFile(m_temporary);

    // The first gate ends here on an abort, below on a failure and in idReceived() on success; a
    // gate that nobody quits would keep the job waiting.
    connect(m_lookup.get(), &Task::aborted, this, [this] { m_idGate->quit(); });
    connect(m_lookup.get(), &Task::failed, this, [this](const QString& reason) {
        qCritical() << "Couldn't get user UUID:" << reason;
        m_failure = QCoreApplication::translate("SkinManageDialog", "failed to get user UUID");
        // Nothing after a failed step can work; ending here keeps its reason.
        m_job->abort();
        m_idGate->quit();
    });
    connect(m_profileRequest.get(), &Task::aborted, this, [this] { m_profileGate->quit(); });
    connect(m_profileRequest.get(), &Task::failed, this, [this](const QString& reason) {
        m_profileGate->quit();
        qCritical() << "Couldn't get user profile:" << reason;
        m_failure = QCoreApplication::translate("SkinManageDialog", "failed to get user profile");
        m_job->abort();
    });
    connect(m_skinRequest.get(), &Task::failed, this, [this](const QString& reason) {
        qCritical() << "Couldn't download skin:" << reason;
        m_failure = QCoreApplication::translate("SkinManageDialog", "failed to download skin");
        m_job->abort();
    });
    connect(m_lookup.get(), &Task::succeeded, this, &PlayerSkinImport::idReceived);
    connect(m_profileRequest.get(), &Task::succeeded, this, &PlayerSkinImport::profileReceived);

    // The order of adding is the order of the chain: look-up, gate, profile, gate, skin.
    m_job->addNetAction(m_lookup);
    m_job->addTask(m_idGate);
    m_job->addNetAction(m_profileRequest);
    m_job->addTask(m_profileGate);
    m_job->addNetAction(m_skinRequest);
}

PlayerSkinImport::~PlayerSkinImport()
{
    if (m_job && m_job->isRunning())
        m_job->abort();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

QUrl PlayerSkinImport::profileUrl(const QString& sessionServer, const QString& id)
{
    // The id is the service's text: it stays one segment of the path.
    QUrl url(sessionServer);
    // StrictMode takes the path as already encoded: an id a/b stays a%2Fb, whereas the default
    // mode would encode the percent sign again and give a%252Fb. Any path the server address had
    // is replaced.
    url.setPath("/session/minecraft/profile/" + QString::fromLatin1(QUrl::toPercentEncoding(id)), QUrl::StrictMode);
    return url;
}

// Valid JSON that is no object, has no id or has one that is not a string gives an empty text,
// which idReceived() reports apart from a parse failure.
std::optional<QString> PlayerSkinImport::lookedUpId(const QByteArray& reply)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from Minecraft skin service at" << error.offset
                   << "reason:" << error.errorString();
        return std::nullopt;
    }
    return doc.object().value("id").toString();
}

void PlayerSkinImport::idReceived()
{
    const std::optional<QString> id = lookedUpId(*m_lookupReply);
    if (!id) {
        m_failure = QCoreApplication::translate("SkinManageDialog", "failed to parse get user UUID response");
        m_job->abort();
    } else if (id->isEmpty()) {
        m_failure = QCoreApplication::translate("SkinManageDialog", "user id is empty");
        m_job->abort();
    } else {
        // The id is the service's text: it stays one segment of the path.
        m_profileRequest->setAddress(
            AuthRequest::serviceUrl(m_services.sessionServer,
                                    "/session/minecraft/profile/" + QString::fromLatin1(QUrl::toPercentEncoding(*id))));
    }
    // Comes last in every branch: the profile request may start once the gate ends, so by then it
    // has its address or the job has been aborted.
    m_idGate->quit();
}

void PlayerSkinImport::profileReceived()
{
    bool parsed = false;
    // A thrown error and a false answer both leave parsed false, so one branch below reports them.
    try {
        parsed = Parsers::parseMinecraftProfileMojang(*m_profileReply, m_profile);
    } catch (const Exception& e) {
        qCritical() << "Couldn't load skin json:" << e.cause();
    }
    if (parsed) {
        m_skinRequest->setAddress(QUrl(m_profile.skin.url));
    } else {
        m_failure = QCoreApplication::translate("SkinManageDialog", "failed to parse get user profile response");
        m_job->abort();
    }
    m_profileGate->quit();
}

void PlayerSkinImport::finish(QObject* receiver, ImportDone done)
{
    if (!m_job) {
        done({{}, {}, m_failure});
        return;
    }
    // m_failure is copied at this call, so the job must have ended by now. A step's own reason
    // wins over the general text.
    runOnPoolFor(
        receiver,
        [temporary = std::exchange(m_temporary, {}), folder = m_folder, name = m_name] {
            return SkinImportFile::place(temporary, folder, name);
        },
        [failure = m_failure, done = std::move(done)](ImportedSkin placed) {
            if (placed.path.isEmpty())
                placed.failure = failure.isEmpty()
                                     ? QCoreApplication::translate("SkinManageDialog", "the skin is invalid")
                                     : failure;
            done(std::move(placed));
        });
}
