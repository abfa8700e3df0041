#include "TechnicHosts.h"

#include <QUrl>

#include "base/BuildConfig.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"

namespace Technic {

QString apiBaseUrl(const Net::Context& net)
{
    QString base = net.apiHosts().base(apiServiceName, BuildConfig.technicApiBaseUrl);
    if (!base.endsWith('/'))
        base += '/';
    return base;
}

QString buildId()
{
    return BuildConfig.technicApiBuild;
}

void registerHosts(Net::Context& context, const SettingsObject* settings)
{
    const QString override = settings && settings->contains("TechnicAPIURLOverride")
                                 ? settings->get("TechnicAPIURLOverride").toString()
                                 : QString();
    const QUrl url(override);
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
        context.apiHosts().setBase(apiServiceName, override);
}

}  // namespace Technic
