#pragma once

#include "net/HeaderProxy.h"
#include "net/ModrinthDownloadMeta.h"

namespace Net {
// The mod platforms' headers, chosen by the request's host at every attempt: the CurseForge key, the
// Modrinth token, and the download reason for Modrinth's file host. Other hosts get nothing.
class ApiHeaderProxy : public HeaderProxy
{
public:
    explicit ApiHeaderProxy(ModrinthDownloadMeta meta = {}) : m_meta(std::move(meta)) {}

    QList<HeaderPair> headers(const QNetworkRequest& request) const override;

private:
    ModrinthDownloadMeta m_meta;
};
}  // namespace Net
