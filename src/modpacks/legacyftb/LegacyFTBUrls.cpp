/*
 * Builds download addresses from a base looked up in the network context on each call, so
 * registerHosts affects only addresses built after it.
 */
#include "LegacyFTBUrls.h"

#include "base/BuildConfig.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"

namespace LegacyFTB {

QString cdnBaseUrl(const Net::Context& net)
{
    QString base = net.apiHosts().base(cdnServiceName, BuildConfig.legacyFtbCdnBaseUrl);
    if (!base.endsWith('/'))
        base += '/';
    return base;
}

QUrl cdnUrl(const Net::Context& net, const QString& relative)
{
    // Strict parsing turns a badly encoded `relative` into an invalid URL instead of quietly
    // repairing it.
    return QUrl(cdnBaseUrl(net) + relative, QUrl::StrictMode);
}

void registerHosts(Net::Context& context, const SettingsObject* settings)
{
    const QString value =
        settings && settings->contains(cdnUrlOverride) ? settings->get(cdnUrlOverride).toString() : QString();
    // Missing settings or an absent key leave a null text, whose QUrl is invalid, so nothing is
    // registered.
    const QUrl url(value);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "https" || scheme == "http") && !url.host().isEmpty())
        context.apiHosts().setBase(cdnServiceName, value);
}

}  // namespace LegacyFTB
