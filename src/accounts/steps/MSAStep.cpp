#include "MSAStep.h"

#include <QCryptographicHash>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/SignInReplyRoute.h"
#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/CustomOAuthOobReplyHandler.h"
#include "accounts/steps/LoggingOAuthHttpServerReplyHandler.h"
#include "net/NetContext.h"

namespace {
const auto scope = QStringLiteral("XboxLive.SignIn XboxLive.offline_access");

QUrl loginUrl(const Net::Context& net, const QString& path)
{
    return AuthRequest::serviceUrl(net.signInHosts().microsoftLogin, path);
}

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray newCodeVerifier()
{
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    return base64Url(random);
}
}  // namespace

MSAStep::MSAStep(AccountData* data, const Net::Context& net, bool silent, SignInReplyRoute* route)
    : AuthStep(data)
    , m_silent(silent)
    , m_clientId(net.msaClientId())
    , m_oauth2(std::make_unique<QOAuth2AuthorizationCodeFlow>())
{
    // A refresh waits for no browser, so it needs no listener.
    if (silent || (route && route->usesUrlScheme())) {
        m_schemeReplies = new CustomOAuthOobReplyHandler(route, this);
        m_oauth2->setReplyHandler(m_schemeReplies);
        connect(m_schemeReplies, &CustomOAuthOobReplyHandler::tokenReplyFinished, this, &MSAStep::onTokenReplyFinished);
    } else {
        m_serverReplies = new LoggingOAuthHttpServerReplyHandler(this);
        m_oauth2->setReplyHandler(m_serverReplies);
        connect(m_serverReplies, &LoggingOAuthHttpServerReplyHandler::tokenReplyFinished, this,
                &MSAStep::onTokenReplyFinished);
    }
    m_oauth2->setAuthorizationUrl(loginUrl(net, "/consumers/oauth2/v2.0/authorize"));
    m_oauth2->setAccessTokenUrl(loginUrl(net, "/consumers/oauth2/v2.0/token"));
    m_oauth2->setScope(scope);
    m_oauth2->setClientIdentifier(m_clientId);
    if (QNetworkAccessManager* network = net.network())
        m_oauth2->setNetworkAccessManager(network);

    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::granted, this, &MSAStep::onGranted);
    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::authorizeWithBrowser, this, &MSAStep::authorizeWithBrowser);
    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::requestFailed, this,
            [this](QAbstractOAuth::Error error) { onRequestFailed(error == QAbstractOAuth::Error::NetworkError); });
    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::error, this, &MSAStep::onError);
    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::extraTokensChanged, this,
            [this](const QVariantMap& tokens) { m_data->msaToken.extra = tokens; });
    connect(m_oauth2.get(), &QOAuth2AuthorizationCodeFlow::clientIdentifierChanged, this,
            [this](const QString& clientId) { m_data->msaClientId = clientId; });
}

MSAStep::~MSAStep()
{
    closeReplyPath();
}

QString MSAStep::describe()
{
    return tr("Logging in with Microsoft account.");
}

void MSAStep::perform()
{
    if (m_clientId.isEmpty()) {
        report(AccountTaskState::ClientChanged,
               tr("Microsoft user authentication is disabled - this launcher has no client identification."));
        return;
    }
    // Codes and refresh tokens go to the token address.
    if (!AuthRequest::isSecure(m_oauth2->accessTokenUrl())) {
        report(AccountTaskState::ErrorSoft, AuthRequest::insecureMessage(m_oauth2->accessTokenUrl()));
        return;
    }
    if (m_silent) {
        if (m_data->msaClientId != m_clientId) {
            report(AccountTaskState::ClientChanged,
                   tr("Microsoft user authentication failed - client identification has changed."));
            return;
        }
        if (m_data->msaToken.refreshToken.isEmpty()) {
            report(AccountTaskState::ClientChanged,
                   tr("Microsoft user authentication failed - refresh token is empty."));
            return;
        }
        m_oauth2->setRefreshToken(m_data->msaToken.refreshToken);
        m_oauth2->refreshAccessToken();
        return;
    }

    m_codeVerifier = newCodeVerifier();
    const QByteArray challenge = base64Url(QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256));
    m_oauth2->setModifyParametersFunction(
        [this, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            parameters->replace("prompt", "select_account");
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->replace("code_challenge", challenge);
                parameters->replace("code_challenge_method", "S256");
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->replace("code_verifier", m_codeVerifier);
            }
        });
    // The sign-in fills a record of its own; the account copies it over only when the sign-in succeeds.
    const QString internalId = m_data->internalId;
    *m_data = AccountData();
    m_data->internalId = internalId;
    m_data->msaClientId = m_clientId;
    if (!openReplyPath()) {
        report(AccountTaskState::ErrorSoft, tr("Could not open a local port for the Microsoft sign-in reply."));
        return;
    }
    m_oauth2->grant();
}

void MSAStep::abort()
{
    m_done = true;
    closeReplyPath();
    // A token reply already on its way must not reach the record any more.
    disconnect(m_oauth2.get(), nullptr, this, nullptr);
}

void MSAStep::onGranted()
{
    m_data->msaClientId = m_oauth2->clientIdentifier();
    Token& token = m_data->msaToken;
    token.issuedAt = QDateTime::currentDateTimeUtc();
    token.expiresAt = m_oauth2->expirationAt().toUTC();
    token.extra = m_oauth2->extraTokens();
    token.refreshToken = m_oauth2->refreshToken();
    token.token = m_oauth2->token();
    report(AccountTaskState::Busy, tr("Got MSA token"));
}

void MSAStep::onRequestFailed(bool networkError)
{
    const QString message = failureMessage();
    qWarning() << message;
    if (m_oauth2->status() == QAbstractOAuth::Status::Granted || m_silent) {
        report(networkError ? AccountTaskState::ServerUnreachable : AccountTaskState::ErrorSoft, message);
        return;
    }
    report(AccountTaskState::SessionExpired, message);
}

void MSAStep::onError(const QString& error, const QString& description)
{
    qWarning() << "Failed to login because" << error << description;
    report(AccountTaskState::SessionExpired, description);
}

// The module only warns about token replies without a token or with an error; ending the step here keeps
// the sign-in from waiting for ever.
void MSAStep::onTokenReplyFinished(QNetworkReply::NetworkError error)
{
    if (m_done || m_oauth2->status() == QAbstractOAuth::Status::Granted)
        return;
    const QString message = failureMessage();
    qWarning() << message << error;
    if (!m_silent)
        report(AccountTaskState::SessionExpired, message);
    else if (error != QNetworkReply::NoError)
        report(AuthRequest::failureState(error, m_data), message);
    else
        report(AccountTaskState::ErrorSoft, message);
}

QString MSAStep::failureMessage() const
{
    return m_silent ? tr("Failed to refresh token.") : tr("Microsoft user authentication failed.");
}

bool MSAStep::openReplyPath()
{
    if (m_schemeReplies) {
        m_schemeReplies->startListening();
        return true;
    }
    return m_serverReplies->startListening();
}

void MSAStep::closeReplyPath()
{
    if (m_schemeReplies)
        m_schemeReplies->stopListening();
    if (m_serverReplies)
        m_serverReplies->stopListening();
}

void MSAStep::report(AccountTaskState state, const QString& message)
{
    if (m_done)
        return;
    m_done = true;
    closeReplyPath();
    emit finished(state, message);
}
