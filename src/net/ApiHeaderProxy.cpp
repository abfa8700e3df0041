/*
 * Passes the request's address and the stored purpose to the context's host rules.
 */
#include "ApiHeaderProxy.h"

#include "net/HostRules.h"
#include "net/NetContext.h"

namespace Net {
QList<HeaderPair> ApiHeaderProxy::headers(const QNetworkRequest& request, const Context& context) const
{
    return context.hostRules().headersFor(request.url(), m_purpose);
}
}  // namespace Net
