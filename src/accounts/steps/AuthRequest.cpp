#include "AuthRequest.h"

#include "accounts/AccountData.h"
#include "accounts/AuthStep.h"
#include "base/LoggingCategories.h"
#include "net/NetContext.h"
#include "net/NetErrors.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QtDebug>

namespace AuthRequest {
QUrl serviceUrl(const QString& base, const QString& path)
{
    QUrl url(base);
    url.setPath(path);
    return url;
}

QList<Net::HeaderPair> jsonHeaders()
{
    return {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
}

bool isSecure(const QUrl& url)
{
    if (url.scheme() == "https")
        return true;
    // A host name may resolve anywhere; only an address is known to stay on this machine.
    const QHostAddress address(url.host());
    return url.scheme() == "http" && !address.isNull() && address.isLoopback();
}

QString insecureMessage(const QUrl& url)
{
    const QString address =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    return QCoreApplication::translate("AuthRequest",
                                       "The sign-in service address %1 is not secure; only https is allowed.")
        .arg(address);
}

void logAsCredentials(Net::NetRequest& request)
{
    request.setLogCategory(&authCredentials);
}

NetJob::Ptr start(const QString& jobName,
                  const Net::Context& net,
                  const Net::NetRequest::Ptr& request,
                  QObject* receiver,
                  std::function<void()> done)
{
    request->enableAutoRetry(true);
    logAsCredentials(*request);
    auto job = makeShared<NetJob>(jobName, net);
    job->setAskRetry(false);
    job->addNetAction(request);
    QObject::connect(job.get(), &Task::finished, receiver, std::move(done));
    job->start();
    return job;
}

AccountTaskState failureState(QNetworkReply::NetworkError error, AccountData* data)
{
    if (!Net::isApplicationError(error) || Net::isServerError(error)) {
        data->lastNetworkError = error;
        return AccountTaskState::ServerUnreachable;
    }
    return AccountTaskState::ErrorSoft;
}

void logFailedOAuthReply(QNetworkReply* reply)
{
    if (reply->error() == QNetworkReply::NoError)
        return;
    qWarning() << "OAuth2 request failed:" << reply->error() << reply->errorString();
    // Peeking leaves the body to the module's own handling.
    qCDebug(authCredentials) << reply->peek(reply->bytesAvailable());
}
}  // namespace AuthRequest
