#pragma once

#include "net/DownloadPurpose.h"
#include "net/HeaderProxy.h"

namespace Net {
// The headers the host rules of the request's network context give the request's origin. Asked again at every
// attempt, so a redirect to another origin gets none of them. Other origins get nothing.
class ApiHeaderProxy : public HeaderProxy
{
public:
    explicit ApiHeaderProxy(DownloadPurpose purpose = {}) : m_purpose(std::move(purpose)) {}

    QList<HeaderPair> headers(const QNetworkRequest& request, const Context& context) const override;

private:
    DownloadPurpose m_purpose;
};
}  // namespace Net
