#include "GameServicesSteps.h"

#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/steps/AuthRequest.h"
#include "accounts/steps/Parsers.h"
#include "base/LoggingCategories.h"
#include "net/Download.h"
#include "net/FailureText.h"
#include "net/NetContext.h"
#include "net/RawHeaderProxy.h"
#include "net/Upload.h"

namespace {
QUrl gameServicesUrl(const Net::Context& net, const QString& path)
{
    return AuthRequest::serviceUrl(net.signInHosts().gameServices, path);
}
}  // namespace

QString LauncherLoginStep::describe()
{
    return tr("Fetching Minecraft access token");
}

void LauncherLoginStep::perform()
{
    const QString userHash = m_data->xrpMcToken.extra.value("uhs").toString();
    const QString body = QString("\n{\n    \"xtoken\": \"XBL3.0 x=%1;%2\",\n    \"platform\": \"PC_LAUNCHER\"\n}\n")
                             .arg(userHash, m_data->xrpMcToken.token);
    auto [request, response] = Net::Upload::makeByteArray(gameServicesUrl(m_net, "/launcher/login"), body.toUtf8());
    request->addHeaderProxy(new Net::RawHeaderProxy(AuthRequest::jsonHeaders()));
    run("LauncherLoginStep", request, response);
    qDebug() << "Getting Minecraft access token...";
}

void LauncherLoginStep::onRequestDone(QByteArray* response)
{
    if (authCredentials().isDebugEnabled())
        qCDebug(authCredentials) << *response;
    if (m_request->error() != QNetworkReply::NoError) {
        qWarning() << "Reply error:" << m_request->error();
        emit finished(AuthRequest::failureState(m_request->error(), m_data),
                      tr("Failed to get Minecraft access token: %1").arg(Net::describeFailure(*m_request).text));
        return;
    }
    if (!Parsers::parseMojangResponse(*response, m_data->yggToken)) {
        qWarning() << "Could not parse login_with_xbox response...";
        emit finished(AccountTaskState::ErrorSoft, tr("Failed to parse the Minecraft access token response."));
        return;
    }
    emit finished(AccountTaskState::Busy, tr("Got Minecraft access token"));
}

QString MinecraftProfileStep::describe()
{
    return tr("Fetching the Minecraft profile.");
}

void MinecraftProfileStep::perform()
{
    auto [request, response] = Net::Download::makeByteArray(gameServicesUrl(m_net, "/minecraft/profile"));
    auto headers = AuthRequest::jsonHeaders();
    headers.append(Net::HeaderPair{"Authorization", QString("Bearer %1").arg(m_data->yggToken.token).toUtf8()});
    request->addHeaderProxy(new Net::RawHeaderProxy(headers));
    run("MinecraftProfileStep", request, response);
}

void MinecraftProfileStep::onRequestDone(QByteArray* response)
{
    const QNetworkReply::NetworkError error = m_request->error();
    if (error == QNetworkReply::ContentNotFoundError) {
        m_data->profile = MinecraftProfile();
        emit finished(AccountTaskState::Busy, tr("Account has no Minecraft profile."));
        return;
    }
    if (error != QNetworkReply::NoError) {
        qWarning() << "Error getting profile:";
        qWarning() << " HTTP Status       :" << m_request->replyStatusCode();
        qWarning() << " Internal error no.:" << error;
        qWarning() << " Error string      :" << m_request->errorString();
        qWarning() << " Response: (in the credentials log)";
        qCDebug(authCredentials) << QString::fromUtf8(*response);
        emit finished(AuthRequest::failureState(error, m_data),
                      tr("Minecraft Java profile acquisition failed: %1").arg(Net::describeFailure(*m_request).text));
        return;
    }
    if (!Parsers::parseMinecraftProfile(*response, m_data->profile)) {
        m_data->profile = MinecraftProfile();
        emit finished(AccountTaskState::ErrorSoft, tr("Minecraft Java profile response could not be parsed"));
        return;
    }
    emit finished(AccountTaskState::Busy, tr("Got Minecraft profile"));
}

QString GetSkinStep::describe()
{
    return tr("Getting skin.");
}

void GetSkinStep::perform()
{
    auto [request, response] = Net::Download::makeByteArray(QUrl(m_data->profile.skin.url, QUrl::TolerantMode));
    run("GetSkinStep", request, response);
}

void GetSkinStep::onRequestDone(QByteArray* response)
{
    // The skin is decoration: a failed download never fails the sign-in.
    if (m_request->error() == QNetworkReply::NoError)
        m_data->profile.skin.data = *response;
    emit finished(AccountTaskState::Busy, tr("Got skin"));
}
