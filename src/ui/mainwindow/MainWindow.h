#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "accounts/LaunchMode.h"
#include "settings/Setting.h"

class BaseInstance;
class InstanceProxyModel;
class InstanceView;
class KonamiCode;
class HiddenMenuBarKeys;
class ListViewDelegate;
class InstanceTask;
class LabeledToolButton;
class MainWindowHost;
class QActionGroup;
class QLabel;
class QToolButton;
class Task;
class Ui_MainWindow;
class UndoTrashNotice;

// The launcher's main window: the instances in a view, the commands on the selected instance in menus and
// tool bars, the shared folders, and the launcher's settings.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    // `host` outlives the window; the window reaches the launcher only through it.
    explicit MainWindow(MainWindowHost* host, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sign-in replies (the launcher's own URL scheme) go to the application's sign-in listeners. Importing
    // instances, packs and resources is not part of this window yet; the user is told so.
    void processURLs(const QList<QUrl>& urls);

    InstanceView* instanceView() const { return m_instanceView; }
    BaseInstance* selectedInstance() const { return m_selectedInstance; }

    QMenu* createPopupMenu() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The window is closing, after it saved its state and geometry.
    void isClosing();

public slots:
    void setSelectedInstanceById(const QString& id);
    void retranslateUi();
    // Warns, without blocking, about an instances folder that Java or the system will trouble.
    void checkInstancePathForProblems();
    void deleteGroup(const QString& group);
    void renameGroup(const QString& group);

private slots:
    void onCatToggled(bool visible);
    void onCatChanged(int index);
    void on_actionAbout_triggered();
    void on_actionAddInstance_triggered();
    void on_actionCopyInstance_triggered();
    void on_actionChangeInstGroup_triggered();
    void on_actionChangeInstIcon_triggered();
    void on_actionViewLauncherRootFolder_triggered();
    void on_actionViewInstanceFolder_triggered();
    void on_actionViewCentralModsFolder_triggered();
    void on_actionViewIconThemeFolder_triggered();
    void on_actionViewCatPackFolder_triggered();
    void on_actionViewIconsFolder_triggered();
    void on_actionViewLogsFolder_triggered();
    void viewLogs();
    void on_actionViewJavaFolder_triggered();
    void on_actionViewSkinsFolder_triggered();
    void on_actionViewSelectedInstFolder_triggered();
    void on_actionSettings_triggered();
    void on_actionManageAccounts_triggered();
    void on_actionClearMetadata_triggered();
    void on_actionReportBug_triggered();
    void on_actionOpenWiki_triggered();
    void on_actionDISCORD_triggered();
    void on_actionMATRIX_triggered();
    void on_actionREDDIT_triggered();
    void on_actionLaunchInstance_triggered();
    void on_actionKillInstance_triggered();
    void on_actionDeleteInstance_triggered();
    void undoTrashInstance();
    void on_actionExportInstanceZip_triggered();
    void on_actionRenameInstance_triggered();
    void on_actionEditInstance_triggered();
    void on_actionCreateInstanceShortcut_triggered();
    void renameInstance(const QString& before, const QString& after);
    void iconUpdated(const QString& key);
    void showInstanceContextMenu(const QPoint& position);
    void updateMainToolBar();
    void updateLaunchButton();
    void instanceActivated(const QModelIndex& index);
    void instanceChanged(const QModelIndex& current, const QModelIndex& previous);
    void instanceSelectRequest(const QString& id);
    void instanceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void selectionBad();
    void globalSettingsClosed();
    void repopulateAccountsMenu();
    void defaultAccountChanged();
    void changeActiveAccount();
    void konamiTriggered();
    void setStatusBarVisibility(bool visible);
    void lockToolbars(bool locked);
    void refreshCurrentInstance();
    void updateStatusCenter();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void buildInstanceToolBar();
    void buildMainToolBar();
    void buildInstanceView();
    void buildAccountsMenu();
    void setInstanceActionsEnabled(bool enabled);
    void updateInstanceToolIcon(const QString& iconKey);
    void addInstance(const QString& url, const QMap<QString, QString>& extraInfo);
    void instanceFromInstanceTask(InstanceTask* task);
    void runModalTask(Task* task);
    void activateInstance(BaseInstance* instance, LaunchMode mode = LaunchMode::Normal);
    void openLink(const QString& address);
    QString setting(const char* key) const;

    MainWindowHost* m_host;
    std::unique_ptr<Ui_MainWindow> m_ui;
    InstanceView* m_instanceView = nullptr;
    ListViewDelegate* m_tileDelegate = nullptr;
    InstanceProxyModel* m_instanceProxy = nullptr;
    QLabel* m_statusInstanceLabel = nullptr;
    QLabel* m_statusPlayTimeLabel = nullptr;
    UndoTrashNotice* m_undoTrashNotice = nullptr;
    HiddenMenuBarKeys* m_menuBarKeys = nullptr;
    LabeledToolButton* m_changeIconButton = nullptr;
    LabeledToolButton* m_renameButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    KonamiCode* m_konamiDetector = nullptr;
    // The accounts button's menu; it holds the same entries as the Accounts menu.
    QMenu* m_accountsButtonMenu = nullptr;
    QActionGroup* m_accountsGroup = nullptr;
    SettingPtr m_instanceToolBarVisibility;
    // Owned by the instance list, which may drop it at any reload.
    QPointer<BaseInstance> m_selectedInstance;
    QString m_selectedIconKey;
};
