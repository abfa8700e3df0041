#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

#include "accounts/LaunchMode.h"
#include "instances/InstanceHold.h"
#include "settings/Setting.h"

class AccountsMenu;
class QAction;
class BaseInstance;
class BasePage;
class HiddenMenuBarKeys;
class DroppedUrlHandler;
class InstanceActions;
class InstanceProxyModel;
class InstanceView;
class KonamiCode;
class LabeledToolButton;
class ListViewDelegate;
class MainWindowHost;
class NewsBar;
class QLabel;
class QStackedWidget;
class QuillmereHome;
class QuillmereNewsPage;
class QuillmerePack;
class QuillmereResidents;
class QuillmereSession;
class QuillmereWebProfile;
class QuillmereWorkspace;
class QToolButton;
class Ui_MainWindow;
class UndoTrashNotice;

// The launcher's main window: the instances in a view, the selected instance and launching it, the menus,
// tool bars and status bar around them. The commands on instances, the accounts menu and the folder and
// link actions are kept by classes of their own.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    // `host` outlives the window; the window reaches the launcher only through it.
    explicit MainWindow(MainWindowHost* host, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sign-in replies (the launcher's own URL scheme) go to the application's sign-in listeners; local resource
    // files go into an instance the user picks. Importing links, instances and packs is not part of this window
    // yet; the user is told so.
    void processURLs(const QList<QUrl>& urls);

    // The view's tiles are in order once it is reached through here or shown.
    InstanceView* instanceView() const;
    BaseInstance* selectedInstance() const { return m_selectedInstance; }
    InstanceActions* instanceActions() const { return m_instanceActions; }
    // Null when the host offers no network.
    QuillmerePack* quillmerePack() const { return m_pack; }
    bool hasQuillmereWorkspace() const { return m_workspace != nullptr; }

    // The community operations: the workspace, its pages and the settings workspace.
    void refreshQuillmereHome();
    void showQuillmereHome();
    void launchQuillmere(bool join);
    void connectQuillmereMicrosoft();
    void refreshQuillmereHeader();
    void showQuillmereTools(const QString& pageId);
    // Makes the community instance's pages not made yet, all now: for a caller about to show one.
    void ensureQuillmerePages();
    // False when the instance is not the community instance: the caller opens its own window then.
    bool showQuillmereInstance(BaseInstance* instance, const QString& pageId);
    void showQuillmereSettings(const QString& pageId);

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

private slots:
    void onCatToggled(bool visible);
    void onCatChanged(int index);
    void showAbout();
    void clearMetadata();
    void launchSelected();
    void killSelected();
    void startRename();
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
    void konamiTriggered();
    void setStatusBarVisibility(bool visible);
    void lockToolbars(bool locked);
    void refreshCurrentInstance();
    void updateStatusCenter();
    void updateInstanceToolIcon(const QString& iconKey);
    // With an updater, "Update..." is offered only while checks may run (no game running).
    void updatesAllowedChanged(bool allowed);
    void checkForUpdates();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void connectActions();
    void buildInstanceToolBar();
    void buildMainToolBar();
    void buildExportMenu();
    void buildInstanceView();
    void buildAccountsMenu();
    void buildUpdateAction();
    void buildCommunity();
    void buildCommunityView(QuillmereSession* session);
    void connectQuillmereHome(QuillmereSession* session);
    void queueQuillmerePages();
    void quillmerePageTurn();
    bool takeQuillmerePageMakers();
    void appendNextQuillmerePage();
    void letGoOfInstancePages();
    bool french() const;
    // Whether a community workspace (the home's or the settings') is what the window shows.
    bool communityViewShows() const;
    void hideClassicBars();
    void applyCommunityLanguage();
    void showQuillmereFeedback(const QString& text);
    void startQuillmereGame(bool join, const QString& instanceId);
    void setInstanceActionsEnabled(bool enabled);
    void orderInstanceView() const;
    void activateInstance(BaseInstance* instance, LaunchMode mode = LaunchMode::Normal);
    QString setting(const char* key) const;

    MainWindowHost* m_host;
    std::unique_ptr<Ui_MainWindow> m_ui;
    InstanceActions* m_instanceActions = nullptr;
    DroppedUrlHandler* m_droppedUrls = nullptr;
    AccountsMenu* m_accountsMenu = nullptr;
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
    // The export menu's pack format entries with their untranslated texts.
    QList<std::pair<QAction*, const char*>> m_packExportEntries;
    KonamiCode* m_konamiDetector = nullptr;
    NewsBar* m_newsBar = nullptr;
    SettingPtr m_instanceToolBarVisibility;
    // Owned by the instance list, which may drop it at any reload.
    QPointer<BaseInstance> m_selectedInstance;
    QString m_selectedIconKey;
    QuillmerePack* m_pack = nullptr;
    QString m_microsoftSignInMessage;
    QuillmereHome* m_home = nullptr;
    QStackedWidget* m_stack = nullptr;
    QuillmereWorkspace* m_workspace = nullptr;
    QuillmereWorkspace* m_settingsWorkspace = nullptr;
    QuillmereNewsPage* m_newsPage = nullptr;
    QuillmereResidents* m_residents = nullptr;
    QuillmereWebProfile* m_webProfile = nullptr;
    // The community instance's pages: all hosted, any hosted, the makers still to run and their instance.
    bool m_pagesAppended = false;
    bool m_pagesHosted = false;
    QList<std::function<BasePage*()>> m_pendingPages;
    QPointer<BaseInstance> m_pagesInstance;
    // Hosted pages keep their instance until it changes or its folder goes.
    InstanceHold m_hostedInstance;
    QList<BasePage*> m_hostedPages;
    bool m_pageTurnQueued = false;
    // Play's check of the pack files is running on the pool.
    bool m_quillmerePlayChecking = false;
};
