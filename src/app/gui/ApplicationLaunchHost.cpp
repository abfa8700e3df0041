/*
 * Passes a launch's requests on: jars, accounts, the Java list and icons come from the core at
 * each call, windows go through Qt or the stored callback, and the low-memory question is asked
 * here in a box that blocks until answered.
 */
#include "ApplicationLaunchHost.h"

#include <QApplication>
#include <QMessageBox>

#include "app/LauncherCore.h"
#include "ui/framework/CustomMessageBox.h"

QString ApplicationLaunchHost::jarPath(const QString& jarFile) const
{
    return m_core.jarPath(jarFile);
}

void ApplicationLaunchHost::closeLauncherWindows() const
{
    QApplication::closeAllWindows();
}

void ApplicationLaunchHost::showMainWindow() const
{
    m_showMainWindow();
}

JavaInstallList* ApplicationLaunchHost::javaList() const
{
    return m_core.services().javaList;
}

AccountList* ApplicationLaunchHost::accounts() const
{
    return m_core.services().accounts;
}

const IconList* ApplicationLaunchHost::icons() const
{
    return m_core.services().icons;
}

bool ApplicationLaunchHost::launchWithLowMemory(const QString& title, const QString& text) const
{
    QMessageBox* box = CustomMessageBox::selectable(nullptr, title, text, QMessageBox::Warning,
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    box->deleteLater();
    // Only an explicit Yes counts as consent; closing the box some other way does not.
    return answer == QMessageBox::Yes;
}
