/*
 * Builds the main window's fixed widgets and actions in code and gives them their texts. setupUi
 * creates the actions first, since the tool bars and menus filled later share the same QAction
 * objects: a change of enabled state, text or icon made once shows in both places. Ownership
 * follows Qt parents, with the window at the root. Texts, tool tips, titles and shortcuts are set
 * apart in retranslateUi, which can run again after a language change. Slots are connected by
 * object name last, so the names are part of the wiring.
 */
#include "Ui_MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "ui/widgets/WideBar.h"

namespace {
// The window becomes the parent, so it deletes the action, and connectSlotsByName can find the
// action under `name`. The text stays empty until retranslateUi runs. Without `iconName` the
// action has no icon, as with actionLockToolbars.
QAction* makeMainWindowAction(QMainWindow* window, const char* name, const char* iconName = nullptr)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    if (iconName)
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(iconName)));
    return action;
}

// Looks the text up in the "MainWindow" context. A translation filed under another context is not
// found, and the source text itself then comes back.
QString mainWindowText(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
}  // namespace

void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // A name the caller has already given the window is kept.
    if (window->objectName().isEmpty())
        window->setObjectName("MainWindow");
    window->resize(800, 600);

    actionToggleStatusBar = makeMainWindowAction(window, "actionToggleStatusBar");
    actionToggleStatusBar->setCheckable(true);
    actionLockToolbars = makeMainWindowAction(window, "actionLockToolbars");
    actionLockToolbars->setCheckable(true);
    actionUndoTrashInstance = makeMainWindowAction(window, "actionUndoTrashInstance");
    // Starts disabled, as a new window has no deletion to undo; it has to be enabled once there is
    // one.
    actionUndoTrashInstance->setEnabled(false);
    actionAddInstance = makeMainWindowAction(window, "actionAddInstance", "new");
    actionSettings = makeMainWindowAction(window, "actionSettings", "settings");
    // On macOS this role moves the entry out of the File menu into the application menu, as its
    // preferences item.
    actionSettings->setMenuRole(QAction::PreferencesRole);
    actionLaunchInstance = makeMainWindowAction(window, "actionLaunchInstance", "launch");
    actionKillInstance = makeMainWindowAction(window, "actionKillInstance", "status-bad");
    actionRenameInstance = makeMainWindowAction(window, "actionRenameInstance", "rename");
    actionChangeInstGroup = makeMainWindowAction(window, "actionChangeInstGroup", "tag");
    actionChangeInstIcon = makeMainWindowAction(window, "actionChangeInstIcon");
    actionEditInstance = makeMainWindowAction(window, "actionEditInstance", "settings");
    actionViewSelectedInstFolder = makeMainWindowAction(window, "actionViewSelectedInstFolder", "viewfolder");
    actionDeleteInstance = makeMainWindowAction(window, "actionDeleteInstance", "delete");
    // If the action is given a shortcut, holding the keys down triggers it once, so a long press
    // does not ask for one deletion after another.
    actionDeleteInstance->setAutoRepeat(false);
    actionCopyInstance = makeMainWindowAction(window, "actionCopyInstance", "copy");
    actionExportInstance = makeMainWindowAction(window, "actionExportInstance", "export");
    actionExportInstanceZip = makeMainWindowAction(window, "actionExportInstanceZip", "launcher");
    actionCreateInstanceShortcut = makeMainWindowAction(window, "actionCreateInstanceShortcut", "shortcut");
    actionCloseWindow = makeMainWindowAction(window, "actionCloseWindow", "status-bad");
    // By default macOS may move an entry according to its text. NoRole keeps this one in the File
    // menu, whatever its translation says.
    actionCloseWindow->setMenuRole(QAction::NoRole);
    actionViewInstanceFolder = makeMainWindowAction(window, "actionViewInstanceFolder", "viewfolder");
    actionViewLauncherRootFolder = makeMainWindowAction(window, "actionViewLauncherRootFolder", "viewfolder");
    actionViewCentralModsFolder = makeMainWindowAction(window, "actionViewCentralModsFolder", "centralmods");
    actionViewSkinsFolder = makeMainWindowAction(window, "actionViewSkinsFolder", "viewfolder");
    actionViewIconsFolder = makeMainWindowAction(window, "actionViewIconsFolder", "viewfolder");
    actionViewLogsFolder = makeMainWindowAction(window, "actionViewLogsFolder", "viewfolder");
    actionViewLogs = makeMainWindowAction(window, "actionViewLogs", "log");
    actionReportBug = makeMainWindowAction(window, "actionReportBug", "bug");
    actionDISCORD = makeMainWindowAction(window, "actionDISCORD", "discord");
    actionMATRIX = makeMainWindowAction(window, "actionMATRIX", "matrix");
    actionREDDIT = makeMainWindowAction(window, "actionREDDIT", "reddit-alien");
    actionFoldersButton = makeMainWindowAction(window, "actionFoldersButton", "viewfolder");
    actionHelpButton = makeMainWindowAction(window, "actionHelpButton", "help");
    actionOpenWiki = makeMainWindowAction(window, "actionOpenWiki", "help");
    actionViewIconThemeFolder = makeMainWindowAction(window, "actionViewIconThemeFolder", "viewfolder");
    actionViewCatPackFolder = makeMainWindowAction(window, "actionViewCatPackFolder", "viewfolder");
    actionViewJavaFolder = makeMainWindowAction(window, "actionViewJavaFolder", "viewfolder");

    centralWidget = new QWidget(window);
    centralWidget->setObjectName("centralWidget");
    // Passing the widget installs the layout on it. The layout is left empty here; with no margins
    // or spacing, what is added to it reaches the edges of the central area.
    horizontalLayout = new QHBoxLayout(centralWidget);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    window->setCentralWidget(centralWidget);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName("statusBar");
    window->setStatusBar(statusBar);

    mainToolBar = new QToolBar(window);
    // QMainWindow::saveState and restoreState tell tool bars apart by object name, so a layout
    // saved under one name is not restored to a bar that has been renamed.
    mainToolBar->setObjectName("mainToolBar");
    // The main bar may be dragged to the top or bottom, the instance bar to the left or right, so
    // the two never share an area. Neither can be floated as a window of its own.
    mainToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mainToolBar->setFloatable(false);
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    instanceToolBar = new WideBar(window);
    instanceToolBar->setObjectName("instanceToolBar");
    instanceToolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    instanceToolBar->setIconSize(QSize(16, 16));
    instanceToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    instanceToolBar->setFloatable(false);
    // Set by name through the property system, so the compiler does not notice a misspelling; the
    // name must match what reads it.
    instanceToolBar->setProperty("useDefaultAction", true);
    window->addToolBar(Qt::RightToolBarArea, instanceToolBar);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName("menuBar");
    menuBar->setGeometry(QRect(0, 0, 800, 22));
    // Uses the menuBar member as parent, so it must not be called before the menu bar exists. The
    // menus have no title until retranslateUi gives them one.
    const auto makeMenu = [this](const char* name) {
        auto* menu = new QMenu(menuBar);
        menu->setObjectName(QString::fromLatin1(name));
        // QMenu does not show the tool tips of its actions unless told to; without this the ones
        // set in retranslateUi would not appear in the menus.
        menu->setToolTipsVisible(true);
        return menu;
    };
    fileMenu = makeMenu("fileMenu");
    editMenu = makeMenu("editMenu");
    viewMenu = makeMenu("viewMenu");
    foldersMenu = makeMenu("foldersMenu");
    helpMenu = makeMenu("helpMenu");
    window->setMenuBar(menuBar);

    mainToolBar->addAction(actionAddInstance);
    mainToolBar->addSeparator();
    mainToolBar->addAction(actionFoldersButton);
    mainToolBar->addAction(actionSettings);
    mainToolBar->addAction(actionHelpButton);

    // The File menu repeats these actions in the same order further down; a change here usually
    // belongs there too.
    instanceToolBar->addAction(actionLaunchInstance);
    instanceToolBar->addAction(actionKillInstance);
    instanceToolBar->addSeparator();
    instanceToolBar->addAction(actionEditInstance);
    instanceToolBar->addAction(actionChangeInstGroup);
    instanceToolBar->addAction(actionViewSelectedInstFolder);
    instanceToolBar->addAction(actionExportInstance);
    instanceToolBar->addAction(actionCopyInstance);
    instanceToolBar->addAction(actionDeleteInstance);
    instanceToolBar->addAction(actionCreateInstanceShortcut);

    // The order of this list is the order of the menus on the bar. The bar holds each menu's own
    // action, so a title set later still shows up here.
    for (QMenu* menu : {fileMenu, editMenu, viewMenu, foldersMenu, helpMenu})
        menuBar->addAction(menu->menuAction());

    fileMenu->addAction(actionAddInstance);
    fileMenu->addSeparator();
    fileMenu->addAction(actionLaunchInstance);
    fileMenu->addAction(actionKillInstance);
    fileMenu->addSeparator();
    fileMenu->addAction(actionEditInstance);
    fileMenu->addAction(actionChangeInstGroup);
    fileMenu->addAction(actionViewSelectedInstFolder);
    fileMenu->addAction(actionExportInstance);
    fileMenu->addAction(actionCopyInstance);
    fileMenu->addAction(actionDeleteInstance);
    fileMenu->addAction(actionCreateInstanceShortcut);
    fileMenu->addSeparator();
    fileMenu->addAction(actionSettings);
    fileMenu->addAction(actionCloseWindow);

    editMenu->addAction(actionUndoTrashInstance);

    viewMenu->addAction(actionToggleStatusBar);
    viewMenu->addAction(actionLockToolbars);
    // Actions added to the View menu later land below this separator. Until then nothing is drawn
    // for it, since QMenu by default hides a separator at the end.
    viewMenu->addSeparator();

    foldersMenu->addAction(actionViewLauncherRootFolder);
    foldersMenu->addSeparator();
    foldersMenu->addAction(actionViewInstanceFolder);
    foldersMenu->addAction(actionViewCentralModsFolder);
    foldersMenu->addAction(actionViewSkinsFolder);
    foldersMenu->addAction(actionViewJavaFolder);
    foldersMenu->addSeparator();
    foldersMenu->addAction(actionViewIconThemeFolder);
    foldersMenu->addAction(actionViewCatPackFolder);
    foldersMenu->addAction(actionViewIconsFolder);
    foldersMenu->addSeparator();
    foldersMenu->addAction(actionViewLogsFolder);

    helpMenu->addAction(actionViewLogs);
    helpMenu->addAction(actionReportBug);
    helpMenu->addSeparator();
    helpMenu->addAction(actionMATRIX);
    helpMenu->addAction(actionDISCORD);
    helpMenu->addAction(actionREDDIT);
    helpMenu->addSeparator();
    helpMenu->addAction(actionOpenWiki);

    // Gives the first texts, and needs every action, bar and menu to exist, because it uses the
    // members without a null check.
    retranslateUi(window);
    // Connects slots of the window named on_<object name>_<signal>: a slot
    // on_actionAddInstance_triggered would be joined to actionAddInstance. It searches the
    // children present now, so it must follow their creation, and an object made later is not
    // connected. Renaming an object breaks such a connection without a compile error.
    QMetaObject::connectSlotsByName(window);
}

// Touches texts, tool tips, shortcuts and titles and creates nothing, so it can be called
// repeatedly once setupUi has made the objects. The window argument is not used.
void Ui_MainWindow::retranslateUi(QMainWindow*)
{
    // Without `toolTip` the old tool tip is left alone, and an action that never had one shows its
    // text instead, without the mnemonic mark: "&Undo Last Instance Deletion" gives "Undo Last
    // Instance Deletion". A "%1" in a text is passed on as it stands. Code that fills it in has to
    // do so again after every call, since the call puts the placeholder back.
    const auto set = [](QAction* action, const char* text, const char* toolTip = nullptr) {
        action->setText(mainWindowText(text));
        if (toolTip)
            action->setToolTip(mainWindowText(toolTip));
    };
    set(actionToggleStatusBar, "Status Bar");
    set(actionLockToolbars, "Lock Toolbars");
    set(actionUndoTrashInstance, "&Undo Last Instance Deletion");
    set(actionAddInstance, "Add Instanc&e...", "Add a new instance.");
    set(actionSettings, "Setti&ngs...", "Change settings.");
    set(actionLaunchInstance, "&Launch", "Launch the selected instance.");
    set(actionKillInstance, "&Kill", "Kill the running instance.");
    // The key sequence goes through translation like the texts, so a language can choose other
    // keys. That is why the shortcuts are set here and not in setupUi; a shortcut changed
    // elsewhere is overwritten by the next call.
    actionKillInstance->setShortcut(QKeySequence(mainWindowText("Ctrl+K")));
    set(actionRenameInstance, "Rename", "Rename the selected instance.");
    set(actionChangeInstGroup, "&Change Group...", "Change the selected instance's group.");
    actionChangeInstGroup->setShortcut(QKeySequence(mainWindowText("Ctrl+G")));
    set(actionChangeInstIcon, "Change Icon", "Change the selected instance's icon.");
    set(actionEditInstance, "&Edit...", "Change the instance settings, mods and versions.");
    actionEditInstance->setShortcut(QKeySequence(mainWindowText("Ctrl+I")));
    set(actionViewSelectedInstFolder, "&Folder", "Open the selected instance's root folder in a file browser.");
    set(actionDeleteInstance, "Dele&te", "Delete the selected instance.");
    set(actionCopyInstance, "Cop&y...", "Copy the selected instance.");
    actionCopyInstance->setShortcut(QKeySequence(mainWindowText("Ctrl+D")));
    set(actionExportInstance, "E&xport...", "Export the selected instance to supported formats.");
    set(actionExportInstanceZip, "Tavro Launcher (zip)");
    set(actionCreateInstanceShortcut, "Create Shortcut",
        "Creates a shortcut on a selected folder to launch the selected instance.");
    set(actionCloseWindow, "Close &Window", "Close the current window");
    set(actionViewInstanceFolder, "&Instances", "Open the instances folder in a file browser.");
    set(actionViewLauncherRootFolder, "Launcher &Root", "Open the launcher's root folder in a file browser.");
    set(actionViewCentralModsFolder, "&Central Mods", "Open the central mods folder in a file browser.");
    set(actionViewSkinsFolder, "&Skins", "Open the skins folder in a file browser.");
    set(actionViewIconsFolder, "Instance Icons", "Open the instance icons folder in a file browser.");
    set(actionViewLogsFolder, "Logs", "Open the logs folder in a file browser.");
    set(actionViewLogs, "View logs", "View the launcher's logs.");
    set(actionReportBug, "Report a Bug or Suggest a Feature", "Open the bug tracker to report a bug with %1.");
    set(actionDISCORD, "&Discord Guild", "Open %1 Discord guild.");
    set(actionMATRIX, "&Matrix Space", "Open %1 Matrix space.");
    set(actionREDDIT, "Sub&reddit", "Open %1 subreddit.");
    set(actionFoldersButton, "Folders", "Open one of the folders shared between instances.");
    set(actionHelpButton, "Help", "Get help with %1 or Minecraft.");
    set(actionOpenWiki, "%1 &Wiki", "Open the %1 wiki");
    set(actionViewIconThemeFolder, "I&con Theme", "Open the icon theme folder in a file browser.");
    set(actionViewCatPackFolder, "Cat Packs", "Open the cat packs folder in a file browser.");
    set(actionViewJavaFolder, "Java",
        "Open the Java folder in a file browser. Only available if the built-in Java downloader is used.");

    // A tool bar's window title is the name it has in the main window's context menu for showing
    // and hiding bars.
    mainToolBar->setWindowTitle(mainWindowText("Main Toolbar"));
    instanceToolBar->setWindowTitle(mainWindowText("Instance Toolbar"));
    // The letter after "&" opens the menu from the keyboard where the platform supports it: Alt+F
    // for File, Alt+O for Folders. Two menus with the same letter would compete for it, so keep
    // the letters distinct.
    fileMenu->setTitle(mainWindowText("&File"));
    editMenu->setTitle(mainWindowText("&Edit"));
    viewMenu->setTitle(mainWindowText("&View"));
    foldersMenu->setTitle(mainWindowText("F&olders"));
    helpMenu->setTitle(mainWindowText("&Help"));
}
