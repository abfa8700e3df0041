#pragma once

#include <QString>

class HttpMetaCache;
class QNetworkAccessManager;

namespace Net {
class RetryPrompt;

// Hosts that get the platform API headers; only their host names are compared.
struct ApiHosts
{
    QString curseForgeApiBaseUrl;
    QString curseForgeFileHost;
    QString modrinthApiBaseUrl;
    QString modrinthStagingApiBaseUrl;
    QString modrinthFileHost;
};

// Base addresses (scheme and host, no path) of the services of a Microsoft sign-in.
struct SignInHosts
{
    QString microsoftLogin;
    QString xboxUserAuth;
    QString xboxXsts;
    QString gameServices;
};

// What the network layer reads from the running launcher: settings, identity, keys and shared services.
// The application installs its own context; without one every answer is the built-in default, so the
// layer works (and is tested) without the whole application.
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
    virtual QString curseForgeApiKey() const { return {}; }
    virtual QString modrinthApiToken() const { return {}; }
    virtual ApiHosts apiHosts() const;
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

    static const Context& current();
    // Not owned; null restores the built-in context.
    static void install(const Context* context);
};

// Installs a context for the lifetime of the guard and restores the previous one afterwards.
class ScopedContext
{
public:
    explicit ScopedContext(const Context* context);
    ~ScopedContext();
    Q_DISABLE_COPY_MOVE(ScopedContext)

private:
    const Context* m_previous;
};
}  // namespace Net
