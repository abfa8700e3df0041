/*
 * Decides which address the CurseForge client talks to and ties the API key to that same address.
 * registerHosts stores the base in the context and then adds the header rule, both from one Hosts
 * value, and apiBaseUrl later reads the stored base back.
 */
#include "FlameHostRules.h"

#include <QUrl>

#include "base/BuildConfig.h"
#include "net/HostRules.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"

namespace Flame {
Hosts Hosts::builtIn()
{
    return {BuildConfig.curseForgeApiBaseUrl};
}

Hosts Hosts::fromSettings(const SettingsObject* settings)
{
    Hosts hosts = builtIn();
    const QString override = settings ? settings->get("FlameAPIURLOverride").toString() : QString();
    const QUrl url(override);
    // A bare "https:" parses as a valid URL with an empty host, so the host is checked too; a
    // refused override leaves the build constant in place.
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
        hosts.api = override;
    return hosts;
}

QString apiBaseUrl(const Net::Context& net)
{
    return net.apiHosts().base(apiServiceName, BuildConfig.curseForgeApiBaseUrl);
}

QString apiKey(const SettingsObject* settings)
{
    return settings ? settings->get("FlameKeyOverride").toString() : QString();
}

void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts)
{
    rules.add({{QUrl(hosts.api)},
               {{"x-api-key", [settings](const Net::DownloadPurpose&) { return apiKey(settings).toUtf8(); }}}});
}

void registerHosts(Net::Context& context, const SettingsObject* settings, const Hosts& hosts)
{
    context.apiHosts().setBase(apiServiceName, hosts.api);
    registerHostRules(context.hostRules(), settings, hosts);
}
}  // namespace Flame
