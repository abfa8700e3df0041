#include "LoggingOAuthHttpServerReplyHandler.h"

#include "accounts/steps/AuthRequest.h"
#include "base/BuildConfig.h"

namespace {
QString completionPage()
{
    const QString next = BuildConfig.loginRedirectUrl;
    // Without a completion page a redirect would only reload this page from a listener that is gone.
    if (next.isEmpty())
        return LoggingOAuthHttpServerReplyHandler::tr(
            "Login Successful. You can close this page and return to the launcher.");
    return QString(
               "<noscript><meta http-equiv=\"Refresh\" content=\"0; URL=%1\" /></noscript>"
               "Login Successful, redirecting...<script>window.location.replace(\"%1\");</script>")
        .arg(next.toHtmlEscaped());
}
}  // namespace

// The module's handler starts listening at construction; it is closed again until a sign-in needs it.
LoggingOAuthHttpServerReplyHandler::LoggingOAuthHttpServerReplyHandler(QObject* parent)
    : QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, parent)
{
    close();
    setCallbackText(completionPage());
}

void LoggingOAuthHttpServerReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    AuthRequest::logFailedOAuthReply(reply);
    QOAuthHttpServerReplyHandler::networkReplyFinished(reply);
    emit tokenReplyFinished(reply->error());
}

bool LoggingOAuthHttpServerReplyHandler::startListening()
{
    return isListening() || listen(QHostAddress::LocalHost, 0);
}

#include "moc_LoggingOAuthHttpServerReplyHandler.cpp"
