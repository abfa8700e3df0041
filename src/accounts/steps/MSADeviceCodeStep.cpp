#include "MSADeviceCodeStep.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtDebug>
#include <algorithm>
#include <limits>

#include "accounts/AccountData.h"
#include "accounts/steps/AuthRequest.h"
#include "base/LoggingCategories.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/RawHeaderProxy.h"

namespace {
const auto scope = QStringLiteral("XboxLive.SignIn XboxLive.offline_access");

QList<Net::HeaderPair> formHeaders()
{
    return {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
}

QByteArray formBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QUrl loginUrl(const Net::Context& net, const QString& path)
{
    return AuthRequest::serviceUrl(net.signInHosts().microsoftLogin, path);
}

// A reply that is not a JSON object reads as empty.
QJsonObject replyObject(const QByteArray& response, const char* what)
{
    if (authCredentials().isDebugEnabled())
        qCDebug(authCredentials) << response;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse" << what << "response due to err:" << error.errorString();
        return {};
    }
    if (!document.isObject()) {
        qWarning() << what << "response is not an object";
        return {};
    }
    return document.object();
}

// A QTimer counts in int milliseconds; longer waits are covered in several rounds.
constexpr qint64 longestTimerMs = std::numeric_limits<int>::max();
}  // namespace

MSADeviceCodeStep::MSADeviceCodeStep(AccountData* data, const Net::Context& net, std::chrono::milliseconds secondLength)
    : AuthStep(data), m_net(net), m_clientId(net.msaClientId()), m_secondLength(secondLength)
{
    // A precise timer never fires early, so no poll comes sooner than the service allows.
    m_pool_timer.setTimerType(Qt::PreciseTimer);
    m_pool_timer.setSingleShot(true);
    connect(&m_pool_timer, &QTimer::timeout, this, &MSADeviceCodeStep::waitForNextPoll);
}

QString MSADeviceCodeStep::describe()
{
    return tr("Logging in with Microsoft account(device code).");
}

bool MSADeviceCodeStep::refuseInsecure(const QUrl& url)
{
    if (AuthRequest::isSecure(url))
        return false;
    report(AccountTaskState::ErrorSoft, AuthRequest::insecureMessage(url));
    return true;
}

void MSADeviceCodeStep::perform()
{
    if (m_codesRequested >= maxDeviceCodes) {
        report(AccountTaskState::SessionExpired, tr("The sign-in code ran out too often. Please try again."));
        return;
    }
    const QUrl url = loginUrl(m_net, "/consumers/oauth2/v2.0/devicecode");
    if (refuseInsecure(url))
        return;
    ++m_codesRequested;
    auto [request, response] = Net::Upload::makeByteArray(url, formBody({{"client_id", m_clientId}, {"scope", scope}}));
    request->addHeaderProxy(new Net::RawHeaderProxy(formHeaders()));
    m_request = request;
    m_task = AuthRequest::start("MSADeviceCodeStep", m_net, request, this,
                                [this, response = response] { deviceAuthorizationFinished(response); });
}

void MSADeviceCodeStep::deviceAuthorizationFinished(QByteArray* response)
{
    if (m_isAborted)
        return;
    if (m_request->error() != QNetworkReply::NoError) {
        qWarning() << "Device authorization failed:" << m_request->error() << m_request->errorString();
        report(AccountTaskState::SessionExpired,
               tr("Device authorization failed: %1").arg(Net::describeFailure(*m_request).text));
        return;
    }
    const QJsonObject reply = replyObject(*response, "device authorization");
    const QString error = reply.value("error").toString();
    const QString description = reply.value("error_description").toString();
    if (!error.isEmpty() || !description.isEmpty()) {
        qWarning() << "Device authorization failed:" << error;
        report(AccountTaskState::SessionExpired,
               tr("Device authorization failed: %1").arg(description.isEmpty() ? error : description));
        return;
    }
    const QString deviceCode = reply.value("device_code").toString();
    const QString userCode = reply.value("user_code").toString();
    const QString page = reply.value("verification_uri").toString();
    const int expiresIn = reply.value("expires_in").toInt();
    if (deviceCode.isEmpty() || userCode.isEmpty() || page.isEmpty() || expiresIn <= 0) {
        qWarning() << "Device authorization failed: required fields missing";
        report(AccountTaskState::SessionExpired, tr("Device authorization failed: required fields missing"));
        return;
    }
    if (const int interval = reply.value("interval").toInt(); interval > 0)
        setInterval(interval);
    m_deviceCode = deviceCode;
    m_codeExpiry = QDeadlineTimer(toDuration(expiresIn), Qt::PreciseTimer);
    emit authorizeWithBrowser(page, userCode, expiresIn);
    startPoolTimer();
}

void MSADeviceCodeStep::startPoolTimer()
{
    if (m_isAborted)
        return;
    const std::chrono::milliseconds wait = toDuration(m_interval);
    // A code that runs out before the next poll may be sent is replaced instead of polled.
    if (m_codeExpiry.remainingTimeAsDuration() <= wait) {
        perform();
        return;
    }
    m_nextPoll = QDeadlineTimer(wait, Qt::PreciseTimer);
    waitForNextPoll();
}

void MSADeviceCodeStep::waitForNextPoll()
{
    if (m_isAborted)
        return;
    if (m_nextPoll.hasExpired()) {
        authenticateUser();
        return;
    }
    m_pool_timer.start(int(std::clamp<qint64>(m_nextPoll.remainingTime(), 1, longestTimerMs)));
}

void MSADeviceCodeStep::authenticateUser()
{
    const QUrl url = loginUrl(m_net, "/consumers/oauth2/v2.0/token");
    if (refuseInsecure(url))
        return;
    auto [request, response] =
        Net::Upload::makeByteArray(url, formBody({{"client_id", m_clientId},
                                                  {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                                  {"device_code", m_deviceCode}}));
    request->addHeaderProxy(new Net::RawHeaderProxy(formHeaders()));
    request->setContext(m_net);
    AuthRequest::logAsCredentials(*request);
    m_request = request;
    connect(request.get(), &Task::finished, this, [this, response = response] { authenticationFinished(response); });
    request->start();
}

void MSADeviceCodeStep::authenticationFinished(QByteArray* response)
{
    if (m_isAborted)
        return;
    if (m_request->error() == QNetworkReply::TimeoutError) {
        setInterval(qint64(m_interval) * 2);
        startPoolTimer();
        return;
    }
    const QJsonObject reply = replyObject(*response, "token");
    const QString error = reply.value("error").toString();
    const QString description = reply.value("error_description").toString();
    if (error == "slow_down") {
        setInterval(qint64(m_interval) + 5);
        startPoolTimer();
        return;
    }
    if (error == "authorization_pending") {
        startPoolTimer();
        return;
    }
    // The code ran out while the poll was on its way: the user gets a new one.
    if (error == "expired_token") {
        perform();
        return;
    }
    if (!error.isEmpty() || !description.isEmpty()) {
        qWarning() << "Device Access failed:" << error;
        report(AccountTaskState::SessionExpired,
               tr("Device Access failed: %1").arg(description.isEmpty() ? error : description));
        return;
    }
    if (m_request->error() != QNetworkReply::NoError) {
        startPoolTimer();
        return;
    }
    const QString accessToken = reply.value("access_token").toString();
    if (accessToken.isEmpty()) {
        qWarning() << "Device Access failed: the reply has no access token";
        report(AccountTaskState::SessionExpired,
               tr("Device Access failed: %1").arg(tr("the reply has no access token")));
        return;
    }
    m_data->msaClientId = m_clientId;
    Token& token = m_data->msaToken;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    token.issuedAt = now;
    token.expiresAt = now.addSecs(reply.value("expires_in").toInt());
    token.extra = reply.toVariantMap();
    token.refreshToken = reply.value("refresh_token").toString();
    token.token = accessToken;
    report(AccountTaskState::Busy, tr("Got MSA token"));
}

void MSADeviceCodeStep::abort()
{
    m_pool_timer.stop();
    m_isAborted = true;
    if (m_task)
        disconnect(m_task.get(), nullptr, this, nullptr);
    if (m_request) {
        disconnect(m_request.get(), nullptr, this, nullptr);
        m_request->abort();
    }
    report(AccountTaskState::SessionExpired, tr("Task aborted"));
}

void MSADeviceCodeStep::setInterval(qint64 seconds)
{
    // Never below a second; the upper bound only keeps the arithmetic in range.
    m_interval = int(std::clamp<qint64>(seconds, 1, std::numeric_limits<int>::max()));
}

void MSADeviceCodeStep::report(AccountTaskState state, const QString& message)
{
    if (m_reported)
        return;
    m_reported = true;
    m_pool_timer.stop();
    emit finished(state, message);
}
