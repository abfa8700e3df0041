/*
 * Answers the network layer's questions from the launcher settings. The getters read the settings
 * object on each call, so a changed value counts from the next call, while host rules are
 * registered once, in the constructor. The settings pointer is used unchecked, so it must be valid
 * and outlive this object.
 */
#include "LauncherNetContext.h"

#include "app/NetworkSettings.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/technic/TechnicHosts.h"
#include "settings/SettingsObject.h"

LauncherNetContext::LauncherNetContext(const SettingsObject* settings,
                                       HttpMetaCache* metacache,
                                       const ModPlatform::PlatformRegistry& platforms)
    : m_settings(settings), m_metacache(metacache)
{
    // Each download source names its own hosts and the headers they may receive.
    for (const auto& platform : platforms.all())
        platform->registerHosts(*this, settings);
    Technic::registerHosts(*this, settings);
    LegacyFTB::registerHosts(*this, settings);
}

int LauncherNetContext::numberOfConcurrentDownloads() const
{
    return m_settings->get("NumberOfConcurrentDownloads").toInt();
}

int LauncherNetContext::numberOfManualRetries() const
{
    return m_settings->get("NumberOfManualRetries").toInt();
}

int LauncherNetContext::requestTimeout() const
{
    return m_settings->get("RequestTimeout").toInt();
}

QString LauncherNetContext::userAgentOverride() const
{
    return m_settings->get("UserAgentOverride").toString();
}

Net::SignInHosts LauncherNetContext::signInHosts() const
{
    // Starts from the base class's hosts, so a host without an override keeps its default.
    Net::SignInHosts hosts = Net::Context::signInHosts();
    // Replaces one host in place. An empty setting leaves it alone: with only XboxXstsURLOverride
    // filled in, xboxXsts changes and the other three stay as the base class gave them.
    auto pick = [this](QString& host, const char* overrideKey) {
        const QString value = m_settings->get(overrideKey).toString();
        if (!value.isEmpty())
            host = value;
    };
    pick(hosts.microsoftLogin, "MicrosoftLoginURLOverride");
    pick(hosts.xboxUserAuth, "XboxUserAuthURLOverride");
    pick(hosts.xboxXsts, "XboxXstsURLOverride");
    pick(hosts.gameServices, "GameServicesURLOverride");
    return hosts;
}

QString LauncherNetContext::msaClientId() const
{
    return NetworkSettings::msaClientId(m_settings);
}
