#pragma once

#include "modplatform/PlatformRegistry.h"
#include "net/NetContext.h"

class SettingsObject;

// The network layer's view of the running launcher: its settings, the download sources' host rules and the
// download cache.
class LauncherNetContext final : public Net::Context
{
public:
    // The platforms' host rules are registered once, here.
    LauncherNetContext(const SettingsObject* settings,
                       HttpMetaCache* metacache,
                       const ModPlatform::PlatformRegistry& platforms);

    int numberOfConcurrentDownloads() const override;
    int numberOfManualRetries() const override;
    int requestTimeout() const override;
    QString userAgentOverride() const override;
    Net::SignInHosts signInHosts() const override;
    QString msaClientId() const override;
    QNetworkAccessManager* network() const override { return m_network; }
    HttpMetaCache* metacache() const override { return m_metacache; }
    Net::RetryPrompt* retryPrompt() const override { return m_retryPrompt; }

    void setNetwork(QNetworkAccessManager* network) { m_network = network; }
    void setMetacache(HttpMetaCache* metacache) { m_metacache = metacache; }
    // Not owned; the widget-side prompt is made by the application.
    void setRetryPrompt(Net::RetryPrompt* prompt) { m_retryPrompt = prompt; }

private:
    const SettingsObject* m_settings;
    HttpMetaCache* m_metacache;
    QNetworkAccessManager* m_network = nullptr;
    Net::RetryPrompt* m_retryPrompt = nullptr;
};
