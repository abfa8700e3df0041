#pragma once

#include "launch/LaunchHost.h"

class Application;

// The launch's view of the running launcher: its jars and its windows.
class ApplicationLaunchHost final : public LaunchHost
{
public:
    explicit ApplicationLaunchHost(Application* application) : m_application(application) {}

    QString jarPath(const QString& jarFile) const override;
    void closeLauncherWindows() const override;
    void showMainWindow() const override;

private:
    Application* m_application;
};
