/*
 * Wires the window's folder and link actions from two constant tables that connect walks once.
 * Each folder row holds a function of the host, so the path is worked out again at the click,
 * while a link's address is copied from BuildConfig during connect. Visibility is settled in that
 * one pass for both kinds, so an action hidden there stays hidden until other code shows it.
 */
#include "FolderAndLinkActions.h"

#include <QAction>
#include <QUrl>
#include <functional>

#include "base/BuildConfig.h"
#include "instances/IconList.h"
#include "settings/SettingsObject.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/themes/ThemeManager.h"
#include "ui_MainWindow.h"

namespace {
struct FolderRow
{
    // A pointer to member lets the constant table name an action before any form exists; connect
    // resolves it against the form it is given.
    QAction* Ui_MainWindow::*action;
    // The folder to open; empty when there is none to offer.
    std::function<QString(const MainWindowHost&)> folder;
    bool makeWhenMissing;
};

struct LinkRow
{
    QAction* Ui_MainWindow::*action;
    QString Config::*address;
};

// The lambda keeps the pointer, not a copy of the text, so pass a string literal. The setting is
// read at each call, so a changed folder needs no new connection.
std::function<QString(const MainWindowHost&)> settingFolder(const char* key)
{
    return [key](const MainWindowHost& host) { return host.settings()->get(QString::fromLatin1(key)).toString(); };
}

std::function<QString(const MainWindowHost&)> themeFolder(QDir (ThemeManager::*folder)() const)
{
    return [folder](const MainWindowHost& host) {
        const ThemeManager* themes = host.themeManager();
        return themes ? (themes->*folder)().path() : QString();
    };
}

const FolderRow folderRows[] = {
    // The data folder is the process's current folder.
    {&Ui_MainWindow::actionViewLauncherRootFolder, [](const MainWindowHost&) { return QString("."); }, false},
    {&Ui_MainWindow::actionViewInstanceFolder, settingFolder("InstanceDir"), false},
    {&Ui_MainWindow::actionViewCentralModsFolder, settingFolder("CentralModsDir"), true},
    {&Ui_MainWindow::actionViewSkinsFolder, settingFolder("SkinsDir"), true},
    {&Ui_MainWindow::actionViewJavaFolder, [](const MainWindowHost& host) { return host.javaPath(); }, true},
    {&Ui_MainWindow::actionViewIconThemeFolder, themeFolder(&ThemeManager::getIconThemesFolder), true},
    {&Ui_MainWindow::actionViewCatPackFolder, themeFolder(&ThemeManager::getCatPacksFolder), true},
    {&Ui_MainWindow::actionViewIconsFolder, [](const MainWindowHost& host) { return host.icons()->getDirectory(); },
     true},
    {&Ui_MainWindow::actionViewLogsFolder, [](const MainWindowHost&) { return QString("logs"); }, true},
};

const LinkRow linkRows[] = {
    {&Ui_MainWindow::actionReportBug, &Config::bugTrackerUrl}, {&Ui_MainWindow::actionDISCORD, &Config::discordUrl},
    {&Ui_MainWindow::actionMATRIX, &Config::matrixUrl},        {&Ui_MainWindow::actionREDDIT, &Config::redditUrl},
    {&Ui_MainWindow::actionOpenWiki, &Config::wikiUrl},
};
}  // namespace

void FolderAndLinkActions::connect(const Ui_MainWindow& form, MainWindowHost* host, QObject* context)
{
    for (const FolderRow& row : folderRows) {
        QAction* action = form.*row.action;
        action->setVisible(!row.folder(*host).isEmpty());
        // The click asks again because the answer may have changed since the visibility was set;
        // an empty one opens nothing.
        QObject::connect(action, &QAction::triggered, context, [host, row] {
            const QString folder = row.folder(*host);
            if (!folder.isEmpty())
                host->openPath(folder, row.makeWhenMissing);
        });
    }
    for (const LinkRow& row : linkRows) {
        QAction* action = form.*row.action;
        const QString address = BuildConfig.*row.address;
        action->setVisible(!address.isEmpty());
        QObject::connect(action, &QAction::triggered, context,
                         [host, address] { host->openUrl(QUrl(address, QUrl::TolerantMode)); });
    }
}
