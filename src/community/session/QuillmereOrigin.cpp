#include "QuillmereOrigin.h"

#include <QHostAddress>
#include <QUrlQuery>

#include "BuildConfigValues.h"
#include "settings/SettingsObject.h"

namespace Quillmere {
namespace {
bool acceptableOverride(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() == "https")
        return true;
    // A name may resolve anywhere; only an address is known to stay on this machine.
    const QHostAddress address(url.host());
    return url.scheme() == "http" && !address.isNull() && address.isLoopback();
}

// The host exactly as written: QUrl lowers the case of host names, and an address in another case is not
// the one the site is expected to give.
QString writtenHost(const QString& address)
{
    const qsizetype schemeEnd = address.indexOf("://");
    if (schemeEnd < 0)
        return {};
    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    while (end < address.size() && !QStringLiteral("/?#").contains(address.at(end)))
        ++end;
    const QString authority = address.mid(start, end - start);
    if (authority.startsWith('['))
        return authority.section(']', 0, 0).mid(1);
    return authority.section('@', -1).section(':', 0, 0);
}
}  // namespace

QUrl siteOriginFrom(const QString& override)
{
    const QUrl url(override, QUrl::StrictMode);
    if (!override.isEmpty() && acceptableOverride(url)) {
        QUrl origin;
        origin.setScheme(url.scheme());
        origin.setHost(url.host());
        origin.setPort(url.port());
        return origin;
    }
    QUrl origin;
    origin.setScheme("https");
    origin.setHost(QStringLiteral(QUILL_SITE_HOST));
    return origin;
}

QUrl siteOrigin(const SettingsObject* settings)
{
    return siteOriginFrom(settings ? settings->get("QuillmereSiteURLOverride").toString() : QString());
}

bool isOnOrigin(const QUrl& url, const QUrl& origin)
{
    return url.scheme() == origin.scheme() && url.host(QUrl::FullyDecoded) == origin.host(QUrl::FullyDecoded) &&
           url.port() == origin.port();
}

bool isConfirmationAddress(const QString& address, const QString& userCode, const QUrl& origin)
{
    const QUrl url(address, QUrl::TolerantMode);
    return url.isValid() && isOnOrigin(url, origin) && writtenHost(address) == origin.host() && !url.hasFragment() &&
           url.userInfo().isEmpty() && url.path(QUrl::FullyDecoded) == "/launcher/connect" &&
           QUrlQuery(url).queryItemValue("code", QUrl::FullyDecoded) == userCode;
}
}  // namespace Quillmere
