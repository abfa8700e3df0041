/*
 * Decides which Modrinth addresses are used and which headers their hosts receive. registerHosts()
 * stores the API and file addresses in the network context and adds the header rules for the same
 * hosts; the base address functions later read them back. Until then those functions fall back to
 * the build constants.
 */
#include "ModrinthHostRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "base/BuildConfig.h"
#include "net/HostRules.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"
#include "util/Json.h"

namespace Modrinth {
Hosts Hosts::builtIn()
{
    // Filled by position, so the order must follow the struct's fields. The file host constant is
    // a bare host name and needs its scheme.
    return {BuildConfig.modrinthProductionUrl, BuildConfig.modrinthStagingUrl,
            "https://" + BuildConfig.modrinthCdnHost};
}

Hosts Hosts::fromSettings(const SettingsObject* settings)
{
    Hosts hosts = builtIn();
    const QString override = settings ? settings->get("ModrinthAPIURLOverride").toString() : QString();
    const QUrl url(override);
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
        hosts.api = override;
    return hosts;
}

QString apiBaseUrl(const Net::Context& net)
{
    return net.apiHosts().base(apiServiceName, BuildConfig.modrinthProductionUrl);
}

QString filesBaseUrl(const Net::Context& net)
{
    return net.apiHosts().base(filesServiceName, Hosts::builtIn().files);
}

QStringList trustedDownloadHosts(const Net::Context& net)
{
    QStringList hosts = BuildConfig.trustedDownloadHosts;
    const QString files = QUrl(filesBaseUrl(net)).host();
    // Skips an address without a host and a host already in the list.
    if (!files.isEmpty() && !hosts.contains(files))
        hosts.append(files);
    return hosts;
}

QString apiToken(const SettingsObject* settings)
{
    const QString token = settings ? settings->get("ModrinthToken").toString() : QString();
    // A setting that holds an empty text also comes back as null.
    return token.isEmpty() ? QString() : token;
}

QByteArray downloadMetaJson(const Net::DownloadPurpose& purpose)
{
    QJsonObject object;
    Json::writeString(object, "reason", purpose.reason);
    Json::writeString(object, "game_version", purpose.gameVersion);
    Json::writeString(object, "loader", purpose.loader);
    // QJsonObject sorts its members by name, so the order of the writes above does not show in the
    // text.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void registerHostRules(Net::HostRules& rules, const SettingsObject* settings, const Hosts& hosts)
{
    // The token is read at each call, so a changed setting needs no new registration. The settings
    // pointer is captured as it is and must outlive the rules.
    rules.add({{QUrl(hosts.api), QUrl(hosts.stagingApi)},
               {{"Authorization", [settings](const Net::DownloadPurpose&) { return apiToken(settings).toUtf8(); }}}});
    rules.add({{QUrl(hosts.files)},
               {{"modrinth-download-meta",
                 [](const Net::DownloadPurpose& purpose) {
                     // Without a reason the value is empty, even when a game version or loader is
                     // known.
                     return purpose.reason.isEmpty() ? QByteArray() : downloadMetaJson(purpose);
                 },
                 false}}});
}

void registerHosts(Net::Context& context, const SettingsObject* settings, const Hosts& hosts)
{
    context.apiHosts().setBase(apiServiceName, hosts.api);
    context.apiHosts().setBase(filesServiceName, hosts.files);
    registerHostRules(context.hostRules(), settings, hosts);
}
}  // namespace Modrinth
