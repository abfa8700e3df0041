#include "CustomOAuthOobReplyHandler.h"

#include "accounts/SignInReplyRoute.h"
#include "accounts/steps/AuthRequest.h"
#include "base/BuildConfig.h"

CustomOAuthOobReplyHandler::CustomOAuthOobReplyHandler(SignInReplyRoute* route, QObject* parent)
    : QOAuthOobReplyHandler(parent), m_route(route)
{}

CustomOAuthOobReplyHandler::~CustomOAuthOobReplyHandler()
{
    stopListening();
}

QString CustomOAuthOobReplyHandler::callback() const
{
    return BuildConfig.binaryName + "://oauth/microsoft";
}

void CustomOAuthOobReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    AuthRequest::logFailedOAuthReply(reply);
    QOAuthOobReplyHandler::networkReplyFinished(reply);
    emit tokenReplyFinished(reply->error());
}

void CustomOAuthOobReplyHandler::startListening()
{
    if (m_route && !m_connection)
        m_connection =
            connect(m_route, &SignInReplyRoute::replyReceived, this, &CustomOAuthOobReplyHandler::callbackReceived);
}

void CustomOAuthOobReplyHandler::stopListening()
{
    disconnect(m_connection);
    m_connection = {};
}

#include "moc_CustomOAuthOobReplyHandler.cpp"
