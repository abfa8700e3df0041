#include "FTBUrls.h"

#include <QUrl>

#include "base/BuildConfig.h"

namespace FTB {

QString apiBaseUrl(const SettingsObject* settings)
{
    QString base = settings ? apiUrlOverride.get(*settings) : QString();
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        base = BuildConfig.ftbApiBaseUrl;
    while (base.endsWith('/'))
        base.chop(1);
    return base;
}

}  // namespace FTB
