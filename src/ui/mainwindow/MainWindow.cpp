#include "MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>
#include <algorithm>

#include "accounts/AccountList.h"
#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceCopyTask.h"
#include "instances/InstanceList.h"
#include "instances/InstanceProxyModel.h"
#include "instances/InstanceStaging.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/CopyInstanceDialog.h"
#include "ui/dialogs/CreateShortcutDialog.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/dialogs/ExportInstanceDialog.h"
#include "ui/dialogs/NewInstanceDialog.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/instances/IconPickerDialog.h"
#include "ui/instances/InstanceLaunchMenu.h"
#include "ui/instances/InstanceRenaming.h"
#include "ui/instanceview/InstanceView.h"
#include "ui/instanceview/ListViewDelegate.h"
#include "ui/mainwindow/MainWindowHost.h"
#include "ui/mainwindow/Ui_MainWindow.h"
#include "ui/themes/ThemeManager.h"
#include "ui/util/KonamiCode.h"
#include "ui/widgets/LabeledToolButton.h"
#include "ui/widgets/WideBar.h"
#include "util/Time.h"

namespace {
QString profileInUseFilter(const QString& name, bool inUse)
{
    return inUse ? QObject::tr("%1 (in use)").arg(name) : name;
}

// The rainbow of the hidden colour mode, after the gradient's direction.
const QString konamiStops =
    " stop:0 rgba(125, 0, 0, 255), stop:0.166 rgba(125, 125, 0, 255), stop:0.333 rgba(0, 125, 0, 255), stop:0.5 "
    "rgba(0, 125, 125, 255), stop:0.666 rgba(0, 0, 125, 255), stop:0.833 rgba(125, 0, 125, 255), stop:1 rgba(125, 0, "
    "0, 255));";
const QString konamiHorizontal = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0," + konamiStops;
const QString konamiVertical = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1," + konamiStops;
const QString konamiDiagonal = "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:1," + konamiStops;
}  // namespace

MainWindow::MainWindow(MainWindowHost* host, QWidget* parent)
    : QMainWindow(parent), m_host(host), m_ui(std::make_unique<Ui_MainWindow>())
{
    m_ui->setupUi(this);
    setWindowIcon(m_host->logo());
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setAccessibleName(BuildConfig.displayName);

    buildInstanceToolBar();
    buildMainToolBar();

    auto* exportMenu = new QMenu(this);
    exportMenu->addAction(m_ui->actionExportInstanceZip);
    m_ui->actionExportInstance->setMenu(exportMenu);

    m_ui->actionReportBug->setVisible(!BuildConfig.bugTrackerUrl.isEmpty());
    m_ui->actionMATRIX->setVisible(!BuildConfig.matrixUrl.isEmpty());
    m_ui->actionDISCORD->setVisible(!BuildConfig.discordUrl.isEmpty());
    m_ui->actionREDDIT->setVisible(!BuildConfig.redditUrl.isEmpty());
    m_ui->actionOpenWiki->setVisible(!BuildConfig.wikiUrl.isEmpty());
    m_ui->actionViewIconThemeFolder->setVisible(m_host->themeManager() != nullptr);
    m_ui->actionViewCatPackFolder->setVisible(m_host->themeManager() != nullptr);
    m_ui->actionViewJavaFolder->setEnabled(BuildConfig.javaDownloadsEnabled);

    // Nothing is selected yet.
    m_ui->instanceToolBar->setEnabled(false);
    setInstanceActionsEnabled(false);

    if (qgetenv("XDG_CURRENT_DESKTOP") == "gamescope")
        m_ui->mainToolBar->addAction(m_ui->actionCloseWindow);

    m_ui->viewMenu->addAction(m_ui->instanceToolBar->toggleViewAction());
    updateMainToolBar();
    setUnifiedTitleAndToolBarOnMac(true);

    m_ui->actionAddInstance->setShortcut(QKeySequence::New);
    m_ui->actionSettings->setShortcut(QKeySequence::Preferences);
    m_ui->actionUndoTrashInstance->setShortcut(QKeySequence::Undo);
    m_ui->actionDeleteInstance->setShortcuts({QKeySequence(tr("Backspace")), QKeySequence::Delete});
    m_ui->actionCloseWindow->setShortcut(QKeySequence::Close);
    connect(m_ui->actionCloseWindow, &QAction::triggered, m_host, &MainWindowHost::closeCurrentWindow);
    auto* quitShortcut = new QShortcut(QKeySequence::Quit, this);
    quitShortcut->setContext(Qt::WindowShortcut);
    connect(quitShortcut, &QShortcut::activated, qApp, &QCoreApplication::quit);
    // There is no launcher log window yet: the logs folder holds the current and previous logs.
    connect(m_ui->actionViewLog, &QAction::triggered, this, &MainWindow::viewLogs);

    m_konamiDetector = new KonamiCode(this);
    connect(m_konamiDetector, &KonamiCode::triggered, this, &MainWindow::konamiTriggered);

    buildInstanceView();

    SettingsObject* settings = m_host->settings();
    m_ui->actionCAT->setChecked(settings->get("TheCat").toBool());
    connect(m_ui->actionCAT, &QAction::toggled, this, &MainWindow::onCatToggled);
    connect(m_host, &MainWindowHost::currentCatChanged, this, &MainWindow::onCatChanged);
    m_instanceView->setPaintCat(settings->get("TheCat").toBool());
    m_instanceView->viewport()->update();

    m_ui->actionToggleStatusBar->setChecked(settings->get("StatusBarVisible").toBool());
    connect(m_ui->actionToggleStatusBar, &QAction::toggled, this, &MainWindow::setStatusBarVisibility);
    setStatusBarVisibility(m_ui->actionToggleStatusBar->isChecked());
    m_ui->actionLockToolbars->setChecked(settings->get("ToolbarsLocked").toBool());
    connect(m_ui->actionLockToolbars, &QAction::toggled, this, &MainWindow::lockToolbars);
    lockToolbars(m_ui->actionLockToolbars->isChecked());

    connect(m_instanceView, &QAbstractItemView::activated, this, &MainWindow::instanceActivated);
    connect(m_instanceView->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::instanceChanged);
    connect(m_host->icons(), &IconList::iconUpdated, this, &MainWindow::iconUpdated);
    InstanceList* instances = m_host->instances();
    connect(instances, &InstanceList::instanceSelectRequest, this, &MainWindow::instanceSelectRequest);
    connect(m_host, &MainWindowHost::globalSettingsApplied, this, &MainWindow::globalSettingsClosed);

    m_statusInstanceLabel = new QLabel(tr("No instance selected"), this);
    m_statusPlayTimeLabel = new QLabel(tr("Total playtime: 0s"), this);
    statusBar()->addPermanentWidget(m_statusInstanceLabel, 1);
    statusBar()->addPermanentWidget(m_statusPlayTimeLabel, 0);

    updateStatusCenter();

    buildAccountsMenu();

    connect(m_ui->actionUndoTrashInstance, &QAction::triggered, this, &MainWindow::undoTrashInstance);

    setMinimumSize(1000, 680);
    resize(1120, 760);

    setSelectedInstanceById(settings->get("SelectedInstance").toString());
    m_instanceView->setFocus(Qt::OtherFocusReason);
    retranslateUi();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildInstanceToolBar()
{
    WideBar* bar = m_ui->instanceToolBar;
    // The bar only lives at the sides; Qt turns it when it is dragged elsewhere.
    connect(bar, &QToolBar::orientationChanged, bar, [bar] { bar->setOrientation(Qt::Vertical); });

    m_changeIconButton = new LabeledToolButton(this);
    m_changeIconButton->setObjectName("changeIconButton");
    m_changeIconButton->setIcon(QIcon::fromTheme("news"));
    m_changeIconButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_changeIconButton, &QToolButton::clicked, this, &MainWindow::on_actionChangeInstIcon_triggered);
    bar->insertWidgetBefore(m_ui->actionLaunchInstance, m_changeIconButton);

    m_renameButton = new LabeledToolButton(this);
    m_renameButton->setObjectName("renameButton");
    m_renameButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_renameButton, &QToolButton::clicked, this, &MainWindow::on_actionRenameInstance_triggered);
    bar->insertWidgetBefore(m_ui->actionLaunchInstance, m_renameButton);
    bar->insertSeparator(m_ui->actionLaunchInstance);

    const QString key = QString("WideBarVisibility_%1").arg(bar->objectName());
    m_instanceToolBarVisibility = m_host->settings()->getOrRegisterSetting(key, QVariant());
    bar->setVisibilityState(QByteArray::fromBase64(m_instanceToolBarVisibility->get().toString().toUtf8()));
    bar->addContextMenuAction(bar->toggleViewAction());
    bar->addContextMenuAction(m_ui->actionToggleStatusBar);
    bar->addContextMenuAction(m_ui->actionLockToolbars);
}

void MainWindow::buildMainToolBar()
{
    if (auto* folders = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionFoldersButton))) {
        m_ui->actionFoldersButton->setMenu(m_ui->foldersMenu);
        folders->setPopupMode(QToolButton::InstantPopup);
    }
    m_helpButton = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionHelpButton));
    if (m_helpButton) {
        auto* helpMenu = new QMenu(this);
        helpMenu->addActions(m_ui->helpMenu->actions());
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
    connect(m_tileDelegate, &ListViewDelegate::textChanged, this, &MainWindow::renameInstance, Qt::QueuedConnection);
    m_instanceView->installEventFilter(this);
    m_instanceView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_instanceView, &QWidget::customContextMenuRequested, this, &MainWindow::showInstanceContextMenu);
    // Queued: handling a drop may open dialogs, which must not run inside the drop itself.
    connect(m_instanceView, &InstanceView::droppedURLs, this, &MainWindow::processURLs, Qt::QueuedConnection);

    InstanceList* instances = m_host->instances();
    m_instanceProxy = new InstanceProxyModel(m_host->settings(), m_host->icons(), this);
    m_instanceProxy->setSourceModel(instances);
    m_instanceProxy->sort(0);
    connect(m_instanceProxy, &QAbstractItemModel::dataChanged, this, &MainWindow::instanceDataChanged);
    m_instanceView->setModel(m_instanceProxy);
    m_instanceView->setCollapseQuery([instances](const QString& group) { return instances->isGroupCollapsed(group); });
    connect(m_instanceView, &InstanceView::groupStateChanged, instances, &InstanceList::on_GroupStateChanged);
    connect(m_instanceView, &InstanceView::instanceDroppedOnGroup, instances, &InstanceList::setInstanceGroup);
    m_instanceView->setCatSource(
        [host = m_host] {
            ThemeManager* themes = host->themeManager();
            return themes ? themes->getCatPack() : QString();
        },
        m_host->settings());

    m_ui->horizontalLayout->addWidget(m_instanceView);
}

QString MainWindow::setting(const char* key) const
{
    return m_host->settings()->get(QString::fromLatin1(key)).toString();
}

// Re-translation and the window's chrome

void MainWindow::retranslateUi()
{
    m_statusInstanceLabel->setText(m_selectedInstance ? m_selectedInstance->getStatusbarDescription()
                                                      : tr("No instance selected"));
    m_ui->retranslateUi(this);
    if (const MinecraftAccount::Ptr account = m_host->accounts()->defaultAccount())
        m_ui->actionAccountsButton->setText(profileInUseFilter(account->displayName(), account->isInUse()));
    m_changeIconButton->setToolTip(m_ui->actionChangeInstIcon->toolTip());
    m_renameButton->setToolTip(m_ui->actionRenameInstance->toolTip());
    if (m_helpButton && m_helpButton->toolTip().contains("%1"))
        m_helpButton->setToolTip(m_helpButton->toolTip().arg(BuildConfig.displayName));
    for (QAction* action : m_ui->helpMenu->actions()) {
        if (action->text().contains("%1"))
            action->setText(action->text().arg(BuildConfig.displayName));
        if (action->toolTip().contains("%1"))
            action->setToolTip(action->toolTip().arg(BuildConfig.displayName));
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

void MainWindow::updateMainToolBar()
{
    const bool menuBarInstead = m_host->settings()->get("MenuBarInsteadOfToolBar").toBool();
    menuBar()->setVisible(menuBarInstead);
    m_ui->mainToolBar->setVisible(menuBar()->isNativeMenuBar() || !menuBarInstead);
}

void MainWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt && !m_host->settings()->get("MenuBarInsteadOfToolBar").toBool()) {
        menuBar()->setVisible(!menuBar()->isVisible());
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

QMenu* MainWindow::createPopupMenu()
{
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
    if (total > 0)
        m_statusPlayTimeLabel->setText(
            tr("Total playtime: %1")
                .arg(Time::prettifyDuration(total, settings->get("ShowGameTimeWithoutDays").toBool())));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_instanceView || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    m_konamiDetector->input(event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_F5:
            m_host->instances()->loadList();
            return true;
        case Qt::Key_F2:
            if (m_selectedInstance)
                m_instanceView->edit(m_instanceView->currentIndex());
            return true;
        case Qt::Key_Delete:
            on_actionDeleteInstance_triggered();
            return true;
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

void MainWindow::globalSettingsClosed()
{
    m_host->instances()->loadList();
    m_instanceProxy->invalidate();
    m_instanceProxy->sort(0);
    updateMainToolBar();
    updateLaunchButton();
    updateStatusCenter();
    // Stored now, so tool bar changes survive an abnormal exit.
    m_host->settings()->set("MainWindowState", QString::fromUtf8(saveState(0).toBase64()));
    update();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    SettingsObject* settings = m_host->settings();
    settings->set("MainWindowState", QString::fromUtf8(saveState(0).toBase64()));
    settings->set("MainWindowGeometry", QString::fromUtf8(saveGeometry().toBase64()));
    m_instanceToolBarVisibility->set(QString::fromUtf8(m_ui->instanceToolBar->getVisibilityState().toBase64()));
    event->accept();
    emit isClosing();
}

// Links handed to the launcher

void MainWindow::processURLs(const QList<QUrl>& urls)
{
    QStringList notImported;
    for (const QUrl& url : urls) {
        if (url.scheme() == BuildConfig.binaryName) {
            QVariantMap reply;
            for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                reply.insert(key, value);
            m_host->deliverSignInReply(reply);
            continue;
        }
        qWarning() << "Cannot import" << url.toString() << ": importing is not available in this launcher build yet";
        notImported << url.toString();
    }
    if (notImported.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Import not available"),
                                tr("This version of the launcher cannot import instances, packs or resources yet. "
                                   "Nothing was imported from:\n%1")
                                    .arg(notImported.join('\n')),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Selection

void MainWindow::instanceChanged(const QModelIndex& current, const QModelIndex&)
{
    SettingsObject* settings = m_host->settings();
    if (!current.isValid()) {
        settings->set("SelectedInstance", QString());
        selectionBad();
        return;
    }
    if (m_selectedInstance)
        disconnect(m_selectedInstance, nullptr, this, nullptr);
    const QString id = current.data(InstanceList::InstanceIdRole).toString();
    m_selectedInstance = m_host->instances()->getInstanceById(id);
    if (!m_selectedInstance) {
        settings->set("SelectedInstance", QString());
        selectionBad();
        return;
    }
    m_ui->instanceToolBar->setEnabled(true);
    setInstanceActionsEnabled(true);
    m_ui->actionLaunchInstance->setEnabled(m_selectedInstance->canLaunch());
    m_ui->actionKillInstance->setEnabled(m_selectedInstance->isRunning());
    m_ui->actionExportInstance->setEnabled(m_selectedInstance->canExport());
    m_renameButton->setText(m_selectedInstance->name());
    m_statusInstanceLabel->setText(m_selectedInstance->getStatusbarDescription());
    updateStatusCenter();
    updateInstanceToolIcon(m_selectedInstance->iconKey());
    updateLaunchButton();
    settings->set("SelectedInstance", m_selectedInstance->id());
    connect(m_selectedInstance, &BaseInstance::runningStatusChanged, this, &MainWindow::refreshCurrentInstance);
    connect(m_selectedInstance, &BaseInstance::profilerChanged, this, &MainWindow::refreshCurrentInstance);
}

void MainWindow::refreshCurrentInstance()
{
    instanceChanged(m_instanceView->currentIndex(), QModelIndex());
}

void MainWindow::instanceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const QItemSelection changed(topLeft, bottomRight);
    if (changed.contains(m_instanceView->selectionModel()->currentIndex()))
        instanceChanged(m_instanceView->selectionModel()->currentIndex(), QModelIndex());
}

void MainWindow::selectionBad()
{
    if (m_selectedInstance)
        disconnect(m_selectedInstance, nullptr, this, nullptr);
    m_selectedInstance = nullptr;
    m_statusInstanceLabel->setText(tr("No instance selected"));
    statusBar()->clearMessage();
    m_ui->instanceToolBar->setEnabled(false);
    setInstanceActionsEnabled(false);
    updateLaunchButton();
    m_renameButton->setText(tr("Rename Instance"));
    updateInstanceToolIcon("grass");
    // Return to the remembered instance, when there still is one.
    setSelectedInstanceById(setting("SelectedInstance"));
}

void MainWindow::setSelectedInstanceById(const QString& id)
{
    if (id.isNull())
        return;
    const QModelIndex index = m_host->instances()->getInstanceIndexById(id);
    if (!index.isValid())
        return;
    const QModelIndex proxyIndex = m_instanceProxy->mapFromSource(index);
    m_instanceView->selectionModel()->setCurrentIndex(proxyIndex, QItemSelectionModel::ClearAndSelect);
    updateStatusCenter();
}

void MainWindow::instanceSelectRequest(const QString& id)
{
    setSelectedInstanceById(id);
}

void MainWindow::setInstanceActionsEnabled(bool enabled)
{
    for (QAction* action : {m_ui->actionEditInstance, m_ui->actionChangeInstGroup, m_ui->actionViewSelectedInstFolder,
                            m_ui->actionExportInstance, m_ui->actionDeleteInstance, m_ui->actionCopyInstance,
                            m_ui->actionCreateInstanceShortcut})
        action->setEnabled(enabled);
}

void MainWindow::updateLaunchButton()
{
    auto* menu = qobject_cast<QMenu*>(m_ui->actionLaunchInstance->menu());
    if (!menu)
        menu = new QMenu(this);
    InstanceLaunchMenu::fill(menu, m_selectedInstance, m_host->profilers(),
                             [this](BaseInstance* instance, LaunchMode mode) { activateInstance(instance, mode); });
    m_ui->actionLaunchInstance->setMenu(menu);
}

void MainWindow::updateInstanceToolIcon(const QString& iconKey)
{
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
    if (BaseInstance* instance =
            m_host->instances()->getInstanceById(index.data(InstanceList::InstanceIdRole).toString()))
        activateInstance(instance);
}

void MainWindow::activateInstance(BaseInstance* instance, LaunchMode mode)
{
    if (m_host->launch(instance, mode))
        return;
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Launch failed"),
        tr("The instance \"%1\" could not be launched: %2").arg(instance->name(), m_host->lastLaunchRefusal()),
        QMessageBox::Warning, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void MainWindow::on_actionLaunchInstance_triggered()
{
    if (m_selectedInstance && !m_selectedInstance->isRunning())
        activateInstance(m_selectedInstance);
}

void MainWindow::on_actionKillInstance_triggered()
{
    if (m_selectedInstance && m_selectedInstance->isRunning())
        m_host->kill(m_selectedInstance);
}

void MainWindow::showInstanceContextMenu(const QPoint& position)
{
    QList<QAction*> actions;
    auto* separator = new QAction(this);
    separator->setSeparator(true);

    if (m_instanceView->indexAt(position).isValid() && m_selectedInstance) {
        actions = m_ui->fileMenu->actions();
        // Without "Add Instance" at the front and the window-wide settings and close at the end.
        actions.removeFirst();
        actions.removeLast();
        actions.removeLast();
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
        if (!group.isEmpty())
            create->setData(QVariantMap{{"group", group}});
        connect(create, &QAction::triggered, this, &MainWindow::on_actionAddInstance_triggered);
        actions = {header, separator, create};
        if (!group.isEmpty()) {
            auto* deleteAction = new QAction(tr("&Delete group"), this);
            connect(deleteAction, &QAction::triggered, this, [this, group] { deleteGroup(group); });
            auto* renameAction = new QAction(tr("&Rename group"), this);
            connect(renameAction, &QAction::triggered, this, [this, group] { renameGroup(group); });
            actions << deleteAction << renameAction;
        }
    }

    QMenu menu;
    menu.addActions(actions);
    menu.exec(m_instanceView->mapToGlobal(position));
    // The per-opening actions go with the menu; the form's actions stay.
    for (QAction* action : std::as_const(actions))
        if (action->parent() == this && action->objectName().isEmpty())
            action->deleteLater();
}

// Instance commands

void MainWindow::on_actionAddInstance_triggered()
{
    addInstance(QString(), {});
}

void MainWindow::addInstance(const QString& url, const QMap<QString, QString>& extraInfo)
{
    SettingsObject* settings = m_host->settings();
    QString group;
    if (auto* action = qobject_cast<QAction*>(sender()))
        group = action->data().toMap().value("group").toString();
    if (group.isEmpty())
        group = settings->get("LastUsedGroupForNewInstance").toString();

    NewInstanceDialog dialog({m_host->instances(), m_host->icons(), settings}, m_host->newInstancePages(), group, url,
                             extraInfo, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings->set("LastUsedGroupForNewInstance", dialog.instGroup());
    if (InstanceTask* task = dialog.extractTask())
        instanceFromInstanceTask(task);
}

void MainWindow::instanceFromInstanceTask(InstanceTask* task)
{
    InstanceStaging* staging = m_host->instances()->wrapInstanceTask(task);
    runModalTask(staging);
    staging->deleteLater();
}

void MainWindow::runModalTask(Task* task)
{
    connect(task, &Task::failed, this, [this](const QString& reason) {
        QMessageBox* box = CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(task, &Task::succeeded, this, [this, task] {
        const QStringList warnings = task->warnings();
        if (warnings.isEmpty())
            return;
        QMessageBox* box =
            CustomMessageBox::selectable(this, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(task, &Task::aborted, this, [this] {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Task aborted"), tr("The task has been aborted by the user."), QMessageBox::Information);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    ProgressDialog dialog(this);
    dialog.setSkipButton(true, tr("Cancel"));
    dialog.execWithTask(task);
}

void MainWindow::on_actionCopyInstance_triggered()
{
    if (!m_selectedInstance)
        return;
    const QPointer<BaseInstance> source = m_selectedInstance;
    CopyInstanceDialog dialog(source, {m_host->instances(), m_host->icons(), m_host->settings()}, this);
    // The list may have dropped the instance while the dialog was open.
    if (dialog.exec() != QDialog::Accepted || !source)
        return;
    auto* task = new InstanceCopyTask(source, dialog.getChosenOptions());
    task->setTypedName(dialog.instName());
    task->setGroup(dialog.instGroup());
    task->setIconKey(dialog.iconKey());
    instanceFromInstanceTask(task);
}

void MainWindow::on_actionDeleteInstance_triggered()
{
    if (!m_selectedInstance)
        return;
    const QPointer<BaseInstance> instance = m_selectedInstance;
    const QString id = instance->id();
    if (instance->isRunning()) {
        std::unique_ptr<QMessageBox> box(CustomMessageBox::selectable(
            this, tr("Cannot Delete Running Instance"),
            tr("The selected instance is currently running and cannot be deleted. Please stop the instance before "
               "attempting to delete it."),
            QMessageBox::Warning, QMessageBox::Ok));
        box->exec();
        return;
    }
    const qsizetype shortcutCount = instance->shortcuts().size();
    const QString suffix =
        shortcutCount > 0 ? tr(" and its %n registered shortcut(s)", nullptr, int(shortcutCount)) : QString();
    std::unique_ptr<QMessageBox> confirm(CustomMessageBox::selectable(
        this, tr("Confirm Deletion"),
        tr("You are about to delete \"%1\"%2.\nThis may be permanent and will completely delete the instance.\n\nAre "
           "you sure?")
            .arg(instance->name(), suffix),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    if (confirm->exec() != QMessageBox::Yes)
        return;
    InstanceList* instances = m_host->instances();
    if (!checkLinkedInstances(id, this, tr("Deleting"), *instances))
        return;
    const QString name = instance->name();
    if (instances->trashInstance(id)) {
        m_ui->actionUndoTrashInstance->setEnabled(instances->trashedSomething());
    } else {
        // Deleting for good is the user's call, never a silent stand-in for the trash.
        std::unique_ptr<QMessageBox> fallback(CustomMessageBox::selectable(
            this, tr("Cannot Move to Trash"),
            tr("\"%1\" could not be moved to the trash; the launcher log says why.\n\nDelete it permanently "
               "instead?")
                .arg(name),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
        if (fallback->exec() != QMessageBox::Yes)
            return;
        instances->deleteInstance(id);
    }
    m_host->settings()->set("SelectedInstance", QString());
    selectionBad();
}

void MainWindow::undoTrashInstance()
{
    InstanceList* instances = m_host->instances();
    if (!instances->undoTrashInstance())
        QMessageBox::warning(this, tr("Failed to undo trashing instance"),
                             tr("Some instances and shortcuts could not be restored.\nPlease check your trashbin to "
                                "manually restore them."));
    m_ui->actionUndoTrashInstance->setEnabled(instances->trashedSomething());
}

void MainWindow::on_actionRenameInstance_triggered()
{
    if (m_selectedInstance)
        m_instanceView->edit(m_instanceView->currentIndex());
}

void MainWindow::renameInstance(const QString& before, const QString& after)
{
    if (!m_selectedInstance)
        return;
    InstanceList* instances = m_host->instances();
    const QString newRoot = askToUpdateInstanceDirName(m_selectedInstance, before, after, this, *instances);
    if (newRoot.isEmpty())
        return;
    const QString oldId = m_selectedInstance->id();
    const QString newId = QFileInfo(newRoot).fileName();
    const QString group = instances->getInstanceGroup(oldId);
    const bool moveGroup = !group.isEmpty() && oldId != newId;
    if (moveGroup)
        instances->setInstanceGroup(oldId, QString());
    instances->loadList();
    setSelectedInstanceById(newId);
    if (moveGroup)
        instances->setInstanceGroup(newId, group);
}

void MainWindow::on_actionChangeInstIcon_triggered()
{
    if (!m_selectedInstance)
        return;
    IconPickerDialog dialog(m_host->icons(), this);
    if (dialog.execWithSelection(m_selectedInstance->iconKey()) != QDialog::Accepted || !m_selectedInstance)
        return;
    m_selectedInstance->setIconKey(dialog.chosenIconKey);
    updateInstanceToolIcon(dialog.chosenIconKey);
}

void MainWindow::on_actionChangeInstGroup_triggered()
{
    if (!m_selectedInstance)
        return;
    InstanceList* instances = m_host->instances();
    const QString id = m_selectedInstance->id();
    const QStringList groups = QStringList{QString()} + instances->getGroups();
    const int current = std::max(0, int(groups.indexOf(instances->getInstanceGroup(id))));
    bool ok = false;
    const QString name =
        QInputDialog::getItem(this, tr("Group name"), tr("Enter a new group name."), groups, current, true, &ok);
    if (ok)
        instances->setInstanceGroup(id, name.simplified());
}

void MainWindow::on_actionExportInstanceZip_triggered()
{
    if (!m_selectedInstance)
        return;
    ExportInstanceDialog dialog(m_selectedInstance, m_host->icons(), this);
    dialog.exec();
}

void MainWindow::on_actionCreateInstanceShortcut_triggered()
{
    if (!m_selectedInstance)
        return;
    ShortcutDialogSources sources;
    sources.icons = m_host->icons();
    sources.dataFolder = m_host->dataFolderForShortcuts();
    CreateShortcutDialog dialog(m_selectedInstance, sources, this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.createShortcut();
}

void MainWindow::on_actionEditInstance_triggered()
{
    if (!m_selectedInstance)
        return;
    if (!m_selectedInstance->canEdit()) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Instance not editable"),
            tr("This instance is not editable. It may be broken, invalid, or too old. Check logs for details."),
            QMessageBox::Critical, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return;
    }
    m_host->showInstanceWindow(m_selectedInstance, QString());
}

// Folders, links and settings

void MainWindow::on_actionViewSelectedInstFolder_triggered()
{
    if (m_selectedInstance)
        m_host->openPath(m_selectedInstance->instanceRoot(), false);
}

void MainWindow::on_actionViewInstanceFolder_triggered()
{
    m_host->openPath(setting("InstanceDir"), false);
}

void MainWindow::on_actionViewLauncherRootFolder_triggered()
{
    m_host->openPath(".", false);
}

void MainWindow::on_actionViewCentralModsFolder_triggered()
{
    m_host->openPath(setting("CentralModsDir"), true);
}

void MainWindow::on_actionViewSkinsFolder_triggered()
{
    m_host->openPath(setting("SkinsDir"), true);
}

void MainWindow::on_actionViewIconThemeFolder_triggered()
{
    if (ThemeManager* themes = m_host->themeManager())
        m_host->openPath(themes->getIconThemesFolder().path(), true);
}

void MainWindow::on_actionViewCatPackFolder_triggered()
{
    if (ThemeManager* themes = m_host->themeManager())
        m_host->openPath(themes->getCatPacksFolder().path(), true);
}

void MainWindow::on_actionViewIconsFolder_triggered()
{
    m_host->openPath(m_host->icons()->getDirectory(), true);
}

void MainWindow::on_actionViewLogsFolder_triggered()
{
    m_host->openPath("logs", true);
}

void MainWindow::viewLogs()
{
    m_host->showLogWindow();
}

void MainWindow::on_actionViewJavaFolder_triggered()
{
    m_host->openPath(m_host->javaPath(), true);
}

void MainWindow::openLink(const QString& address)
{
    m_host->openUrl(QUrl(address, QUrl::TolerantMode));
}

void MainWindow::on_actionReportBug_triggered()
{
    openLink(BuildConfig.bugTrackerUrl);
}

void MainWindow::on_actionDISCORD_triggered()
{
    openLink(BuildConfig.discordUrl);
}

void MainWindow::on_actionMATRIX_triggered()
{
    openLink(BuildConfig.matrixUrl);
}

void MainWindow::on_actionREDDIT_triggered()
{
    openLink(BuildConfig.redditUrl);
}

void MainWindow::on_actionOpenWiki_triggered()
{
    openLink(BuildConfig.wikiUrl);
}

void MainWindow::on_actionSettings_triggered()
{
    m_host->showGlobalSettings(this, "global-settings");
}

void MainWindow::on_actionManageAccounts_triggered()
{
    m_host->showGlobalSettings(this, "accounts");
}

void MainWindow::on_actionAbout_triggered()
{
    AboutDialog dialog(BuildConfig, m_host->logo(), this);
    dialog.exec();
}

void MainWindow::on_actionClearMetadata_triggered()
{
    if (m_host->clearMetadataCache())
        return;
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Error"),
        tr("Metadata cache clear Failed!\nTo clear the metadata cache manually, press Folders -> View Launcher Root "
           "Folder, and after closing the launcher delete the folder named %1\n")
            .arg("\"meta\""),
        QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// Background cat and the hidden colour mode

void MainWindow::onCatToggled(bool visible)
{
    m_instanceView->setPaintCat(visible);
    m_instanceView->viewport()->update();
    m_host->settings()->set("TheCat", visible);
}

void MainWindow::onCatChanged(int)
{
    m_instanceView->setPaintCat(m_host->settings()->get("TheCat").toBool());
    m_instanceView->viewport()->update();
}

void MainWindow::konamiTriggered()
{
    // The main tool bar's style sheet is the mode's only state.
    if (m_ui->mainToolBar->styleSheet() == konamiHorizontal) {
        for (QWidget* widget : {static_cast<QWidget*>(m_ui->mainToolBar), static_cast<QWidget*>(m_ui->instanceToolBar),
                                m_ui->centralWidget, static_cast<QWidget*>(m_ui->statusBar)})
            widget->setStyleSheet(QString());
        qDebug() << "Super Secret Mode DEACTIVATED!";
        return;
    }
    m_ui->mainToolBar->setStyleSheet(konamiHorizontal);
    m_ui->instanceToolBar->setStyleSheet(konamiVertical);
    m_ui->centralWidget->setStyleSheet(konamiDiagonal);
    m_ui->statusBar->setStyleSheet(konamiHorizontal);
    qDebug() << "Super Secret Mode ACTIVATED!";
}

// Accounts

void MainWindow::buildAccountsMenu()
{
    if (auto* button = qobject_cast<QToolButton*>(m_ui->mainToolBar->widgetForAction(m_ui->actionAccountsButton)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Pushes the accounts button to the far end of the tool bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_ui->mainToolBar->insertWidget(m_ui->actionAccountsButton, spacer);

    // A long list scrolls.
    m_ui->accountsMenu->setStyleSheet("QMenu { menu-scrollable: 1; }");
    connect(m_ui->actionNoDefaultAccount, &QAction::triggered, this, &MainWindow::changeActiveAccount);
    AccountList* accounts = m_host->accounts();
    connect(accounts, &AccountList::defaultAccountChanged, this, &MainWindow::defaultAccountChanged);
    connect(accounts, &AccountList::listChanged, this, &MainWindow::defaultAccountChanged);
    defaultAccountChanged();
}

void MainWindow::repopulateAccountsMenu()
{
    m_ui->accountsMenu->clear();
    if (m_accountsButtonMenu) {
        m_accountsButtonMenu->clear();
    } else {
        m_accountsButtonMenu = new QMenu(this);
        m_ui->actionAccountsButton->setMenu(m_accountsButtonMenu);
    }

    AccountList* accounts = m_host->accounts();
    const MinecraftAccount::Ptr defaultAccount = accounts->defaultAccount();
    if (defaultAccount)
        m_ui->actionAccountsButton->setText(
            profileInUseFilter(defaultAccount->displayName(), defaultAccount->isInUse()));

    // The previous entries may be the sender of the running change, so they go later.
    if (m_accountsGroup) {
        m_accountsGroup->removeAction(m_ui->actionNoDefaultAccount);
        m_accountsGroup->deleteLater();
    }
    m_accountsGroup = new QActionGroup(this);
    m_accountsGroup->setExclusive(true);

    if (accounts->count() == 0) {
        m_ui->actionNoAccountsAdded->setEnabled(false);
        m_ui->accountsMenu->addAction(m_ui->actionNoAccountsAdded);
    }
    for (int row = 0; row < accounts->count(); ++row) {
        const MinecraftAccount::Ptr& account = accounts->at(row);
        auto* action = new QAction(profileInUseFilter(account->displayName(), account->isInUse()), m_accountsGroup);
        action->setData(row);
        action->setCheckable(true);
        action->setActionGroup(m_accountsGroup);
        action->setChecked(defaultAccount == account);
        const QPixmap face = account->getFace(64, 64);
        action->setIcon(face.isNull() ? QIcon::fromTheme("noaccount") : QIcon(face));
        if (row < 9)
            action->setShortcut(QKeySequence(tr("Ctrl+%1").arg(row + 1)));
        m_ui->accountsMenu->addAction(action);
        connect(action, &QAction::triggered, this, &MainWindow::changeActiveAccount);
    }

    m_ui->accountsMenu->addSeparator();
    m_ui->actionNoDefaultAccount->setData(-1);
    m_ui->actionNoDefaultAccount->setChecked(!defaultAccount);
    m_ui->actionNoDefaultAccount->setActionGroup(m_accountsGroup);
    m_ui->accountsMenu->addAction(m_ui->actionNoDefaultAccount);
    m_ui->accountsMenu->addSeparator();
    m_ui->accountsMenu->addAction(m_ui->actionManageAccounts);
    m_accountsButtonMenu->addActions(m_ui->accountsMenu->actions());
}

void MainWindow::defaultAccountChanged()
{
    repopulateAccountsMenu();
    const MinecraftAccount::Ptr account = m_host->accounts()->defaultAccount();
    if (!account) {
        m_ui->actionAccountsButton->setIcon(QIcon::fromTheme("noaccount"));
        m_ui->actionAccountsButton->setText(tr("Accounts"));
        return;
    }
    m_ui->actionAccountsButton->setText(profileInUseFilter(account->displayName(), account->isInUse()));
    const QPixmap face = account->getFace(64, 64);
    m_ui->actionAccountsButton->setIcon(face.isNull() ? QIcon::fromTheme("noaccount") : QIcon(face));
}

void MainWindow::changeActiveAccount()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || action->data().typeId() != QMetaType::Int)
        return;
    AccountList* accounts = m_host->accounts();
    const int row = action->data().toInt();
    if (row == -1)
        accounts->setDefaultAccount(nullptr);
    else if (row >= 0 && row < accounts->count())
        accounts->setDefaultAccount(accounts->at(row));
    else
        return;
    defaultAccountChanged();
}

// Groups

void MainWindow::deleteGroup(const QString& group)
{
    const auto answer = QMessageBox::question(this, tr("Delete group"),
                                              tr("Are you sure you want to delete the group '%1'?").arg(group),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        m_host->instances()->deleteGroup(group);
}

void MainWindow::renameGroup(const QString& group)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Rename group"), tr("Enter a new group name."), QLineEdit::Normal, group, &ok)
            .simplified();
    if (!ok || name == group)
        return;
    InstanceList* instances = m_host->instances();
    // The same name in other letter case is a rename of this group, not a clash with another.
    const bool clash = instances->getGroups().contains(name, Qt::CaseInsensitive) && name.toLower() != group.toLower();
    if (name.isEmpty() || clash) {
        QMessageBox::warning(this, tr("Cannot rename group"),
                             name.isEmpty() ? tr("Cannot set empty name.") : tr("Group already exists. :/"));
        return;
    }
    instances->renameGroup(group, name);
}

// The instances folder

void MainWindow::checkInstancePathForProblems()
{
    const QString instanceFolder = QDir(setting("InstanceDir")).absolutePath();
    const auto warn = [this](const QString& text, const QString& informative) {
        // Never modal: a launch from the command line must not wait for this.
        auto* box = new QMessageBox(QMessageBox::NoIcon, BuildConfig.displayName, text, QMessageBox::Ok, this);
        box->setInformativeText(informative);
        box->setDefaultButton(QMessageBox::Ok);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    if (FS::checkProblemticPathJava(QDir(instanceFolder))) {
        warn(tr("Your instance folder contains '!' and this is known to cause Java problems!"),
             tr("You have now two options: <br/> - change the instance folder in the settings <br/> - move this "
                "installation of %1 to a different folder")
                 .arg(BuildConfig.displayName));
    }
    const QString temporaryProblem =
        tr("This is a problem: <br/> - The launcher will likely be deleted without warning by the operating system "
           "<br/> - close the launcher now and extract it to a real location, not a temporary folder");
    if (instanceFolder.contains("Rar$", Qt::CaseInsensitive)) {
        warn(tr("Your instance folder contains 'Rar$' - that means you haven't extracted the launcher archive!"),
             temporaryProblem);
    } else if (instanceFolder.startsWith(QDir::tempPath()) || instanceFolder.contains("/TempState/")) {
        warn(tr("Your instance folder is in a temporary folder: '%1'!").arg(QDir::tempPath()), temporaryProblem);
    }
}
