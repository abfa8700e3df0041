/*
 * Assembles the launcher's classic window around one current instance and routes its actions to
 * the host, the instance list and InstanceActions. The constructor creates the form first, then
 * the helpers, bars, view and status widgets, since later steps use what earlier ones made. A new
 * current row in the view runs instanceChanged, which refreshes the selected instance, the copy
 * held by InstanceActions, the enabled actions and the stored "SelectedInstance" id; selectionBad
 * is the way back to no selection. The window's layout is written to the settings on close and
 * whenever global settings are applied.
 */
#include "MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "accounts/AccountList.h"
#include "base/BuildConfig.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereOrigin.h"
#include "community/session/QuillmereSession.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceList.h"
#include "instances/InstanceProxyModel.h"
#include "modplatform/PlatformRegistry.h"
#include "settings/SettingsObject.h"
#include "tasks/Retirement.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ListViewDelegate.h"
#include "ui/instance/InstanceLaunchMenu.h"
#include "ui/instanceview/InstanceView.h"
#include "ui/mainwindow/AccountsMenu.h"
#include "ui/mainwindow/DroppedUrlHandler.h"
#include "ui/mainwindow/FolderAndLinkActions.h"
#include "ui/mainwindow/HiddenMenuBarKeys.h"
#include "ui/mainwindow/InstanceActions.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/mainwindow/NewsBar.h"
#include "ui/mainwindow/UndoTrashNotice.h"
#include "ui/themes/ThemeManager.h"
#include "ui/util/KonamiCode.h"
#include "ui/widgets/LabeledToolButton.h"
#include "ui/widgets/WideBar.h"
#include "ui_MainWindow.h"
#include "updater/ExternalUpdater.h"
#include "util/Time.h"

namespace {
// The rainbow of the hidden colour mode, after the gradient's direction.
const QString konamiStops =
    " stop:0 rgba(125, 0, 0, 255), stop:0.166 rgba(125, 125, 0, 255), stop:0.333 rgba(0, 125, 0, 255), stop:0.5 "
    "rgba(0, 125, 125, 255), stop:0.666 rgba(0, 0, 125, 255), stop:0.833 rgba(125, 0, 125, 255), stop:1 rgba(125, 0, "
    "0, 255));";
// The three gradients join konamiStops at start-up, so it must stay defined above them: objects at
// namespace scope in one file are initialised in order of definition. It also brings the closing
// "));", which is why each line here ends in an open call. With x running from 0 to 1 and y fixed,
// the colours go from left to right.
const QString konamiHorizontal = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0," + konamiStops;
// Here y alone runs from 0 to 1, so the colours go from top to bottom, along a bar that stands at
// the side.
const QString konamiVertical = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1," + konamiStops;
const QString konamiDiagonal = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:1," + konamiStops;
}  // namespace

MainWindow::MainWindow(MainWindowHost* host, QWidget* parent)
    : QMainWindow(parent), m_host(host), m_ui(std::make_unique<Ui_MainWindow>())
{
    // First of all, as the bars, menus and actions used below do not exist until the form is set
    // up.
    m_ui->setupUi(this);
    setWindowIcon(m_host->logo());
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setAccessibleName(BuildConfig.displayName);

    // Made before connectActions and the bar builders, which connect signals to this object; the
    // handler for dropped links is given the same one.
    m_instanceActions = new InstanceActions(m_host, this, m_ui->actionUndoTrashInstance);
    m_droppedUrls = new DroppedUrlHandler(m_host, this, m_instanceActions);
    connectActions();
    buildInstanceToolBar();
    buildMainToolBar();

    buildExportMenu();

    m_ui->actionViewJavaFolder->setEnabled(BuildConfig.javaDownloadsEnabled);

    // Nothing is selected yet.
    m_ui->instanceToolBar->setEnabled(false);
    setInstanceActionsEnabled(false);
    m_ui->actionLaunchInstance->setEnabled(false);
    m_ui->actionKillInstance->setEnabled(false);

    // An unset variable reads as an empty byte array, so the extra close button appears for
    // exactly this value and nowhere else.
    if (qgetenv("XDG_CURRENT_DESKTOP") == "gamescope")
        m_ui->mainToolBar->addAction(m_ui->actionCloseWindow);

    m_ui->viewMenu->addAction(m_ui->instanceToolBar->toggleViewAction());
    m_ui->viewMenu->addAction(m_ui->newsToolBar->toggleViewAction());
    updateMainToolBar();
    setUnifiedTitleAndToolBarOnMac(true);

    m_ui->actionAddInstance->setShortcut(QKeySequence::New);
    // Not every platform names a Preferences key; the common one stands in.
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    m_ui->actionSettings->setShortcuts(preferences.isEmpty() ? QList<QKeySequence>{QKeySequence(tr("Ctrl+,"))}
                                                             : preferences);
    m_ui->actionUndoTrashInstance->setShortcut(QKeySequence::Undo);
    // The first sequence is the primary one, which menus display; the second works as well. The
    // view's event filter handles Delete too, and both ways end in deleteInstance.
    m_ui->actionDeleteInstance->setShortcuts({QKeySequence(tr("Backspace")), QKeySequence::Delete});
    m_ui->actionCloseWindow->setShortcut(QKeySequence::Close);
    auto* quitShortcut = new QShortcut(QKeySequence::Quit, this);
    quitShortcut->setContext(Qt::WindowShortcut);
    // Quitting goes through the close guard: a running pack job or a page that will not save keeps the window.
    connect(quitShortcut, &QShortcut::activated, this, [this] {
        // close() runs closeEvent and returns false when the event was ignored, so a refused close
        // also cancels the quit.
        if (close())
            QCoreApplication::quit();
    });

    m_konamiDetector = new KonamiCode(this);
    connect(m_konamiDetector, &KonamiCode::triggered, this, &MainWindow::konamiTriggered);

    buildInstanceView();

    SettingsObject* settings = m_host->settings();
    // Set before the connection below, so loading the stored value does not run onCatToggled and
    // write it straight back. That is also why the view is given the value by hand afterwards.
    m_ui->actionCAT->setChecked(settings->get("TheCat").toBool());
    connect(m_ui->actionCAT, &QAction::toggled, this, &MainWindow::onCatToggled);
    connect(m_host, &MainWindowHost::currentCatChanged, this, &MainWindow::onCatChanged);
    m_instanceView->setPaintCat(settings->get("TheCat").toBool());
    m_instanceView->viewport()->update();

    m_ui->actionToggleStatusBar->setChecked(settings->get("StatusBarVisible").toBool());
    connect(m_ui->actionToggleStatusBar, &QAction::toggled, this, &MainWindow::setStatusBarVisibility);
    // The check mark was set before its signal was connected, so the bar has not followed it yet;
    // this call applies the state. It also writes the value it just read, which changes nothing.
    // The tool bar lock below works the same way.
    setStatusBarVisibility(m_ui->actionToggleStatusBar->isChecked());
    m_ui->actionLockToolbars->setChecked(settings->get("ToolbarsLocked").toBool());
    connect(m_ui->actionLockToolbars, &QAction::toggled, this, &MainWindow::lockToolbars);
    lockToolbars(m_ui->actionLockToolbars->isChecked());

    connect(m_instanceView, &QAbstractItemView::activated, this, &MainWindow::instanceActivated);
    // A view gets a new selection model when its model is set, so this connection has to come
    // after buildInstanceView; made earlier, it would listen to a model the view no longer uses.
    connect(m_instanceView->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::instanceChanged);
    connect(m_host->icons(), &IconList::iconUpdated, this, &MainWindow::iconUpdated);
    InstanceList* instances = m_host->instances();
    connect(instances, &InstanceList::instanceSelectRequest, this, &MainWindow::instanceSelectRequest);
    connect(m_host, &MainWindowHost::globalSettingsApplied, this, &MainWindow::globalSettingsClosed);

    m_statusInstanceLabel = new QLabel(tr("No instance selected"), this);
    m_statusPlayTimeLabel = new QLabel(tr("Total playtime: 0s"), this);
    m_undoTrashNotice = new UndoTrashNotice(this);
    connect(m_undoTrashNotice, &UndoTrashNotice::undoRequested, m_instanceActions, &InstanceActions::undoTrash);
    connect(m_instanceActions, &InstanceActions::trashed, this, [this](const QString& name) {
        // The shortcut is read at each deletion, so the notice names the one the action has at
        // that moment.
        m_undoTrashNotice->showFor(name, m_ui->actionUndoTrashInstance->shortcut());
    });
    connect(m_instanceActions, &InstanceActions::trashUndone, m_undoTrashNotice, &QWidget::hide);
    // Temporary status messages do not cover permanent widgets. The stretch of 1 gives this label
    // the spare width, which pushes the notice and the play time to the far end.
    statusBar()->addPermanentWidget(m_statusInstanceLabel, 1);
    statusBar()->addPermanentWidget(m_undoTrashNotice, 0);
    statusBar()->addPermanentWidget(m_statusPlayTimeLabel, 0);

    updateStatusCenter();

    buildAccountsMenu();
    m_newsBar = new NewsBar(m_host, m_ui->newsToolBar, m_ui->actionMoreNews, this);
    buildUpdateAction();
    buildCommunity();

    setMinimumSize(1000, 680);
    resize(1120, 760);

    m_menuBarKeys = new HiddenMenuBarKeys(menuBar(), this);
    // Selecting a row runs instanceChanged at once, and that writes to the status labels, the tool
    // bar buttons and the launch menu, so this must stay below their creation. If the list has no
    // valid row for the id, nothing is selected.
    setSelectedInstanceById(settings->get("SelectedInstance").toString());
    // Rows that come after the first paint bring the last selected instance back, unless another one was chosen,
    // and their play time.
    if (!instances->isLoaded()) {
        // The connection ends after its first signal, so a later reload of the list cannot move
        // the selection through it.
        connect(
            instances, &InstanceList::loaded, this,
            [this] {
                // Without this test, a choice made while the list was still loading would be
                // replaced by the stored one.
                if (!m_selectedInstance)
                    setSelectedInstanceById(setting("SelectedInstance"));
                updateStatusCenter();
            },
            Qt::SingleShotConnection);
    }
    m_instanceView->setFocus(Qt::OtherFocusReason);
    // Must come after the accounts menu, the menu bar keys, the labels and the buttons were made,
    // because it uses them without checking for null.
    retranslateUi();
    // The menu bar is hidden by default, and a hidden bar's menus give their actions no keys.
    for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!action->shortcuts().isEmpty())
            addAction(action);
    // Tool bars make their buttons unreachable by Tab; the keyboard should reach every command.
    for (QToolBar* bar : {m_ui->mainToolBar, static_cast<QToolBar*>(m_ui->instanceToolBar)})
        for (QAction* action : bar->actions())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                button->setFocusPolicy(Qt::TabFocus);
}

// This body runs before the base class deletes the window's remaining children, so the stack goes
// ahead of them. A deleted widget leaves its parent's list of children, so it is not deleted a
// second time.
MainWindow::~MainWindow()
{
    // The community pages' web pages must go before the web profile they were made with.
    delete m_stack;
}

// Creates the session and the pack and hands the session to the community view. Without a network
// manager it returns before any of that, so code elsewhere must test m_pack and the workspaces
// before using them, as closeEvent does.
void MainWindow::buildCommunity()
{
    QNetworkAccessManager* network = m_host->network();
    if (!network)
        return;
    SettingsObject* settings = m_host->settings();
    InstanceList* instances = m_host->instances();
    // Read once and given to both the session and the pack, so the two work with the same site for
    // as long as the window lives.
    const QUrl origin = Quillmere::siteOrigin(settings);
    // Reached only through its connections; the window's children end with it.
    auto* session = new QuillmereSession({network, origin, m_host->tokenVault()}, this);
    // Goes by the prefix, so both "fr" and a regional code such as "fr_CA" count as French.
    session->setFrench(settings->get("Language").toString().startsWith("fr"));
    connect(session, &QuillmereSession::browserRequested, this, [this](const QUrl& url) { m_host->openUrl(url); });
    // Restoring waits for the event loop, by which time the constructor has finished and the view
    // is connected. The folder is read now and copied into the callback. With the session as
    // context, the timer does nothing if the session is gone by then.
    QTimer::singleShot(0, session, [session, folder = m_host->dataFolder()] { session->restore(folder); });
    // The pack is not updated while a game runs.
    MainWindowHost* host = m_host;
    // The permission is passed as a function, not as a value, so each call gets the host's current
    // answer and not the one from start-up.
    m_pack = new QuillmerePack({settings, network, instances, origin, [host] { return host->updatesAreAllowed(); },
                                host->communityImport(), host->communityInstallerDigests()},
                               this);
    buildCommunityView(session);
}

// Commands on the selected instance go straight to InstanceActions, which has its own pointer to
// it. Those that need the view or the window's state, such as rename and launch, stay here, and
// the rest go to the host. The view does not exist yet at this point, so it may be used inside the
// callbacks but not while connecting.
void MainWindow::connectActions()
{
    Ui_MainWindow& form = *m_ui;
    InstanceActions* commands = m_instanceActions;
    connect(form.actionAddInstance, &QAction::triggered, commands, &InstanceActions::addInstance);
    connect(form.actionCopyInstance, &QAction::triggered, commands, &InstanceActions::copyInstance);
    connect(form.actionDeleteInstance, &QAction::triggered, commands, &InstanceActions::deleteInstance);
    connect(form.actionUndoTrashInstance, &QAction::triggered, commands, &InstanceActions::undoTrash);
    connect(form.actionChangeInstIcon, &QAction::triggered, commands, &InstanceActions::changeIcon);
    connect(form.actionChangeInstGroup, &QAction::triggered, commands, &InstanceActions::changeGroup);
    connect(form.actionExportInstanceZip, &QAction::triggered, commands, &InstanceActions::exportZip);
    connect(form.actionCreateInstanceShortcut, &QAction::triggered, commands, &InstanceActions::createShortcut);
    connect(form.actionEditInstance, &QAction::triggered, commands, &InstanceActions::edit);
    connect(form.actionViewSelectedInstFolder, &QAction::triggered, commands, &InstanceActions::openFolder);
    connect(commands, &InstanceActions::selectionDropped, this, [this] {
        // The row goes once the list has seen its folder go: no neighbour may become current then.
        m_instanceView->selectionModel()->clear();
        // Clearing a valid current row already leads here through instanceChanged. This call
        // covers the case where no row was current, when clear() reports no change of the current
        // row.
        selectionBad();
    });
    // An id requested by InstanceActions takes the same path as a stored one: the row becomes
    // current in the view, and everything else follows from that change.
    connect(commands, &InstanceActions::selectRequested, this, &MainWindow::setSelectedInstanceById);
    connect(commands, &InstanceActions::iconChosen, this, &MainWindow::updateInstanceToolIcon);

    connect(form.actionRenameInstance, &QAction::triggered, this, &MainWindow::startRename);
    connect(form.actionLaunchInstance, &QAction::triggered, this, &MainWindow::launchSelected);
    connect(form.actionKillInstance, &QAction::triggered, this, &MainWindow::killSelected);
    connect(form.actionSettings, &QAction::triggered, this,
            [this] { m_host->showGlobalSettings(this, "global-settings"); });
    connect(form.actionManageAccounts, &QAction::triggered, this,
            [this] { m_host->showGlobalSettings(this, "accounts"); });
    connect(form.actionAbout, &QAction::triggered, this, &MainWindow::showAbout);
    connect(form.actionClearMetadata, &QAction::triggered, this, &MainWindow::clearMetadata);
    connect(form.actionViewLog, &QAction::triggered, m_host, &MainWindowHost::showLogWindow);
    connect(form.actionCloseWindow, &QAction::triggered, m_host, &MainWindowHost::closeCurrentWindow);
    FolderAndLinkActions::connect(form, m_host, this);
}

void MainWindow::buildInstanceToolBar()
{
    WideBar* bar = m_ui->instanceToolBar;
    // The bar only lives at the sides; Qt turns it when it is dragged elsewhere.
    connect(bar, &QToolBar::orientationChanged, bar, [bar] { bar->setOrientation(Qt::Vertical); });

    m_changeIconButton = new LabeledToolButton(this);
    m_changeIconButton->setObjectName("changeIconButton");
    // Stands until updateInstanceToolIcon puts the icon of the selected instance, or the default
    // one, in its place.
    m_changeIconButton->setIcon(QIcon::fromTheme("news"));
    m_changeIconButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_changeIconButton, &QToolButton::clicked, m_instanceActions, &InstanceActions::changeIcon);
    bar->insertWidgetBefore(m_ui->actionLaunchInstance, m_changeIconButton);

    m_renameButton = new LabeledToolButton(this);
    m_renameButton->setObjectName("renameButton");
    m_renameButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_renameButton, &QToolButton::clicked, this, &MainWindow::startRename);
    // Each insertion goes directly before Launch, so the order of the calls is the order on the
    // bar: icon, name, separator, Launch.
    bar->insertWidgetBefore(m_ui->actionLaunchInstance, m_renameButton);
    bar->insertSeparator(m_ui->actionLaunchInstance);

    // The key contains the bar's object name: a bar called "instanceToolBar" is stored under
    // "WideBarVisibility_instanceToolBar". Renaming the bar in the form would therefore lose the
    // stored state.
    const QString key = QString("WideBarVisibility_%1").arg(bar->objectName());
    // Registered with an invalid default, so a first start decodes to an empty byte array. The
    // setting object is kept because closeEvent writes the new state through it.
    m_instanceToolBarVisibility = m_host->settings()->getOrRegisterSetting(key, QVariant());
    // The state is raw bytes while the setting holds text, hence the Base64; closeEvent encodes it
    // the same way, and the two must stay a pair.
    bar->setVisibilityState(QByteArray::fromBase64(m_instanceToolBarVisibility->get().toString().toUtf8()));
    bar->addContextMenuAction(m_ui->newsToolBar->toggleViewAction());
    bar->addContextMenuAction(bar->toggleViewAction());
    bar->addContextMenuAction(m_ui->actionToggleStatusBar);
    bar->addContextMenuAction(m_ui->actionLockToolbars);
}

void MainWindow::buildExportMenu()
{
    auto* exportMenu = new QMenu(this);
    exportMenu->addAction(m_ui->actionExportInstanceZip);
    // Then each offered platform with a pack format, in the platforms' order.
    if (const ModPlatform::PlatformRegistry* platforms = m_host->platforms()) {
        for (const ModPlatform::PlatformRegistry::Entry& platform : platforms->all()) {
            const std::optional<ModPlatform::PackExportFormat> format = platform->packExportFormat();
            // A platform can lack a pack format, or have one without a menu text; neither gets an
            // entry.
            if (!format || !format->menuEntry)
                continue;
            QAction* action = exportMenu->addAction(QIcon::fromTheme(platform->iconName()), tr(format->menuEntry));
            // The callback keeps just this identifier, and exportPack finds the platform from it
            // when the entry is chosen.
            const ModPlatform::ResourceProvider provider = platform->provider();
            connect(action, &QAction::triggered, m_instanceActions,
                    [commands = m_instanceActions, provider] { commands->exportPack(provider); });
            // The untranslated text is kept beside its action, since retranslateUi must look it up
            // again for a new language and could not do so from a text that is already translated.
            m_packExportEntries.append({action, format->menuEntry});
        }
    }
    // An action does not own its menu; this one belongs to the window, as its parent.
    m_ui->actionExportInstance->setMenu(exportMenu);
}

void MainWindow::buildMainToolBar()
{
    // The tool bar makes a button for a plain action by itself, and widgetForAction returns it.
    // The cast gives null if there is no such button, and then the menu is left out. InstantPopup
    // makes a click open the menu in place of triggering the action.
    if (auto* folders = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionFoldersButton))) {
        m_ui->actionFoldersButton->setMenu(m_ui->foldersMenu);
        folders->setPopupMode(QToolButton::InstantPopup);
    }
    // Stays null when the action has no tool button on the bar, so retranslateUi tests it as well.
    m_helpButton = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionHelpButton));
    if (m_helpButton) {
        auto* helpMenu = new QMenu(this);
        // The new menu shares the action objects of the Help menu and does not copy them. Removing
        // the update check below takes it out of this menu alone, and a text changed on one of the
        // shared actions shows in both.
        helpMenu->addActions(m_ui->helpMenu->actions());
        helpMenu->removeAction(m_ui->actionCheckUpdate);
        m_ui->actionHelpButton->setMenu(helpMenu);
        m_helpButton->setPopupMode(QToolButton::InstantPopup);
    }
}

void MainWindow::buildInstanceView()
{
    m_instanceView = new InstanceView(m_ui->centralWidget);
    m_instanceView->setObjectName("instanceView");
    m_instanceView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tileDelegate = new ListViewDelegate(this);
    m_instanceView->setItemDelegate(m_tileDelegate);
    m_instanceView->setFrameShape(QFrame::NoFrame);
    m_instanceView->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Queued: moving the folder reloads the list, which must not happen while the editor is still closing.
    connect(m_tileDelegate, &ListViewDelegate::textChanged, m_instanceActions, &InstanceActions::renameInstance,
            Qt::QueuedConnection);
    // Lets eventFilter see the view's Show event, on which it sorts, and its key presses before
    // the view handles them.
    m_instanceView->installEventFilter(this);
    m_instanceView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_instanceView, &QWidget::customContextMenuRequested, this, &MainWindow::showInstanceContextMenu);
    // Queued: handling a drop may open dialogs, which must not run inside the drop itself.
    connect(m_instanceView, &InstanceView::droppedURLs, this, &MainWindow::processURLs, Qt::QueuedConnection);

    InstanceList* instances = m_host->instances();
    m_instanceProxy = new InstanceProxyModel(m_host->settings(), m_host->icons(), this);
    m_instanceProxy->setSourceModel(instances);
    // Taken from the proxy and not from the list, because instanceDataChanged compares the indexes
    // with the view's current one, and indexes of different models never match.
    connect(m_instanceProxy, &QAbstractItemModel::dataChanged, this, &MainWindow::instanceDataChanged);
    m_instanceView->setModel(m_instanceProxy);
    m_instanceView->setCollapseQuery([instances](const QString& group) { return instances->isGroupCollapsed(group); });
    connect(m_instanceView, &InstanceView::groupStateChanged, instances, &InstanceList::on_GroupStateChanged);
    connect(m_instanceView, &InstanceView::instanceDroppedOnGroup, instances, &InstanceList::setInstanceGroup);
    m_instanceView->setCatSource(
        [host = m_host] {
            // The theme manager is asked on each call, so a changed picture is picked up and the
            // manager may still be null. The fallback is itself a function that returns an empty
            // name, because the caller expects something it can call.
            ThemeManager* themes = host->themeManager();
            return themes ? themes->catPicture() : [] { return QString(); };
        },
        m_host->settings());

    m_ui->horizontalLayout->addWidget(m_instanceView);
}

// Sorts before handing out the view, so a caller that picks a row by position finds the displayed
// order even if the view was never shown.
InstanceView* MainWindow::instanceView() const
{
    orderInstanceView();
    return m_instanceView;
}

// Behind the community view the classic view starts hidden, and sorting a long list would hold up the first
// screen: it is sorted when first shown or reached. Sorting again by the same column changes nothing.
void MainWindow::orderInstanceView() const
{
    m_instanceProxy->sort(0);
}

// For settings read as text; a value of another type arrives converted to a string.
QString MainWindow::setting(const char* key) const
{
    return m_host->settings()->get(QString::fromLatin1(key)).toString();
}

// Re-translation and the window's chrome

void MainWindow::retranslateUi()
{
    m_statusInstanceLabel->setText(m_selectedInstance ? m_selectedInstance->getStatusbarDescription()
                                                      : tr("No instance selected"));
    // Puts the form's own texts back, including the "%1" marks that were filled in last time. The
    // tool tip copies and the replacements below must therefore follow it, or they would work on
    // the old language.
    m_ui->retranslateUi(this);
    for (const auto& [action, entry] : std::as_const(m_packExportEntries))
        action->setText(tr(entry));
    m_menuBarKeys->refresh();
    m_accountsMenu->retranslate();
    m_changeIconButton->setToolTip(m_ui->actionChangeInstIcon->toolTip());
    m_renameButton->setToolTip(m_ui->actionRenameInstance->toolTip());
    // The mark is tested first because arg() logs a warning when a text has no place for its
    // value.
    if (m_helpButton && m_helpButton->toolTip().contains("%1"))
        m_helpButton->setToolTip(m_helpButton->toolTip().arg(BuildConfig.displayName));
    // These actions are shared with the help button's menu, so one pass fills in the launcher's
    // name in both.
    for (QAction* action : m_ui->helpMenu->actions()) {
        if (action->text().contains("%1"))
            action->setText(action->text().arg(BuildConfig.displayName));
        if (action->toolTip().contains("%1"))
            action->setToolTip(action->toolTip().arg(BuildConfig.displayName));
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Qt sends this event when a translator is installed or removed, so the texts change
        // without a restart.
        retranslateUi();
        // The community layer holds its texts in both languages and shows the one of the setting.
        applyCommunityLanguage();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::updateMainToolBar()
{
    const bool menuBarInstead = m_host->settings()->get("MenuBarInsteadOfToolBar").toBool();
    menuBar()->setVisible(menuBarInstead);
    // A native menu bar lies outside the window and cannot stand in for the tool bar, so the tool
    // bar stays in either case. Otherwise exactly one of them shows: with the setting off the menu
    // bar hides and the tool bar appears, with it on the reverse.
    m_ui->mainToolBar->setVisible(menuBar()->isNativeMenuBar() || !menuBarInstead);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Shows or hides the menu bar for the moment. The setting is not written, so the next
    // updateMainToolBar goes back to what it says.
    if (event->key() == Qt::Key_Alt && !m_host->settings()->get("MenuBarInsteadOfToolBar").toBool()) {
        menuBar()->setVisible(!menuBar()->isVisible());
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

QMenu* MainWindow::createPopupMenu()
{
    // The base class lists the tool bars and returns null only for a window without tool bars and
    // docks, so the result can be used directly here. The main tool bar's entry is taken out
    // because updateMainToolBar decides on its visibility. The caller owns the menu.
    QMenu* menu = QMainWindow::createPopupMenu();
    menu->removeAction(m_ui->mainToolBar->toggleViewAction());
    menu->addAction(m_ui->actionToggleStatusBar);
    menu->addAction(m_ui->actionLockToolbars);
    return menu;
}

void MainWindow::lockToolbars(bool locked)
{
    m_ui->mainToolBar->setMovable(!locked);
    m_ui->instanceToolBar->setMovable(!locked);
    m_ui->newsToolBar->setMovable(!locked);
    // Written on every call, including the one in the constructor, so the stored value always
    // matches the bars.
    m_host->settings()->set("ToolbarsLocked", locked);
}

void MainWindow::setStatusBarVisibility(bool visible)
{
    statusBar()->setVisible(visible);
    m_host->settings()->set("StatusBarVisible", visible);
}

void MainWindow::updateStatusCenter()
{
    SettingsObject* settings = m_host->settings();
    m_statusPlayTimeLabel->setVisible(settings->get("ShowGlobalGameTime").toBool());
    const qint64 total = m_host->instances()->getTotalPlayTime();
    // A total of 0 leaves the label as it is, at first with the "0s" from the constructor.
    if (total > 0)
        m_statusPlayTimeLabel->setText(
            tr("Total playtime: %1")
                .arg(Time::prettifyDuration(total, settings->get("ShowGameTimeWithoutDays").toBool())));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed here: a Show goes on to the base class through the next test.
    if (watched == m_instanceView && event->type() == QEvent::Show)
        orderInstanceView();
    if (watched != m_instanceView || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    // The detector gets each key press before the switch, so keys that are consumed below count
    // towards its sequence as well.
    m_konamiDetector->input(event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_F5:
            m_host->instances()->rescan();
            return true;
        case Qt::Key_F2:
            // The key is consumed even with nothing selected, so the view does not act on it in
            // its own way.
            if (m_selectedInstance)
                m_instanceView->edit(m_instanceView->currentIndex());
            return true;
        case Qt::Key_Delete:
            // No test for a selection is needed, because the command does nothing without an
            // instance.
            m_instanceActions->deleteInstance();
            return true;
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

void MainWindow::globalSettingsClosed()
{
    // The steps up to updateStatusCenter apply settings that may just have changed: the list's
    // contents, the sort order, the choice of bars, the launch menu and the play time display.
    m_host->instances()->rescan();
    // A sorted view sorts again here; one never shown stays unsorted until it is.
    m_instanceProxy->invalidate();
    updateMainToolBar();
    updateLaunchButton();
    updateStatusCenter();
    // Stored now, so tool bar changes survive an abnormal exit.
    m_host->settings()->set("MainWindowState", QString::fromUtf8(saveState(0).toBase64()));
    update();
    // The steps above may have shown the classic bars again; the community view (its home or its settings)
    // keeps them hidden and stays on the page the player is on.
    if (communityViewShows())
        QTimer::singleShot(0, this, [this] {
            // Tested a second time, since the player may have left the community view between the
            // request and this later turn of the event loop.
            if (communityViewShows())
                hideClassicBars();
        });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing during an install or a synchronisation stops the job; the player closes again once it ended.
    if (m_pack && m_pack->isBusy()) {
        // The ignored event makes close() return false, so the quit shortcut does not end the
        // launcher either. Nothing has been stored at this point.
        m_pack->cancel();
        event->ignore();
        return;
    }
    // A page that will not save keeps the window open, showing why.
    if ((m_workspace && !m_workspace->saveAll()) || (m_settingsWorkspace && !m_settingsWorkspace->saveAll())) {
        // The first page that fails to save ends the test, so the settings pages are not asked
        // when the workspace has already refused.
        event->ignore();
        return;
    }
    SettingsObject* settings = m_host->settings();
    // Stored only after both refusals are past, and before isClosing, so whoever listens to that
    // signal finds the settings up to date.
    settings->set("MainWindowState", QString::fromUtf8(saveState(0).toBase64()));
    settings->set("MainWindowGeometry", QString::fromUtf8(saveGeometry().toBase64()));
    m_instanceToolBarVisibility->set(QString::fromUtf8(m_ui->instanceToolBar->getVisibilityState().toBase64()));
    event->accept();
    emit isClosing();
    Retirement::retire(this);
}

// Links handed to the launcher

void MainWindow::processURLs(const QList<QUrl>& urls)
{
    // The view's signal is connected as queued, so by the time this runs the drop has ended and
    // the handler may open dialogs.
    m_droppedUrls->process(urls);
}

// Selection

void MainWindow::instanceChanged(const QModelIndex& current, const QModelIndex&)
{
    // Runs for a new current row, and again for the same row when its data or running state
    // changes, so every step must stand being repeated.
    SettingsObject* settings = m_host->settings();
    if (!current.isValid()) {
        settings->set("SelectedInstance", QString());
        selectionBad();
        return;
    }
    // Without this, a repeated run for the same instance would add a second set of connections,
    // and each later signal would then refresh the window several times.
    if (m_selectedInstance)
        disconnect(m_selectedInstance, nullptr, this, nullptr);
    const QString id = current.data(InstanceList::InstanceIdRole).toString();
    // The row gives an id and the list turns it into the object. A row whose instance the list no
    // longer knows gives null and is treated like no selection.
    m_selectedInstance = m_host->instances()->getInstanceById(id);
    // Comes before the null test, so InstanceActions never keeps the previous instance once the
    // window has moved on.
    m_instanceActions->setInstance(m_selectedInstance);
    if (!m_selectedInstance) {
        settings->set("SelectedInstance", QString());
        selectionBad();
        return;
    }
    m_ui->instanceToolBar->setEnabled(true);
    setInstanceActionsEnabled(true);
    m_ui->actionLaunchInstance->setEnabled(m_selectedInstance->canLaunch());
    m_ui->actionKillInstance->setEnabled(m_selectedInstance->isRunning());
    // Must follow setInstanceActionsEnabled, which has just enabled export for whatever is
    // selected; the instance's own answer has the last word.
    m_ui->actionExportInstance->setEnabled(m_selectedInstance->canExport());
    m_renameButton->setText(m_selectedInstance->name());
    m_statusInstanceLabel->setText(m_selectedInstance->getStatusbarDescription());
    updateStatusCenter();
    updateInstanceToolIcon(m_selectedInstance->iconKey());
    updateLaunchButton();
    settings->set("SelectedInstance", m_selectedInstance->id());
    // A change of the running state leads back into this method, which drops these connections and
    // makes them anew while the signal is still being delivered. Qt does not call a connection
    // made during a delivery in that same delivery, so this does not loop.
    connect(m_selectedInstance, &BaseInstance::runningStatusChanged, this, &MainWindow::refreshCurrentInstance);
    connect(m_selectedInstance, &BaseInstance::profilerChanged, this, &MainWindow::refreshCurrentInstance);
}

void MainWindow::refreshCurrentInstance()
{
    // The second argument is the previous row, which instanceChanged does not use, so an empty
    // index will do.
    instanceChanged(m_instanceView->currentIndex(), QModelIndex());
}

void MainWindow::instanceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const QItemSelection changed(topLeft, bottomRight);
    // The changed range may span many rows, and only the current one matters here: with rows 2 to
    // 5 changed, current row 3 causes a refresh and current row 7 does not.
    if (changed.contains(m_instanceView->selectionModel()->currentIndex()))
        instanceChanged(m_instanceView->selectionModel()->currentIndex(), QModelIndex());
}

// Brings the window to its state without a selection and tries the stored id as the last step. If
// that finds a row, instanceChanged runs inside this call, so a reset placed after it would undo
// the new selection.
void MainWindow::selectionBad()
{
    if (m_selectedInstance)
        disconnect(m_selectedInstance, nullptr, this, nullptr);
    m_selectedInstance = nullptr;
    m_instanceActions->setInstance(nullptr);
    m_statusInstanceLabel->setText(tr("No instance selected"));
    statusBar()->clearMessage();
    m_ui->instanceToolBar->setEnabled(false);
    setInstanceActionsEnabled(false);
    // The File menu lists them too; with nothing selected there is nothing to launch or kill.
    m_ui->actionLaunchInstance->setEnabled(false);
    m_ui->actionKillInstance->setEnabled(false);
    updateLaunchButton();
    m_renameButton->setText(tr("Rename Instance"));
    updateInstanceToolIcon("grass");
    // Return to the remembered instance, when there still is one.
    setSelectedInstanceById(setting("SelectedInstance"));
}

void MainWindow::setSelectedInstanceById(const QString& id)
{
    // Stops for a null id only; any other id goes to the list and ends at the next test if it has
    // no valid row.
    if (id.isNull())
        return;
    const QModelIndex index = m_host->instances()->getInstanceIndexById(id);
    if (!index.isValid())
        return;
    // The list and the view number their rows differently, because the proxy sorts, so the index
    // has to be translated before the view can use it.
    const QModelIndex proxyIndex = m_instanceProxy->mapFromSource(index);
    // Makes the row both current and the only selected one. The selection model reports a change
    // just when the current row differs, so choosing the same instance again does not run
    // instanceChanged.
    m_instanceView->selectionModel()->setCurrentIndex(proxyIndex, QItemSelectionModel::ClearAndSelect);
    updateStatusCenter();
}

void MainWindow::instanceSelectRequest(const QString& id)
{
    setSelectedInstanceById(id);
}

// Covers the actions that need nothing more than a selection. Launch and Kill are set apart, as
// they also depend on whether the instance can launch or is running, and rename and icon stay
// enabled because their commands do nothing without an instance.
void MainWindow::setInstanceActionsEnabled(bool enabled)
{
    for (QAction* action : {m_ui->actionEditInstance, m_ui->actionChangeInstGroup, m_ui->actionViewSelectedInstFolder,
                            m_ui->actionExportInstance, m_ui->actionDeleteInstance, m_ui->actionCopyInstance,
                            m_ui->actionCreateInstanceShortcut})
        action->setEnabled(enabled);
}

void MainWindow::updateLaunchButton()
{
    // The menu made on the first call stays attached to the action and is filled again on later
    // calls, so changing the selection does not pile up menus.
    auto* menu = qobject_cast<QMenu*>(m_ui->actionLaunchInstance->menu());
    if (!menu)
        menu = new QMenu(this);
    // The instance is null when nothing is selected, and fill() has to cope with that. A chosen
    // entry comes back through activateInstance, so a refused launch is reported in the same way
    // as one from the button.
    InstanceLaunchMenu::fill(menu, m_selectedInstance, m_host->profilers(),
                             [this](BaseInstance* instance, LaunchMode mode) { activateInstance(instance, mode); });
    m_ui->actionLaunchInstance->setMenu(menu);
}

void MainWindow::updateInstanceToolIcon(const QString& iconKey)
{
    // Remembered so that iconUpdated can tell whether a changed icon is the one on display;
    // updates of other icons are ignored there.
    m_selectedIconKey = iconKey;
    const QIcon icon = m_host->icons()->getIcon(iconKey);
    m_ui->actionChangeInstIcon->setIcon(icon);
    m_changeIconButton->setIcon(icon);
}

void MainWindow::iconUpdated(const QString& key)
{
    if (key == m_selectedIconKey)
        updateInstanceToolIcon(key);
}

// Launching

void MainWindow::instanceActivated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Takes the activated row's own instance and not the selected one, and does nothing when the
    // list no longer has it.
    if (BaseInstance* instance =
            m_host->instances()->getInstanceById(index.data(InstanceList::InstanceIdRole).toString()))
        activateInstance(instance);
}

void MainWindow::activateInstance(BaseInstance* instance, LaunchMode mode)
{
    // False means the host refused, and lastLaunchRefusal gives the reason; it is read right away,
    // before another launch could change it.
    if (m_host->launch(instance, mode))
        return;
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Launch failed"),
        tr("The instance \"%1\" could not be launched: %2").arg(instance->name(), m_host->lastLaunchRefusal()),
        QMessageBox::Warning, QMessageBox::Ok);
    // The box is shown without waiting for an answer, so this method returns while it is still
    // open and the box must delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void MainWindow::launchSelected()
{
    // Tested again here, because the action's enabled state is only as recent as the last refresh;
    // killSelected tests for the opposite.
    if (m_selectedInstance && !m_selectedInstance->isRunning())
        activateInstance(m_selectedInstance);
}

void MainWindow::killSelected()
{
    if (m_selectedInstance && m_selectedInstance->isRunning())
        m_host->kill(m_selectedInstance);
}

void MainWindow::showInstanceContextMenu(const QPoint& position)
{
    QList<QAction*> actions;
    // Both branches below put this in the list, so the loop at the end deletes it in either case.
    // An action created here must have the window as parent and no object name, or that loop will
    // leave it behind.
    auto* separator = new QAction(this);
    separator->setSeparator(true);

    if (m_instanceView->indexAt(position).isValid() && m_selectedInstance) {
        // A copy of the list, so taking entries out does not change the File menu itself, though
        // the actions in it are the same objects.
        actions = m_ui->fileMenu->actions();
        // Without "Add Instance" at the front and the window-wide settings and close at the end.
        actions.removeFirst();
        // These removals go by position, so the first entry and the last two of the form's File
        // menu must keep their places.
        actions.removeLast();
        actions.removeLast();
        // Prepending builds the top of the menu from the bottom up: the result reads name,
        // separator, rename, icon, and then the rest of the File menu.
        actions.prepend(m_ui->actionChangeInstIcon);
        actions.prepend(m_ui->actionRenameInstance);
        actions.prepend(separator);
        auto* header = new QAction(m_selectedInstance->name(), this);
        header->setEnabled(false);
        actions.prepend(header);
    } else {
        // The ungrouped instances have no name to create into, rename or delete.
        const QString group = m_instanceView->groupNameAt(position);
        auto* header = new QAction(group.isEmpty() ? BuildConfig.displayName : group, this);
        header->setEnabled(false);
        auto* create = new QAction(tr("&Create instance"), this);
        create->setToolTip(m_ui->actionAddInstance->toolTip());
        // addInstance reads the group from the action that sent the signal, so the name has to sit
        // on this very action.
        if (!group.isEmpty())
            create->setData(QVariantMap{{"group", group}});
        connect(create, &QAction::triggered, m_instanceActions, &InstanceActions::addInstance);
        actions = {header, separator, create};
        if (!group.isEmpty()) {
            auto* deleteAction = new QAction(tr("&Delete group"), this);
            connect(deleteAction, &QAction::triggered, m_instanceActions,
                    [this, group] { m_instanceActions->deleteGroup(group); });
            auto* renameAction = new QAction(tr("&Rename group"), this);
            connect(renameAction, &QAction::triggered, m_instanceActions,
                    [this, group] { m_instanceActions->renameGroup(group); });
            actions << deleteAction << renameAction;
        }
    }

    QMenu menu;
    menu.addActions(actions);
    // Waits in an event loop of its own until the menu closes. A menu does not own actions added
    // this way, so they are deleted below, with deleteLater so that an action still delivering its
    // signal is not destroyed under it.
    menu.exec(m_instanceView->mapToGlobal(position));
    // The per-opening actions go with the menu; the form's actions stay.
    for (QAction* action : std::as_const(actions))
        if (action->parent() == this && action->objectName().isEmpty())
            action->deleteLater();
}

// The in-place rename of the selected tile

void MainWindow::startRename()
{
    if (m_selectedInstance)
        m_instanceView->edit(m_instanceView->currentIndex());
}

// About and the download cache

void MainWindow::showAbout()
{
    AboutDialog dialog(BuildConfig, m_host->logo(), this);
    dialog.exec();
}

void MainWindow::clearMetadata()
{
    // Success passes silently; the box opens only when the host reports that the cache could not
    // be cleared.
    m_host->clearMetadataCache(this, [this](bool cleared) {
        if (cleared)
            return;
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Error"),
            tr("Metadata cache clear Failed!\nTo clear the metadata cache manually, press Folders -> View Launcher "
               "Root Folder, and after closing the launcher delete the folder named %1\n")
                .arg("\"meta\""),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

// Background cat and the hidden colour mode

void MainWindow::onCatToggled(bool visible)
{
    // The flag alone does not redraw anything, so the viewport is updated as well.
    m_instanceView->setPaintCat(visible);
    m_instanceView->viewport()->update();
    m_host->settings()->set("TheCat", visible);
}

void MainWindow::onCatChanged(int)
{
    // The number passed with the signal is not used. The setting still decides whether a picture
    // is painted, and the update below redraws the view even when that has not changed, since the
    // picture itself may have.
    m_instanceView->setPaintCat(m_host->settings()->get("TheCat").toBool());
    m_instanceView->viewport()->update();
}

void MainWindow::konamiTriggered()
{
    // The main tool bar's style sheet is the mode's only state.
    if (m_ui->mainToolBar->styleSheet() == konamiHorizontal) {
        // The same five widgets get a style sheet below; one added there must be added here too,
        // or it keeps its colours after the mode ends.
        for (QWidget* widget :
             {static_cast<QWidget*>(m_ui->mainToolBar), static_cast<QWidget*>(m_ui->instanceToolBar),
              m_ui->centralWidget, static_cast<QWidget*>(m_ui->newsToolBar), static_cast<QWidget*>(m_ui->statusBar)})
            widget->setStyleSheet(QString());
        qDebug() << "Super Secret Mode DEACTIVATED!";
        return;
    }
    // Must be exactly this string, because the test above compares with it; with another one,
    // entering the sequence again would switch the mode on once more and never off.
    m_ui->mainToolBar->setStyleSheet(konamiHorizontal);
    m_ui->instanceToolBar->setStyleSheet(konamiVertical);
    m_ui->centralWidget->setStyleSheet(konamiDiagonal);
    m_ui->newsToolBar->setStyleSheet(konamiHorizontal);
    m_ui->statusBar->setStyleSheet(konamiHorizontal);
    qDebug() << "Super Secret Mode ACTIVATED!";
}

// Updates

void MainWindow::buildUpdateAction()
{
    ExternalUpdater* updater = m_host->updater();
    // Without an updater the action is not offered at all.
    m_ui->actionCheckUpdate->setVisible(updater != nullptr);
    if (!updater)
        return;
    // Sets the state at start-up; the connections below keep it current when the updater or the
    // host reports a change.
    m_ui->actionCheckUpdate->setEnabled(m_host->updatesAreAllowed());
    connect(m_ui->actionCheckUpdate, &QAction::triggered, this, &MainWindow::checkForUpdates);
    connect(updater, &ExternalUpdater::canCheckForUpdatesChanged, this, &MainWindow::updatesAllowedChanged);
    connect(m_host, &MainWindowHost::updateAllowedChanged, this, &MainWindow::updatesAllowedChanged);
}

void MainWindow::updatesAllowedChanged(bool allowed)
{
    if (m_host->updater())
        m_ui->actionCheckUpdate->setEnabled(allowed);
}

void MainWindow::checkForUpdates()
{
    // The updater is tested for existence here, but the check itself is started through the host.
    if (m_host->updater())
        m_host->triggerUpdateCheck();
    else
        qWarning() << "Updater not set up. Cannot check for updates.";
}

// Accounts

void MainWindow::buildAccountsMenu()
{
    if (auto* button = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionAccountsButton)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Pushes the accounts button to the far end of the tool bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Goes directly before the accounts action, which must already be on the bar.
    m_ui->mainToolBar->insertWidget(m_ui->actionAccountsButton, spacer);

    m_accountsMenu = new AccountsMenu(m_host->accounts(),
                                      {m_ui->accountsMenu, m_ui->actionAccountsButton, m_ui->actionNoAccountsAdded,
                                       m_ui->actionNoDefaultAccount, m_ui->actionManageAccounts},
                                      this);
}

void MainWindow::checkInstancePathForProblems()
{
    m_instanceActions->checkInstancePathForProblems();
}
