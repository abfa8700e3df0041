#include "NetContext.h"

#include "base/BuildConfig.h"

namespace Net {
namespace {
const Context* g_installedNetContext = nullptr;

const Context& netBuiltInContext()
{
    static const Context context;
    return context;
}
}  // namespace

SignInHosts Context::signInHosts() const
{
    return {BuildConfig.microsoftLoginUrl, BuildConfig.xboxUserAuthUrl, BuildConfig.xboxXstsUrl,
            BuildConfig.gameServicesUrl};
}

QString Context::msaClientId() const
{
    return BuildConfig.msaClientId;
}

QString Context::userAgent() const
{
    QString agent = userAgentOverride();
    if (agent.isEmpty())
        return BuildConfig.userAgent;
    return agent.replace("$LAUNCHER_VER", BuildConfig.printableVersionString());
}

const Context& Context::current()
{
    return g_installedNetContext ? *g_installedNetContext : netBuiltInContext();
}

void Context::install(const Context* context)
{
    g_installedNetContext = context;
}

ScopedContext::ScopedContext(const Context* context) : m_previous(g_installedNetContext)
{
    Context::install(context);
}

ScopedContext::~ScopedContext()
{
    Context::install(m_previous);
}
}  // namespace Net
