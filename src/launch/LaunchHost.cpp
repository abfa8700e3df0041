/*
 * Gives the default behaviour of a launch that has no application around it.
 */
#include "LaunchHost.h"

#include <QCoreApplication>

#include "base/LauncherJars.h"
#include "util/MainThreadCheck.h"

QString LaunchHost::jarPath(const QString& jarFile) const
{
    MainThreadCheck::warnIfMain("looking for a launcher jar");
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

const LaunchHost& LaunchHost::builtIn()
{
    // Created on the first call, which C++ makes thread-safe, and kept until exit, so callers may
    // hold the reference.
    static const LaunchHost host;
    return host;
}
