#pragma once

#include <QString>

class AccountList;
class IconList;
class JavaInstallList;

// What a launch needs from the program around it: its jars, its services and its windows. The application
// installs its own host; without one the jars are looked for beside the program, there are no services,
// no question is asked and the windows are left alone, so the launch runs (and is tested) without the
// whole application.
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
    // The launcher's installed runtimes, for the automatic Java choice.
    virtual JavaInstallList* javaList() const { return nullptr; }
    // The accounts a launch may hold while its game runs.
    virtual AccountList* accounts() const { return nullptr; }
    // The instance icons, of which a launch writes its instance's into the game folder.
    virtual const IconList* icons() const { return nullptr; }
    // Asked when free memory looks too short for the instance; true launches anyway. Nobody is there to
    // answer without the application, so the launch goes on with its warning.
    virtual bool launchWithLowMemory(const QString& title, const QString& text) const;
    // Ends the launcher once a launch that asked for it is over.
    virtual void quitLauncher() const;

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
