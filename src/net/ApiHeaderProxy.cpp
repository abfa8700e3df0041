#include "ApiHeaderProxy.h"

#include <QUrl>

#include "net/NetContext.h"

namespace Net {
QList<HeaderPair> ApiHeaderProxy::headers(const QNetworkRequest& request) const
{
    const Context& context = Context::current();
    const ApiHosts hosts = context.apiHosts();
    const QString host = request.url().host(QUrl::FullyDecoded);
    const auto hostOf = [](const QString& baseUrl) { return QUrl(baseUrl).host(QUrl::FullyDecoded); };

    QList<HeaderPair> headers;
    const QString flameKey = context.curseForgeApiKey();
    if (!flameKey.isEmpty() && (host == hostOf(hosts.curseForgeApiBaseUrl) || host == hosts.curseForgeFileHost)) {
        headers.append({"x-api-key", flameKey.toUtf8()});
    } else if (host == hostOf(hosts.modrinthApiBaseUrl) || host == hostOf(hosts.modrinthStagingApiBaseUrl)) {
        const QString token = context.modrinthApiToken();
        if (!token.isEmpty())
            headers.append({"Authorization", token.toUtf8()});
    }
    if (host == hosts.modrinthFileHost && !m_meta.reason.isEmpty())
        headers.append({"modrinth-download-meta", m_meta.toJson()});
    return headers;
}
}  // namespace Net
