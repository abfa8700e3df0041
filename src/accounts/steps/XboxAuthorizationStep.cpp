#include "XboxAuthorizationStep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/Parsers.h"
#include "base/LoggingCategories.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/RawHeaderProxy.h"
#include "net/Upload.h"

namespace {
QString link(const QString& address)
{
    return QString("<a href=\"%1\">%2</a>").arg(address, QUrl(address).host());
}

QString xErrText(qint64 code)
{
    switch (code) {
        case 2148916227:
            return XboxAuthorizationStep::tr(
                "This Microsoft account was banned by Xbox for violating one or more Community Standards for Xbox "
                "and is unable to be used.");
        case 2148916229:
            return XboxAuthorizationStep::tr(
                       "This Microsoft account is currently restricted and your guardian has not given you "
                       "permission to play online. Login to %1 and have your guardian change your permissions.")
                .arg(link("https://account.microsoft.com/family/"));
        case 2148916234:
            return XboxAuthorizationStep::tr(
                "This Microsoft account has not accepted Xbox's Terms of Service. Please login and accept them.");
        case 2148916235:
            return XboxAuthorizationStep::tr("Xbox Live is not available in your country. You've been blocked.");
        case 2148916236:
            return XboxAuthorizationStep::tr(
                       "This Microsoft account requires proof of age to play. Please login to %1 to provide proof "
                       "of age.")
                .arg(link("https://login.live.com/login.srf"));
        case 2148916237:
            return XboxAuthorizationStep::tr(
                "This Microsoft account has reached its limit for playtime. This Microsoft account has been "
                "blocked from logging in.");
        case 2148916238:
            return XboxAuthorizationStep::tr(
                       "This Microsoft account is underaged and is not linked to a family.\n\nPlease set up your "
                       "account according to %1.")
                .arg(link("https://help.minecraft.net/hc/en-us/articles/4408968616077"));
        default:
            return XboxAuthorizationStep::tr("XSTS authentication ended with unrecognized error(s):\n\n%1").arg(code);
    }
}
}  // namespace

XboxAuthorizationStep::XboxAuthorizationStep(AccountData* data,
                                             const Net::Context& net,
                                             Token* token,
                                             QString relyingParty,
                                             QString serviceName)
    : RequestStep(data, net)
    , m_token(token)
    , m_relyingParty(std::move(relyingParty))
    , m_serviceName(std::move(serviceName))
{}

QString XboxAuthorizationStep::describe()
{
    return tr("Getting authorization to access %1 services.").arg(m_serviceName);
}

void XboxAuthorizationStep::perform()
{
    const QJsonObject body{
        {"Properties", QJsonObject{{"SandboxId", "RETAIL"}, {"UserTokens", QJsonArray{m_data->userToken.token}}}},
        {"RelyingParty", m_relyingParty},
        {"TokenType", "JWT"}};
    auto [request, response] = Net::Upload::makeByteArray(
        AuthRequest::serviceUrl(m_net.signInHosts().xboxXsts, "/xsts/authorize"), QJsonDocument(body).toJson());
    auto headers = AuthRequest::jsonHeaders();
    headers.append(Net::HeaderPair{"x-xbl-contract-version", "1"});
    request->addHeaderProxy(new Net::RawHeaderProxy(headers));
    run("XboxAuthorizationStep", request, response);
    qDebug() << "Getting authorization token for" << m_relyingParty;
}

void XboxAuthorizationStep::onRequestDone(QByteArray* response)
{
    if (authCredentials().isDebugEnabled())
        qCDebug(authCredentials) << *response;
    const QNetworkReply::NetworkError error = m_request->error();
    if (error != QNetworkReply::NoError) {
        qWarning() << "Reply error:" << error;
        const AccountTaskState state = AuthRequest::failureState(error, m_data);
        if (state == AccountTaskState::ServerUnreachable) {
            emit finished(state, tr("Failed to get authorization for %1 services: %2")
                                     .arg(m_serviceName, Net::describeFailure(*m_request).text));
        } else if (!processSTSError(*response)) {
            emit finished(
                AccountTaskState::ErrorSoft,
                tr("Unknown STS error for %1 services: %2").arg(m_serviceName, Net::describeFailure(*m_request).text));
        }
        return;
    }
    Token token;
    if (!Parsers::parseXTokenResponse(*response, token, m_serviceName)) {
        emit finished(AccountTaskState::ErrorSoft,
                      tr("Could not parse authorization response for access to %1 services.").arg(m_serviceName));
        return;
    }
    if (token.extra.value("uhs") != m_data->userToken.extra.value("uhs")) {
        emit finished(
            AccountTaskState::ErrorSoft,
            tr("Server has changed %1 authorization user hash in the reply. Something is wrong.").arg(m_serviceName));
        return;
    }
    *m_token = token;
    emit finished(AccountTaskState::Busy, tr("Got authorization to access %1").arg(m_relyingParty));
}

bool XboxAuthorizationStep::processSTSError(const QByteArray& response)
{
    if (m_request->error() != QNetworkReply::AuthenticationRequiredError)
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Cannot parse error XSTS response as JSON:" << parseError.errorString();
        emit finished(AccountTaskState::ErrorSoft, tr("Cannot parse %1 authorization error response as JSON: %2")
                                                       .arg(m_serviceName, Net::unreadableAnswer(m_request->url())));
        return true;
    }
    qint64 code = 0;
    if (!Parsers::getNumber(document.object().value("XErr"), code)) {
        emit finished(AccountTaskState::ErrorSoft,
                      tr("XErr element is missing from %1 authorization error response.").arg(m_serviceName));
        return true;
    }
    emit finished(AccountTaskState::ErrorSoft, xErrText(code));
    return true;
}
