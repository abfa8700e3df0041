#pragma once

#include <QString>

class QNetworkAccessManager;
class SettingsObject;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// Turns launcher-wide settings and build constants into what the online parts need: proxy, capability
// flags, client id, user agent and the helper jars.
namespace NetworkSettings {
enum Capability {
    SupportsMSA = 1,
    SupportsFlame = 2,
    SupportsGameMode = 4,
    SupportsMangoHud = 8,
};

// Sets the application-wide proxy by type ("SOCKS5", "HTTP", "None", anything else: the system's) and
// applies it to the network access manager. Credentials never reach the log.
void applyProxy(QNetworkAccessManager* network,
                const QString& type,
                const QString& address,
                int port,
                const QString& user,
                const QString& password);

// The capability flags: the Microsoft client id's, and the bit of each platform whose key is there.
int capabilities(const SettingsObject* settings, const ModPlatform::PlatformRegistry& platforms);
QString msaClientId(const SettingsObject* settings);
QString userAgent(const SettingsObject* settings);
}  // namespace NetworkSettings
