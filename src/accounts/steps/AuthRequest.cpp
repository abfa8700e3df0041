#include "AuthRequest.h"

#include "accounts/AccountData.h"
#include "accounts/AuthStep.h"
#include "base/LoggingCategories.h"
#include "net/NetContext.h"
#include "net/NetErrors.h"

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

NetJob::Ptr start(const QString& jobName,
                  const Net::NetRequest::Ptr& request,
                  QObject* receiver,
                  std::function<void()> done)
{
    request->enableAutoRetry(true);
    auto job = makeShared<NetJob>(jobName, Net::Context::current().network());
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
