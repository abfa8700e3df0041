/*
 * Picks the process-wide proxy from a type string, and derives capability bits, client id and user
 * agent from settings laid over build constants. The functions keep no state of their own: the
 * proxy lives in Qt's application-wide setting, and the rest is worked out afresh at each call.
 * capabilities() asks msaClientId() for the id in effect, so an override counts there just as the
 * built-in id does.
 */
#include "NetworkSettings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include "base/BuildConfig.h"
#include "modplatform/PlatformRegistry.h"
#include "settings/SettingsObject.h"

namespace {
QString proxyTypeLabel(QNetworkProxy::ProxyType type)
{
    switch (type) {
        case QNetworkProxy::DefaultProxy:
            return "Default proxy: ";
        case QNetworkProxy::Socks5Proxy:
            return "Socks5 proxy: ";
        case QNetworkProxy::HttpProxy:
            return "HTTP proxy: ";
        case QNetworkProxy::HttpCachingProxy:
            return "HTTP caching: ";
        case QNetworkProxy::FtpCachingProxy:
            return "FTP caching: ";
        default:
            return "DERP proxy: ";
    }
}
}  // namespace

namespace NetworkSettings {
void applyProxy(QNetworkAccessManager* network,
                const QString& type,
                const QString& address,
                int port,
                const QString& user,
                const QString& password)
{
    // The comparison is exact: "socks5" in lower case would end in the last branch and get the
    // system's proxy.
    if (type == "SOCKS5") {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, address, quint16(port), user, password));
    } else if (type == "HTTP") {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, address, quint16(port), user, password));
    } else if (type == "None") {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }

    qDebug() << "Detecting proxy settings...";
    // Read back so that one path serves all branches; under the system's configuration this is a
    // default proxy, which leaves the choice to Qt for each request.
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    if (network)
        network->setProxy(proxy);
    if (proxy.type() == QNetworkProxy::NoProxy) {
        qDebug() << "Using no proxy is an option!";
        return;
    }
    qDebug().noquote() << proxyTypeLabel(proxy.type()) + QString("%1:%2").arg(proxy.hostName()).arg(proxy.port());
}

int capabilities(const SettingsObject* settings, const ModPlatform::PlatformRegistry& platforms)
{
    int result = 0;
    if (!msaClientId(settings).isEmpty())
        result |= SupportsMSA;
    for (const ModPlatform::PlatformRegistry::Entry& platform : platforms.all()) {
        // A platform that needs no capability reports 0 and is skipped. With a client id (1) and a
        // keyed platform asking for 2, the result is 1 | 2 = 3.
        if (platform->requiredCapability() && platform->hasRequiredKey(settings))
            result |= platform->requiredCapability();
    }
    return result;
}

QString msaClientId(const SettingsObject* settings)
{
    const QString override = settings->get("MSAClientIDOverride").toString();
    return override.isEmpty() ? BuildConfig.msaClientId : override;
}

QString userAgent(const SettingsObject* settings)
{
    QString agent = settings->get("UserAgentOverride").toString();
    // Only an override has its placeholder filled in; the built-in agent is returned as it stands.
    if (agent.isEmpty())
        return BuildConfig.userAgent;
    return agent.replace("$LAUNCHER_VER", BuildConfig.printableVersionString());
}
}  // namespace NetworkSettings
