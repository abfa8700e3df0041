#include "XboxUserStep.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/Parsers.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/RawHeaderProxy.h"
#include "net/Upload.h"

QString XboxUserStep::describe()
{
    return tr("Logging in as an Xbox user.");
}

void XboxUserStep::perform()
{
    const QString userAuth = m_net.signInHosts().xboxUserAuth;
    const QJsonObject body{{"Properties", QJsonObject{{"AuthMethod", "RPS"},
                                                      {"SiteName", QUrl(userAuth).host()},
                                                      {"RpsTicket", "d=" + m_data->msaToken.token}}},
                           {"RelyingParty", "http://auth.xboxlive.com"},
                           {"TokenType", "JWT"}};
    auto [request, response] = Net::Upload::makeByteArray(AuthRequest::serviceUrl(userAuth, "/user/authenticate"),
                                                          QJsonDocument(body).toJson());
    auto headers = AuthRequest::jsonHeaders();
    headers.append(Net::HeaderPair{"x-xbl-contract-version", "1"});
    request->addHeaderProxy(new Net::RawHeaderProxy(headers));
    run("XboxUserStep", request, response);
    qDebug() << "First layer of Xbox auth ... commencing.";
}

void XboxUserStep::onRequestDone(QByteArray* response)
{
    if (m_request->error() != QNetworkReply::NoError) {
        qWarning() << "Reply error:" << m_request->error();
        emit finished(AuthRequest::failureState(m_request->error(), m_data),
                      tr("Xbox user authentication failed: %1").arg(Net::describeFailure(*m_request).text));
        return;
    }
    Token userToken;
    if (!Parsers::parseXTokenResponse(*response, userToken, "UToken")) {
        qWarning() << "Could not parse user authentication response...";
        emit finished(AccountTaskState::ErrorSoft, tr("Xbox user authentication response could not be understood."));
        return;
    }
    m_data->userToken = userToken;
    emit finished(AccountTaskState::Busy, tr("Got Xbox user token"));
}
