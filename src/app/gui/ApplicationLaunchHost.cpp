#include "ApplicationLaunchHost.h"

#include <QMessageBox>

#include "app/gui/Application.h"
#include "ui/framework/CustomMessageBox.h"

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

JavaInstallList* ApplicationLaunchHost::javaList() const
{
    return m_services.javaList;
}

AccountList* ApplicationLaunchHost::accounts() const
{
    return m_services.accounts;
}

const IconList* ApplicationLaunchHost::icons() const
{
    return m_services.icons;
}

bool ApplicationLaunchHost::launchWithLowMemory(const QString& title, const QString& text) const
{
    QMessageBox* box = CustomMessageBox::selectable(nullptr, title, text, QMessageBox::Warning,
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    box->deleteLater();
    return answer == QMessageBox::Yes;
}
