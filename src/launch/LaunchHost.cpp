#include "LaunchHost.h"

#include <QCoreApplication>

#include "base/LauncherJars.h"

namespace {
const LaunchHost* g_installedLaunchHost = nullptr;

const LaunchHost& builtInLaunchHost()
{
    static const LaunchHost host;
    return host;
}
}  // namespace

QString LaunchHost::jarPath(const QString& jarFile) const
{
    return LauncherJars::find(jarFile, QCoreApplication::applicationDirPath());
}

bool LaunchHost::launchWithLowMemory(const QString&, const QString&) const
{
    return true;
}

void LaunchHost::quitLauncher() const
{
    QCoreApplication::quit();
}

const LaunchHost& LaunchHost::current()
{
    return g_installedLaunchHost ? *g_installedLaunchHost : builtInLaunchHost();
}

void LaunchHost::install(const LaunchHost* host)
{
    g_installedLaunchHost = host;
}

ScopedLaunchHost::ScopedLaunchHost(const LaunchHost* host) : m_previous(g_installedLaunchHost)
{
    LaunchHost::install(host);
}

ScopedLaunchHost::~ScopedLaunchHost()
{
    LaunchHost::install(m_previous);
}
