#include "HostRules.h"

#include <QHostAddress>

#include "base/LoggingCategories.h"

namespace Net {
namespace {
int hostRulesDefaultPort(const QString& scheme)
{
    if (scheme == "https")
        return 443;
    if (scheme == "http")
        return 80;
    return -1;
}

bool hostRulesIsSecure(const QUrl& url)
{
    if (url.scheme() == "https")
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
}  // namespace

HostRules::Origin HostRules::Origin::of(const QUrl& url)
{
    // QUrl keeps scheme and host in lower case already.
    const QString scheme = url.scheme();
    return {scheme, url.host(QUrl::FullyDecoded), url.port(hostRulesDefaultPort(scheme))};
}

void HostRules::add(const HostRule& rule)
{
    Entry entry;
    entry.headers = rule.headers;
    for (const QUrl& url : rule.origins) {
        Origin origin = Origin::of(url);
        if (!origin.host.isEmpty())
            entry.origins.append(std::move(origin));
    }
    if (!entry.origins.isEmpty())
        m_rules.append(std::move(entry));
}

QList<HeaderPair> HostRules::headersFor(const QUrl& url, const DownloadPurpose& purpose) const
{
    QList<HeaderPair> result;
    const Origin origin = Origin::of(url);
    if (origin.host.isEmpty())
        return result;
    for (const Entry& rule : m_rules) {
        if (!rule.origins.contains(origin))
            continue;
        for (const HostRule::Header& header : rule.headers) {
            const QByteArray value = header.value ? header.value(purpose) : QByteArray();
            if (value.isEmpty())
                continue;
            if (header.secret && !hostRulesIsSecure(url)) {
                qCWarning(taskNetLogC) << "Not sending" << header.name << "to" << url.host()
                                       << "over an insecure connection";
                continue;
            }
            result.append({header.name, value});
        }
    }
    return result;
}
}  // namespace Net
