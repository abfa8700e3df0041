#include "ApplicationLaunchHost.h"

#include "app/gui/Application.h"

QString ApplicationLaunchHost::jarPath(const QString& jarFile) const
{
    return m_application->getJarPath(jarFile);
}

void ApplicationLaunchHost::closeLauncherWindows() const
{
    QApplication::closeAllWindows();
}

void ApplicationLaunchHost::showMainWindow() const
{
    m_application->showMainWindow(false);
}
