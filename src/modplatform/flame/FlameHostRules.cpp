#include "FlameHostRules.h"

#include <QUrl>

#include "base/BuildConfig.h"
#include "net/HostRules.h"
#include "settings/SettingsObject.h"

namespace Flame {
Hosts Hosts::builtIn()
{
    return {BuildConfig.curseForgeApiBaseUrl, "https://" + BuildConfig.curseForgeCdnHost};
}

QString apiKey(const SettingsObject* settings)
{
    const QString override = settings ? settings->get("FlameKeyOverride").toString() : QString();
    return override.isEmpty() ? BuildConfig.curseForgeApiKey : override;
}

void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts)
{
    rules.add({{QUrl(hosts.api), QUrl(hosts.files)},
               {{"x-api-key", [settings](const Net::DownloadPurpose&) { return apiKey(settings).toUtf8(); }}}});
}
}  // namespace Flame
