#include "ViewLogWindow.h"

#include <QCloseEvent>

#include "tasks/Retirement.h"
#include "ui/framework/ScreenFit.h"

ViewLogWindow::ViewLogWindow(const OtherLogsPage::Services& services, QWidget* parent) : QMainWindow(parent)
{
    OtherLogsPage::Services launcherServices = services;
    launcherServices.instance = nullptr;
    m_page = new OtherLogsPage("launcher-logs", tr("Launcher Logs"), "Launcher-Logs", launcherServices);
    setWindowIcon(QIcon::fromTheme("log"));
    setWindowTitle(tr("View Launcher Logs"));
    setCentralWidget(m_page);
    setMinimumSize(m_page->size());
    setContentsMargins(6, 6, 0, 6);
    // The page's size is the least the log wants; a smaller screen still gets the whole window on it.
    ScreenFit::resizeToFit(this, m_page->size());
    m_page->opened();
    show();
}

void ViewLogWindow::closeEvent(QCloseEvent* event)
{
    m_page->closed();
    emit isClosing();
    event->accept();
    // A question of the page's may still be waiting under the close.
    Retirement::retire(this);
}
