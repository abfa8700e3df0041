#pragma once

#include <QString>
#include <QUrl>

namespace Net {

// An http(s) address with a host: the only kind the launcher fetches from or opens for addresses that came
// from outside (a server reply, a pack file, a page).
inline bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
}

inline bool isWebAddress(const QString& address)
{
    return isWebAddress(QUrl(address, QUrl::TolerantMode));
}

}  // namespace Net
