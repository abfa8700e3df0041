#include <QApplication>

#include "app/BuildConfig.h"
#include "ui/mainwindow/MainWindow.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(BuildConfig.applicationName);
    QCoreApplication::setOrganizationDomain(BuildConfig.organisationDomain);
    QCoreApplication::setApplicationName(BuildConfig.applicationName);
    QCoreApplication::setApplicationVersion(BuildConfig.printableVersionString());
    QGuiApplication::setDesktopFileName(BuildConfig.desktopFileName);

    MainWindow window;
    window.show();
    return app.exec();
}
