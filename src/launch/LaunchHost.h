#pragma once

#include <QString>

class AccountList;
class IconList;
class JavaInstallList;

// What a launch needs from the program around it: its jars, its services and its windows. The application
// hands its own host to each launch; the built-in host looks for the jars beside the program, has no
// services, asks no question and leaves the windows alone, so a launch runs (and is tested) without the
// whole application.
class LaunchHost
{
public:
    LaunchHost() = default;
    virtual ~LaunchHost() = default;
    Q_DISABLE_COPY_MOVE(LaunchHost)

    // The path of one of the launcher's own jars; empty when it is missing. It looks at the disk: launch steps
    // ask it on the pool.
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

    static const LaunchHost& builtIn();
};
