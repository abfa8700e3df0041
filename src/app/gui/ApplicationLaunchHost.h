#pragma once

#include <functional>

#include "launch/LaunchHost.h"

class LauncherCore;

// The launch's view of the running launcher: its jars, its services, its windows and its questions.
class ApplicationLaunchHost final : public LaunchHost
{
public:
    // The core outlives the host; it answers for the jars and the services.
    ApplicationLaunchHost(const LauncherCore& core, std::function<void()> showMainWindow)
        : m_core(core), m_showMainWindow(std::move(showMainWindow))
    {}

    QString jarPath(const QString& jarFile) const override;
    void closeLauncherWindows() const override;
    void showMainWindow() const override;
    JavaInstallList* javaList() const override;
    AccountList* accounts() const override;
    const IconList* icons() const override;
    bool launchWithLowMemory(const QString& title, const QString& text) const override;

private:
    const LauncherCore& m_core;
    std::function<void()> m_showMainWindow;
};
