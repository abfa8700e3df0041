#pragma once

#include "app/gui/LauncherServices.h"
#include "launch/LaunchHost.h"

class Application;

// The launch's view of the running launcher: its jars, its services, its windows and its questions.
class ApplicationLaunchHost final : public LaunchHost
{
public:
    // Both outlive the host; the application answers for its jars and its windows.
    ApplicationLaunchHost(const LauncherServices& services, Application* application)
        : m_services(services), m_application(application)
    {}

    QString jarPath(const QString& jarFile) const override;
    void closeLauncherWindows() const override;
    void showMainWindow() const override;
    JavaInstallList* javaList() const override;
    AccountList* accounts() const override;
    const IconList* icons() const override;
    bool launchWithLowMemory(const QString& title, const QString& text) const override;

private:
    const LauncherServices& m_services;
    Application* m_application;
};
