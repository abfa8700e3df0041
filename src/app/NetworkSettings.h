#pragma once

#include <QString>

class QNetworkAccessManager;
class SettingsObject;

// Turns launcher-wide settings and build constants into what the online parts need: proxy, capability
// flags, client id, keys, token, user agent and the helper jars.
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

int capabilities(const SettingsObject* settings);
QString msaClientId(const SettingsObject* settings);
QString flameApiKey(const SettingsObject* settings);
// A null text when no token is set, so callers can tell "none" from "empty".
QString modrinthApiToken(const SettingsObject* settings);
QString userAgent(const SettingsObject* settings);
}  // namespace NetworkSettings
