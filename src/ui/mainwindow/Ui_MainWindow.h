#pragma once

class QAction;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;
class WideBar;

// The main window's classic form: its actions, central widget, status bar, tool bars and menus. setupUi
// builds them on the window; every object is a child of the window (menus of the menu bar) and is named
// after its member, so the window's on_<action>_triggered slots connect by name.
class Ui_MainWindow
{
public:
    QAction* actionToggleStatusBar = nullptr;
    QAction* actionLockToolbars = nullptr;
    QAction* actionUndoTrashInstance = nullptr;
    QAction* actionAddInstance = nullptr;
    QAction* actionSettings = nullptr;
    QAction* actionLaunchInstance = nullptr;
    QAction* actionKillInstance = nullptr;
    QAction* actionRenameInstance = nullptr;
    QAction* actionChangeInstGroup = nullptr;
    QAction* actionChangeInstIcon = nullptr;
    QAction* actionEditInstance = nullptr;
    QAction* actionViewSelectedInstFolder = nullptr;
    QAction* actionDeleteInstance = nullptr;
    QAction* actionCopyInstance = nullptr;
    QAction* actionExportInstance = nullptr;
    QAction* actionExportInstanceZip = nullptr;
    QAction* actionCreateInstanceShortcut = nullptr;
    QAction* actionCloseWindow = nullptr;
    QAction* actionViewInstanceFolder = nullptr;
    QAction* actionViewLauncherRootFolder = nullptr;
    QAction* actionViewCentralModsFolder = nullptr;
    QAction* actionViewSkinsFolder = nullptr;
    QAction* actionViewIconsFolder = nullptr;
    QAction* actionViewLogsFolder = nullptr;
    QAction* actionViewLogs = nullptr;
    QAction* actionReportBug = nullptr;
    QAction* actionDISCORD = nullptr;
    QAction* actionMATRIX = nullptr;
    QAction* actionREDDIT = nullptr;
    QAction* actionFoldersButton = nullptr;
    QAction* actionHelpButton = nullptr;
    QAction* actionOpenWiki = nullptr;
    QAction* actionViewIconThemeFolder = nullptr;
    QAction* actionViewCatPackFolder = nullptr;
    QAction* actionViewJavaFolder = nullptr;
    QWidget* centralWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QStatusBar* statusBar = nullptr;
    QToolBar* mainToolBar = nullptr;
    WideBar* instanceToolBar = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* foldersMenu = nullptr;
    QMenu* helpMenu = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
