#pragma once

#include <QString>

#include "net/ApiHosts.h"
#include "net/HostRules.h"

class HttpMetaCache;
class QNetworkAccessManager;

namespace Net {
class RetryPrompt;

// Base addresses (scheme and host, no path) of the services of a Microsoft sign-in.
struct SignInHosts
{
    QString microsoftLogin;
    QString xboxUserAuth;
    QString xboxXsts;
    QString gameServices;

    // The build constants.
    static SignInHosts builtIn();
};

// What the network layer reads from the running launcher: settings, identity, host rules and shared services.
// The application builds its own context and hands it to what makes jobs and requests; this base class
// answers every question with the built-in default, so the layer works (and is tested) without the whole
// application.
class Context
{
public:
    Context() = default;
    virtual ~Context() = default;
    Q_DISABLE_COPY_MOVE(Context)

    // "NumberOfConcurrentDownloads"; 0 or less keeps a job's built-in limit.
    virtual int numberOfConcurrentDownloads() const { return 0; }
    // "NumberOfManualRetries": how often one job may offer the retry question.
    virtual int numberOfManualRetries() const { return 1; }
    // "RequestTimeout" in seconds.
    virtual int requestTimeout() const { return 60; }
    // "UserAgentOverride"; "$LAUNCHER_VER" in it stands for the printable version.
    virtual QString userAgentOverride() const { return {}; }
    // Build constants unless hidden settings point them elsewhere.
    virtual SignInHosts signInHosts() const;
    // "MSAClientIDOverride" when set, else the build's client id; empty: Microsoft sign-in is not offered.
    virtual QString msaClientId() const;
    // The shared network access manager of the sign-in; may be null.
    virtual QNetworkAccessManager* network() const { return nullptr; }
    // The shared download cache that finished cached downloads are recorded in; may be null.
    virtual HttpMetaCache* metacache() const { return nullptr; }
    // Asks the user whether a failed job should be retried; null where nobody can be asked.
    virtual RetryPrompt* retryPrompt() const { return nullptr; }

    // The override with the version filled in, else the built-in user agent.
    QString userAgent() const;

    // The extra headers each origin may receive; whoever builds the context registers the rules.
    HostRules& hostRules() { return m_hostRules; }
    const HostRules& hostRules() const { return m_hostRules; }
    // The base addresses of outside APIs; whoever builds the context registers them.
    ApiHosts& apiHosts() { return m_apiHosts; }
    const ApiHosts& apiHosts() const { return m_apiHosts; }

private:
    HostRules m_hostRules;
    ApiHosts m_apiHosts;
};

}  // namespace Net
