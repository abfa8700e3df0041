/*
 * Both base addresses come from one helper that takes the override setting if it passes the checks
 * and the build's own value otherwise, with nothing cached between calls.
 */
#include "ATLauncherUrls.h"

#include <QUrl>

#include "base/BuildConfig.h"

namespace ATLauncher {
namespace {
QString atlBaseUrl(const SettingsObject* settings, const SettingKey<QString>& key, const QString& builtIn)
{
    QString base = settings ? key.get(*settings) : QString();
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        base = builtIn;
    // Runs after the fallback, so a built-in value without the slash gets one as well.
    if (!base.endsWith('/'))
        base += '/';
    return base;
}
}  // namespace

QString downloadBaseUrl(const SettingsObject* settings)
{
    return atlBaseUrl(settings, downloadUrlOverride, BuildConfig.atlauncherDownloadBaseUrl);
}

QString apiBaseUrl(const SettingsObject* settings)
{
    return atlBaseUrl(settings, apiUrlOverride, BuildConfig.atlauncherApiBaseUrl);
}
}  // namespace ATLauncher
