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
// Whether tokens and codes may travel to the address: over https, or to a loopback address of this machine.
bool isSecure(const QUrl& url);
// Why a step sends nothing to an address that is not secure.
QString insecureMessage(const QUrl& url);
// Makes the request log in the credentials category, where a failed reply's body (which may echo tokens)
// stays out of the launcher log unless that category is switched on.
void logAsCredentials(Net::NetRequest& request);
// Runs the request alone in a new job named after the step: rate limits are waited out and nobody is asked
// to retry. It logs as credentials. `done` runs once the job has ended, after success and failure alike.
NetJob::Ptr start(const QString& jobName,
                  const Net::Context& net,
                  const Net::NetRequest::Ptr& request,
                  QObject* receiver,
                  std::function<void()> done);
// Transport failures and server errors mean the service could not be reached: that is recorded and reported
// as such; any other refusal is a soft error.
AccountTaskState failureState(QNetworkReply::NetworkError error, AccountData* data);
// Warns about a failed OAuth exchange; its body, which may carry secrets, goes only to the credentials log.
void logFailedOAuthReply(QNetworkReply* reply);
}  // namespace AuthRequest
