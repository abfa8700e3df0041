/*
 * Runs one HTTP request up to one reported outcome and streams the body into a sink. executeTask
 * lets the sink prepare, startAttempt sends, the reply's signals feed downloadReadyRead and
 * downloadError, and downloadFinished leads through finishTransfer to report. The handlers share
 * m_outcome: they record there how the attempt stands, and finishTransfer acts on it. Redirects,
 * rate-limit waits and the fallback address all go through executeTask again while the task keeps
 * running. Once report has released the reply, status and error come from the copy in
 * m_endedReply.
 */
#include "NetRequest.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <utility>

#include "base/LoggingCategories.h"
#include "net/FailureText.h"
#include "net/HttpDate.h"
#include "net/NetContext.h"
#include "util/StringUtils.h"
#include "util/Time.h"

namespace Net {
namespace {
// Bounds what a reply may buffer while the sink catches up, so a large download streams.
constexpr qint64 g_replyReadBufferBytes = 4 * 1024 * 1024;
// Error bodies are only logged; a hostile server must not fill the memory with one.
constexpr qint64 g_maxLoggedErrorBody = 64 * 1024;
// A longer wait is not sat out: the request fails at once and names the time to try again.
constexpr qint64 g_maxRateLimitWaitSecs = 60;
constexpr int g_maxRateLimitWaits = 4;
// How often a transfer's size and speed text changes at most.
constexpr qint64 g_detailsIntervalMs = 250;

// applySafeHeaders withholds just the names listed here, so a new kind of credential header must
// be added to be covered.
const QList<QByteArray>& netCredentialHeaders()
{
    static const QList<QByteArray> names = {"Authorization", "x-api-key"};
    return names;
}

bool netIsLoopbackHost(const QString& host)
{
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A body that cannot outgrow the reply's buffer needs no bound on it, and a bound costs each read a hand-off to
// the network thread. A decoded body may be any size, whatever its encoded length.
bool netMayOutgrowReadBuffer(const QNetworkReply& reply)
{
    // Stays false when the reply has no Content-Length, and an unknown length is treated as one
    // that may outgrow the buffer.
    bool known = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return !known || length > g_replyReadBufferBytes || reply.hasRawHeader("Content-Encoding");
}

// A port that is not written out compares as -1, so an https address with an explicit 443 differs
// from the same one without it. The comparison errs towards withholding credentials.
bool netSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

QString netLoggableUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo);
}
}  // namespace

// Each step is logged in the request's own category, which is quiet by default; the task's generic start and
// end lines would cost two log lines per file of a bulk download.
NetRequest::NetRequest() : Task(false), m_logCategory(&taskUploadLogC)
{
    // A rate-limit wait ends by running executeTask again for the same address. Whole-second
    // precision is enough, as the waits are counted in seconds.
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &NetRequest::executeTask);
    m_transferTimer.setSingleShot(true);
    connect(&m_transferTimer, &QTimer::timeout, this, &NetRequest::transferTimedOut);
}

NetRequest::~NetRequest()
{
    // Disconnected first, because abort() emits the reply's signals at once and they would call
    // into an object that is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// Takes ownership in either case: without a sink the validator is deleted on the spot, so the sink
// has to be set first.
void NetRequest::addValidator(Validator* validator)
{
    if (validator && m_sink)
        m_sink->addValidator(validator);
    else
        delete validator;
}

// Also replaces the network, so a caller that wants another one must call setNetwork afterwards,
// as NetJob::addNetAction does. Just the address is kept: the context must outlive the request.
void NetRequest::setContext(const Context& context)
{
    m_context = &context;
    m_network = context.network();
}

void NetRequest::setSink(Sink* sink)
{
    m_sink.reset(sink);
    if (m_sink)
        m_sink->setLateFinish([this](Task::State outcome) { sinkFinishedLate(outcome); });
}

// Without a sink the queue is dropped silently, so setSink must come before the request is added
// to a job.
void NetRequest::setCommitQueue(CommitQueue* queue)
{
    if (m_sink)
        m_sink->setCommitQueue(queue);
}

void NetRequest::addHeaderProxy(HeaderProxy* proxy)
{
    if (proxy)
        m_headerProxies.append(std::shared_ptr<HeaderProxy>(proxy));
}

void NetRequest::enableAutoRetry(bool enable)
{
    m_options.setFlag(Option::AutoRetry, enable);
}

// Gives 0 while no HTTP status has arrived. NetJob asks for the 404 of a failed request after its
// reply is gone, which is why the ended reply's values are kept.
int NetRequest::replyStatusCode() const
{
    if (!m_reply)
        return m_endedReply.statusCode;
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString NetRequest::errorString() const
{
    return m_reply ? m_reply->errorString() : m_endedReply.errorString;
}

QNetworkReply::NetworkError NetRequest::error() const
{
    return m_reply ? m_reply->error() : m_endedReply.error;
}

void NetRequest::releaseReply()
{
    if (!m_reply)
        return;
    m_transferTimer.stop();
    // Copied while m_reply is still set, since replyStatusCode() reads the live reply. A second
    // call returns early above and so cannot overwrite the copy.
    m_endedReply = {replyStatusCode(), m_reply->error(), m_reply->errorString()};
    m_reply->disconnect(this);
    // Deleted later, not now: the call may come from inside one of this reply's own signals.
    m_reply->deleteLater();
    m_reply = nullptr;
}

QString NetRequest::uidText() const
{
    return getUuid().toString();
}

// Ends the request, in three steps: a failure first tries the fallback address, then an outcome
// may be held back until an earlier request has reported, and then the task's final signal goes
// out.
void NetRequest::report(Task::State outcome, const QString& reason)
{
    // The exchange below empties m_fallbackUrl, so the fallback is tried once and a failure there
    // goes on to be reported.
    if (outcome == Task::State::Failed && m_fallbackUrl.isValid() && isRunning()) {
        qCDebug(logCategory()) << uidText() << "Failed:" << reason << "- trying" << netLoggableUrl(m_fallbackUrl);
        releaseReply();
        // A new address starts as a request of its own: its own origin, redirects and rate-limit waits.
        m_url = std::exchange(m_fallbackUrl, QUrl());
        m_originUrl = m_url;
        m_redirectToGet = false;
        m_retryCount = 0;
        m_errorBody.clear();
        // Queued so that the handler that led here returns before the new attempt starts; an abort
        // in between leaves the task not running and the call does nothing.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isRunning())
                    executeTask();
            },
            Qt::QueuedConnection);
        return;
    }
    // Keeps reports in order when NetJob::transferEnded started this request before the previous
    // one had finished. The pointer is cleared first, so the repeated call passes straight
    // through. An abort does not wait.
    const QPointer<Task> previous = std::exchange(m_reportAfter, nullptr);
    if (previous && previous->isRunning() && outcome != Task::State::AbortedByUser) {
        releaseReply();
        const auto reportNow = [this, outcome, reason] {
            if (isRunning())
                report(outcome, reason);
        };
        // Both signals are needed, as the previous request may be deleted without finishing.
        // Whichever comes first reports, and the isRunning() check makes the other one harmless.
        connect(previous.get(), &Task::finished, this, reportNow, Qt::SingleShotConnection);
        connect(previous.get(), &QObject::destroyed, this, reportNow, Qt::SingleShotConnection);
        return;
    }
    m_outcome = outcome;
    // A job may hold thousands of ended requests; a finished reply would keep its buffers and its
    // transfer-timeout timer until the job goes.
    releaseReply();
    switch (outcome) {
        case Task::State::Succeeded:
            emitSucceeded();
            break;
        case Task::State::AbortedByUser:
            emitAborted();
            break;
        default:
            emitFailed(reason);
            break;
    }
}

// Reads m_reply directly, so it must be called before report() releases the reply.
QString NetRequest::replyFailureText() const
{
    const FailureText failure = describeFailure(m_url, m_reply->error(), replyStatusCode(), m_reply->errorString());
    qCWarning(logCategory()).noquote() << uidText() << failure.details;
    return failure.text;
}

void NetRequest::failWithoutReply(const QString& reason)
{
    m_sink->abort();
    report(Task::State::Failed, reason);
}

void NetRequest::executeTask()
{
    // Hops are counted per chain: handleRedirect sets the flag just before it calls here, while
    // any other start begins again at 0. m_retryCount is left alone, so a repeat after a
    // rate-limit wait goes on counting.
    if (!m_followingRedirect)
        m_redirectCount = 0;
    m_followingRedirect = false;
    m_outcome = Task::State::Running;
    m_failReasonOverride.clear();
    // Remembers the address the request was made for. Redirects change m_url but not this, and
    // applySafeHeaders compares the two.
    if (!m_originUrl.isValid())
        m_originUrl = m_url;

    setStatus(tr("Requesting %1").arg(StringUtils::truncateUrlHumanFriendly(m_url, 80, false)));

    if (!m_sink) {
        report(Task::State::Failed, tr("The request has nowhere to put its answer"));
        return;
    }
    if (!m_context) {
        report(Task::State::Failed, tr("The request was not given a network context"));
        return;
    }
    m_sink->setContext(*m_context);
    // An abort meanwhile drops the sink's answer.
    m_sink->prepare(m_options.testFlag(Option::AcceptLocalFiles), [this] { startAttempt(); });
}

void NetRequest::startAttempt()
{
    QNetworkRequest request(m_url);
    // The sink decides whether the network is needed at all. Succeeded ends the request without a
    // reply, and Running is the one result that goes on to send.
    m_outcome = m_sink->init(request);
    switch (m_outcome) {
        case Task::State::Running:
            qCDebug(logCategory()) << uidText() << "Running" << netLoggableUrl(m_url);
            break;
        case Task::State::Succeeded:
            qCDebug(logCategory()) << uidText() << "Request cache hit" << netLoggableUrl(m_url);
            report(Task::State::Succeeded);
            return;
        case Task::State::AbortedByUser:
            report(Task::State::AbortedByUser);
            return;
        default:
            report(Task::State::Failed, m_sink->failReason());
            return;
    }

    request.setHeader(QNetworkRequest::UserAgentHeader, m_context->userAgent().toUtf8());
    for (const auto& proxy : std::as_const(m_headerProxies))
        proxy->writeHeaders(request, *m_context);
    // Has to follow the header proxies, because it can withhold only what they have already
    // written. In the other order a key would travel on to a redirect's target.
    applySafeHeaders(request);
    // Redirects are ours to follow, under the rules in handleRedirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    m_attemptTimer.start();
    m_sinceDetails.invalidate();
    m_bytesAtAttemptStart = 0;

    // A null reply leaves without reporting, so whatever returns it must have ended the request
    // itself, or the task would stay running.
    QNetworkReply* reply = getReply(request);
    if (!reply)
        return;
    // After a redirect or a rate-limit wait the earlier reply is still held. It is cut off here so
    // that its late signals are not taken for the new attempt's.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    m_reply = reply;
    m_readBufferChosen = false;
    m_bodyWaitsForDisk = false;
    // Upload and download share a handler, so bytes moving in either direction hold off the
    // timeout.
    connect(m_reply, &QNetworkReply::uploadProgress, this, &NetRequest::onProgress);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &NetRequest::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &NetRequest::downloadFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &NetRequest::downloadError);
    connect(m_reply, &QNetworkReply::sslErrors, this, &NetRequest::sslErrors);
    connect(m_reply, &QNetworkReply::readyRead, this, &NetRequest::downloadReadyRead);
    armTransferTimeout();
}

void NetRequest::armTransferTimeout()
{
    // Converts seconds to milliseconds: the default of 60 becomes 60000. A setting of 0 or less
    // turns the timeout off.
    m_transferTimeoutMs = m_context->requestTimeout() * 1000;
    if (m_transferTimeoutMs <= 0) {
        m_transferTimer.stop();
        return;
    }
    m_sinceTransfer.start();
    m_transferTimer.start(m_transferTimeoutMs);
}

// Progress only notes the time; the timer looks at it when it fires and waits on while data still flows.
void NetRequest::transferTimedOut()
{
    if (!m_reply || !m_reply->isRunning())
        return;
    // A body waiting for the disk is no silence of the server's.
    if (m_bodyWaitsForDisk)
        m_sinceTransfer.start();
    // With a limit of 60 seconds and the last data at second 45, the timer fires at 60, finds 15
    // quiet seconds and is set for the remaining 45. Restarting a timer on each progress signal is
    // thus avoided.
    const qint64 quietMs = m_sinceTransfer.elapsed();
    if (quietMs < m_transferTimeoutMs) {
        m_transferTimer.start(int(m_transferTimeoutMs - quietMs));
        return;
    }
    qCWarning(logCategory()) << uidText() << "No data for" << m_transferTimeoutMs / 1000 << "seconds, giving up on"
                             << netLoggableUrl(m_url);
    // Still connected on purpose: the abort comes back as OperationCanceledError, downloadError
    // marks the attempt failed, and downloadFinished then reports it.
    m_reply->abort();
}

void NetRequest::applySafeHeaders(QNetworkRequest& request) const
{
    // Keys and tokens travel only over https (or to this machine) and only to the origin they were meant for.
    const bool secure = m_url.scheme() == "https" || netIsLoopbackHost(m_url.host());
    // Both conditions must hold for credentials to stay: a redirect from https to another https
    // host fails the second, a plain http address that is not loopback fails the first.
    if (secure && netSameOrigin(m_url, m_originUrl))
        return;
    for (const QByteArray& name : netCredentialHeaders()) {
        if (!request.hasRawHeader(name))
            continue;
        qCWarning(logCategory()) << uidText() << "Not sending" << name << "to" << m_url.host()
                                 << (secure ? "after a redirect to another origin" : "over an insecure connection");
        request.setRawHeader(name, QByteArray());
    }
}

void NetRequest::onProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    m_sinceTransfer.start();
    // A text shown for less than this cannot be read; a bulk job of small files would format several per file.
    const qint64 sinceText = m_sinceDetails.isValid() ? m_sinceDetails.elapsed() : m_attemptTimer.elapsed();
    if (sinceText < g_detailsIntervalMs) {
        setProgress(bytesReceived, bytesTotal);
        return;
    }
    m_sinceDetails.start();
    const QString size = tr("%1 / %2").arg(StringUtils::humanReadableFileSize(double(bytesReceived), false, 1),
                                           StringUtils::humanReadableFileSize(double(bytesTotal), false, 1));
    const qint64 elapsedNs = m_attemptTimer.nsecsElapsed();
    QString speed;
    // Below one millisecond elapsedMs would be 0 and the division below would have no usable
    // result.
    if (elapsedNs < 1000000) {
        speed = tr("0 B/s");
    } else {
        const qint64 elapsedMs = elapsedNs / 1000000;
        // 2,000,000 bytes in 500 ms give 4,000,000 bytes per second, so 8,000,000 bytes still to
        // come show as 2 seconds. Qt passes a total of -1 when the size is not known, which ends
        // up as "unknown".
        const double bytesPerSecond = double(bytesReceived - m_bytesAtAttemptStart) / double(elapsedMs) * 1000.0;
        const QString remaining =
            bytesTotal < 1 || bytesPerSecond <= 0
                ? tr("unknown")
                : Time::humanReadableDuration(double(bytesTotal - bytesReceived) / bytesPerSecond, 0);
        speed = tr("%1 /s (%2)").arg(StringUtils::humanReadableFileSize(bytesPerSecond, false, 1), remaining);
    }
    setDetails(size + "\n" + speed);
    setProgress(bytesReceived, bytesTotal);
}

// Only settles m_outcome or starts a wait. The reply emits finished after its error, and the
// request is ended from there.
void NetRequest::downloadError(QNetworkReply::NetworkError error)
{
    // Reached through the transfer timeout. A user's abort disconnects the reply first and does
    // not come this way.
    if (error == QNetworkReply::OperationCanceledError) {
        qCCritical(logCategory()) << uidText() << "Aborted" << netLoggableUrl(m_url);
        m_outcome = Task::State::Failed;
        return;
    }
    if (m_reply && replyStatusCode() == 429 && m_options.testFlag(Option::AutoRetry)) {
        qCDebug(logCategory()) << uidText() << "Rate Limited!";
        // Without a Retry-After header the wait doubles: 10, 20, then 40 seconds. The next would
        // be 80, above the 60-second bound, so the fourth refusal in a row fails the request. The
        // cap on the shift keeps the value from overflowing.
        qint64 wait = 10LL << qMin(m_retryCount, 20);
        // The header holds either an HTTP date or a number of seconds. One that cannot be read
        // counts as 0, which means trying again at once.
        if (m_reply->hasRawHeader("Retry-After")) {
            const QString value = QString::fromUtf8(m_reply->rawHeader("Retry-After")).trimmed();
            if (value.endsWith("GMT")) {
                const QDateTime at = parseHttpDate(value);
                wait = at.isValid() ? QDateTime::currentDateTimeUtc().secsTo(at) : 0;
            } else {
                bool ok = false;
                wait = value.toLongLong(&ok);
                if (!ok)
                    wait = 0;
            }
        }
        handleAutoRetry(wait);
        return;
    }
    // The sink already holds a usable copy and the caller accepts it, so the failed refresh counts
    // as success. This comes after the rate-limit branch, which would rather wait for a fresh
    // answer.
    if (m_options.testFlag(Option::AcceptLocalFiles) && m_sink->hasLocalData()) {
        m_outcome = Task::State::Succeeded;
        return;
    }
    qCCritical(logCategory()) << uidText() << "Failed" << netLoggableUrl(m_url) << "with error" << error;
    if (m_reply)
        qCCritical(logCategory()) << uidText() << "HTTP status:" << replyStatusCode() << m_reply->errorString();
    m_outcome = Task::State::Failed;
}

void NetRequest::handleAutoRetry(qint64 seconds)
{
    // Holds the count before this wait, so 0 to 3 may wait and a fifth is refused.
    const int previousWaits = m_retryCount++;
    // A date in the past or a negative number: the server is ready now.
    seconds = qMax<qint64>(seconds, 0);
    if (seconds <= g_maxRateLimitWaitSecs && previousWaits < g_maxRateLimitWaits) {
        qCDebug(logCategory()) << uidText() << "Retyring Request in" << seconds << "seconds";
        setStatus(tr("Rate Limited: Waiting %n second(s)", "seconds", int(seconds)));
        // Even a wait of 0 leaves the timer active until the event loop runs, and downloadFinished
        // relies on that to leave the refused reply alone.
        m_retryTimer.start(int(seconds * 1000));
        return;
    }
    m_outcome = Task::State::Failed;
    const QString when =
        QLocale::system().toString(QDateTime::currentDateTime().addSecs(seconds), QLocale::ShortFormat);
    // finishTransfer prefers this text to the one made from the reply, so the user learns when to
    // try again.
    m_failReasonOverride =
        tr("Request Rate Limited for %n second(s): Retry After %1", "seconds", int(seconds)).arg(when);
}

// Logs and nothing more. As ignoreSslErrors() is not called, the reply fails by itself and arrives
// in downloadError.
void NetRequest::sslErrors(const QList<QSslError>& errors)
{
    int number = 1;
    for (const QSslError& error : errors) {
        qCCritical(logCategory()).noquote() << uidText() + " Request " + netLoggableUrl(m_url) + " SSL Error #" +
                                                   QString::number(number) + ": " + error.errorString();
        qCCritical(logCategory()).noquote() << "Certificate in question:\n" + error.certificate().toText();
        ++number;
    }
}

void NetRequest::downloadReadyRead()
{
    if (m_outcome != Task::State::Running) {
        qCCritical(logCategory()) << uidText() << "Cannot write download data! illegal status" << getStatusText();
        return;
    }
    // Decided once per attempt, at the first data, when the headers it depends on have arrived.
    if (!std::exchange(m_readBufferChosen, true) && netMayOutgrowReadBuffer(*m_reply))
        m_reply->setReadBufferSize(g_replyReadBufferBytes);
    // A sink that writes on the pool holds only so much: the rest waits in the reply's bounded buffer, and the
    // server for it, until the disk has taken what came.
    if (!m_sink->hasRoomForBody()) {
        // The flag allows one callback at a time, however often readyRead fires meanwhile. The
        // callback compares the reply it was made for, so one left over from an earlier attempt
        // does nothing.
        if (!std::exchange(m_bodyWaitsForDisk, true))
            m_sink->callWhenRoomForBody([this, reply = m_reply] {
                if (reply != m_reply || !std::exchange(m_bodyWaitsForDisk, false))
                    return;
                m_sinceTransfer.start();
                // Bytes already in the buffer may bring no further readyRead, so they have to be
                // fetched here.
                if (m_reply && m_outcome == Task::State::Running && m_reply->bytesAvailable() > 0)
                    downloadReadyRead();
            });
        return;
    }
    QByteArray data = m_sink->readBody(*m_reply);
    // Fills the log copy up to its bound: with 60 KiB held and 10 KiB arriving, 4 KiB are added.
    if (replyStatusCode() > 399 && m_errorBody.size() < g_maxLoggedErrorBody)
        m_errorBody += data.left(g_maxLoggedErrorBody - m_errorBody.size());
    m_outcome = m_sink->write(data);
    if (m_outcome != Task::State::Failed)
        return;
    // The sink cannot take more: stop the transfer now and say why.
    qCCritical(logCategory()) << uidText() << "Failed to process response chunk:" << m_sink->failReason();
    // Disconnected first, or the abort would run downloadError and downloadFinished and end the
    // request a second time.
    m_reply->disconnect(this);
    m_reply->abort();
    failWithSinkReason();
}

// False has two meanings: with m_outcome still Running the answer is no redirect and is handled as
// usual, with Failed the redirect was refused and the reason stands in m_failReasonOverride. True
// means the next attempt is already under way.
bool NetRequest::handleRedirect()
{
    static const QList<int> redirectStatuses = {301, 302, 303, 307, 308};
    const int status = replyStatusCode();
    if (!redirectStatuses.contains(status))
        return false;
    const QByteArray location = m_reply->rawHeader("Location");
    if (location.isEmpty())
        return false;

    // Relative forms ("/path", "//host/path", "path") are read against the address that answered.
    const QUrl target = m_url.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
    QString refusal;
    if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https")) {
        qCWarning(logCategory()) << uidText() << "Failed to parse redirect URL:" << location;
        refusal = tr("The server sent an invalid redirect");
    } else if (m_url.scheme() == "https" && target.scheme() != "https") {
        refusal = tr("Refusing to follow a redirect from https to http");
    } else if (m_redirectCount >= maxRedirects) {
        refusal = tr("Too many redirects");
    }
    if (!refusal.isEmpty()) {
        qCWarning(logCategory()) << uidText() << refusal << netLoggableUrl(target);
        m_outcome = Task::State::Failed;
        m_failReasonOverride = refusal;
        return false;
    }

    qCDebug(logCategory()) << uidText() << "Location header:" << netLoggableUrl(target);
    ++m_redirectCount;
    // Holds for the rest of the chain, whatever status later hops have, until report() moves to a
    // fallback address.
    if (status == 303)
        m_redirectToGet = true;
    m_url = target;
    qCDebug(logCategory()) << uidText() << "Following redirect to" << netLoggableUrl(m_url);
    // Without this flag executeTask would set the hop count back to 0 each time, and a redirect
    // loop would never reach maxRedirects.
    m_followingRedirect = true;
    executeTask();
    return true;
}

void NetRequest::downloadFinished()
{
    m_transferTimer.stop();
    // The request is sitting out a rate limit: the timer, not this reply, decides what comes next.
    if (m_retryTimer.isActive())
        return;
    if (m_outcome == Task::State::Running && handleRedirect()) {
        qCDebug(logCategory()) << uidText() << "Request redirected:" << netLoggableUrl(m_url);
        return;
    }
    // The outcome is tested again because a refused redirect has just changed it to Failed. A
    // listener such as NetJob starts its next transfer inside the signal, and the queued call lets
    // that happen before this file is checked and stored. With nobody listening the detour is
    // skipped.
    if (m_outcome == Task::State::Running && isSignalConnected(QMetaMethod::fromSignal(&NetRequest::transferEnded))) {
        emit transferEnded();
        QMetaObject::invokeMethod(this, &NetRequest::finishTransfer, Qt::QueuedConnection);
        return;
    }
    finishTransfer();
}

void NetRequest::finishTransfer()
{
    // An abort while this waited for its turn has reported already.
    if (!isRunning() || !m_reply)
        return;

    switch (m_outcome) {
        case Task::State::AbortedByUser:
            qCDebug(logCategory()) << uidText() << "Request aborted in previous step:" << netLoggableUrl(m_url);
            m_sink->abort();
            report(Task::State::AbortedByUser);
            return;
        case Task::State::Failed:
            qCDebug(logCategory()) << uidText() << "Request failed in previous step:" << netLoggableUrl(m_url);
            if (!m_errorBody.isEmpty())
                qCInfo(logCategory()) << uidText() << "Response from server:" << m_errorBody;
            m_sink->abort();
            // The failure text is made while the reply is still held; report() releases it.
            report(Task::State::Failed, m_failReasonOverride.isEmpty() ? replyFailureText() : m_failReasonOverride);
            return;
        case Task::State::Succeeded:
            qCDebug(logCategory()) << uidText()
                                   << "Request failed but we are allowed to proceed:" << netLoggableUrl(m_url);
            // The local copy is the result, so what this attempt gave the sink is abandoned
            // although the request succeeds.
            m_sink->abort();
            report(Task::State::Succeeded);
            return;
        default:
            break;
    }

    // Picks up what no readyRead delivered, including data held back while the disk was busy, so
    // that finalize sees the whole body.
    QByteArray data = m_sink->readBody(*m_reply);
    if (!data.isEmpty()) {
        qCDebug(logCategory()) << uidText() << "Writing extra" << data.size() << "bytes";
        m_outcome = m_sink->write(data);
        if (m_outcome == Task::State::Failed) {
            qCDebug(logCategory()) << uidText() << "Request failed to write:" << netLoggableUrl(m_url);
            failWithSinkReason();
            return;
        }
    }
    // While the sink works on, m_outcome stays Running, which is what sinkFinishedLate checks
    // before it accepts the result.
    const Task::State finalized = m_sink->finalize(*m_reply);
    // Running: the sink puts the file in place off this thread and ends the attempt through sinkFinishedLate.
    if (finalized != Task::State::Running)
        endWithSinkOutcome(finalized);
}

void NetRequest::sinkFinishedLate(Task::State outcome)
{
    // An abort meanwhile has ended the attempt already.
    if (isRunning() && m_outcome == Task::State::Running)
        endWithSinkOutcome(outcome);
}

void NetRequest::endWithSinkOutcome(Task::State outcome)
{
    m_outcome = outcome;
    if (m_outcome == Task::State::Succeeded) {
        qCDebug(logCategory()) << uidText() << "Request succeeded:" << netLoggableUrl(m_url);
        report(Task::State::Succeeded);
        return;
    }
    qCDebug(logCategory()) << uidText() << "Request failed to finalize:" << netLoggableUrl(m_url);
    failWithSinkReason();
}

void NetRequest::failWithSinkReason()
{
    // Aborting the sink may overwrite its reason; the user needs the one that made it fail.
    const QString reason = m_sink->failReason();
    m_sink->abort();
    report(Task::State::Failed, reason);
}

bool NetRequest::abort()
{
    if (!isRunning())
        return true;
    // Set before anything else is torn down, so a sink that finishes late finds the attempt over.
    // report() passes this outcome on without trying the fallback or waiting for an earlier
    // request.
    m_outcome = Task::State::AbortedByUser;
    // Also cuts a rate-limit wait short.
    m_retryTimer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    qCDebug(logCategory()) << uidText() << "Request aborted:" << netLoggableUrl(m_url);
    if (m_sink)
        m_sink->abort();
    report(Task::State::AbortedByUser);
    return true;
}
}  // namespace Net
