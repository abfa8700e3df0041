#include "ProjectLinks.h"

#include <QRegularExpression>
#include <QUrl>

namespace ModPlatform {
QString siteHostPattern(const QString& siteUrl)
{
    QString host = QUrl(siteUrl).host();
    if (host.startsWith("www."))
        host = host.mid(4);
    return QRegularExpression::escape(host);
}
}  // namespace ModPlatform
