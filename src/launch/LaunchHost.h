#pragma once

#include <QString>

// What a launch needs from the program around it: where its jars are and the launcher's windows. The
// application installs its own host; without one the jars are looked for beside the program and the
// windows are left alone, so the launch runs (and is tested) without the whole application.
class LaunchHost
{
public:
    LaunchHost() = default;
    virtual ~LaunchHost() = default;
    Q_DISABLE_COPY_MOVE(LaunchHost)

    // The path of one of the launcher's own jars; empty when it is missing.
    virtual QString jarPath(const QString& jarFile) const;
    // Once the game has taken over, for players who want the launcher out of the way.
    virtual void closeLauncherWindows() const {}
    // When the game has ended after the windows were closed.
    virtual void showMainWindow() const {}

    static const LaunchHost& current();
    // Not owned; null restores the built-in host.
    static void install(const LaunchHost* host);
};

// Installs a host for the lifetime of the guard and restores the previous one afterwards.
class ScopedLaunchHost
{
public:
    explicit ScopedLaunchHost(const LaunchHost* host);
    ~ScopedLaunchHost();
    Q_DISABLE_COPY_MOVE(ScopedLaunchHost)

private:
    const LaunchHost* m_previous;
};
