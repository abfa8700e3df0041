#pragma once

#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <functional>

#include "net/HeaderProxy.h"
#include "net/NetJob.h"

struct AccountData;
enum class AccountTaskState;

// What the sign-in steps share about talking to a service.
namespace AuthRequest {
// The service's base address (scheme, host, maybe port) with the path.
QUrl serviceUrl(const QString& base, const QString& path);
QList<Net::HeaderPair> jsonHeaders();
// Runs the request alone in a new job named after the step: rate limits are waited out and nobody is asked
// to retry. `done` runs once the job has ended, after success and failure alike.
NetJob::Ptr start(const QString& jobName,
                  const Net::NetRequest::Ptr& request,
                  QObject* receiver,
                  std::function<void()> done);
// Transport failures and server errors mean the service could not be reached: that is recorded and reported
// as such; any other refusal is a soft error.
AccountTaskState failureState(QNetworkReply::NetworkError error, AccountData* data);
// Warns about a failed OAuth exchange; its body, which may carry secrets, goes only to the credentials log.
void logFailedOAuthReply(QNetworkReply* reply);
}  // namespace AuthRequest
