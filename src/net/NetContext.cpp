/*
 * Answers with the build constants where a context has no override of its own, and composes the
 * user agent.
 */
#include "NetContext.h"

#include "base/BuildConfig.h"

namespace Net {
SignInHosts SignInHosts::builtIn()
{
    return {BuildConfig.microsoftLoginUrl, BuildConfig.xboxUserAuthUrl, BuildConfig.xboxXstsUrl,
            BuildConfig.gameServicesUrl};
}

SignInHosts Context::signInHosts() const
{
    return SignInHosts::builtIn();
}

QString Context::msaClientId() const
{
    return BuildConfig.msaClientId;
}

QString Context::userAgent() const
{
    // A local copy, so filling in the version leaves the stored override with its placeholder.
    QString agent = userAgentOverride();
    if (agent.isEmpty())
        return BuildConfig.userAgent;
    return agent.replace("$LAUNCHER_VER", BuildConfig.printableVersionString());
}

}  // namespace Net
