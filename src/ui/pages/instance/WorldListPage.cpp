/*
 * Lists an instance's worlds in a sorted table and offers actions on the current one, such as
 * joining, renaming, copying or deleting it. The data come from a WorldList that is handed in and
 * seen through a sorting proxy, so handlers fetch their world with getSelectedWorld(), which
 * translates the view's index. The list watches for changes while the page is open, and adding or
 * deleting worlds pauses that watch. Rename, copy and delete go by folder path after their last
 * question, because the list can change under an open dialog.
 */
#include "WorldListPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTreeView>

#include "instances/BaseInstance.h"
#include "launch/MinecraftTarget.h"
#include "platform/DesktopServices.h"
#include "tools/MCEditTool.h"
#include "ui/GuiUtil.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/pages/instance/WorldListProxyModel.h"
#include "ui/widgets/WideBar.h"
#include "worlds/WorldList.h"

WorldListPage::WorldListPage(BaseInstance* instance, WorldList* worlds, GameSettingsServices services, QWidget* parent)
    : QMainWindow(parent), m_instance(instance), m_worlds(worlds), m_services(std::move(services))
{
    setupUi();
    // The proxy must be in the view before selectionModel() is connected below, as setModel()
    // gives the view a new selection model. Sorting compares SortRole values instead of the
    // displayed text.
    m_proxy = new WorldListProxyModel(this);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSourceModel(m_worlds);
    m_proxy->setSortRole(WorldList::SortRole);
    worldTreeView->setSortingEnabled(true);
    worldTreeView->setModel(m_proxy);
    worldTreeView->installEventFilter(this);
    worldTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    worldTreeView->setIconSize(QSize(64, 64));
    connect(worldTreeView, &QTreeView::customContextMenuRequested, this, &WorldListPage::ShowContextMenu);
    worldTreeView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    worldTreeView->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    worldTreeView->header()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    connect(worldTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &WorldListPage::worldChanged);
    // No signal announces the initial state, so the handler is called once by hand to set the
    // actions; it ignores its arguments.
    worldChanged(QModelIndex(), QModelIndex());
}

WorldListPage::~WorldListPage()
{
    // The list is not created here, so its watch is ended even if the page is destroyed without
    // closedImpl() having run. The list must still exist at this point.
    m_worlds->stopWatching();
}

void WorldListPage::setupUi()
{
    setObjectName("WorldListPage");
    resize(800, 600);
    const auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        return action;
    };
    actionAdd = makeAction("actionAdd");
    actionJoin = makeAction("actionJoin");
    actionRename = makeAction("actionRename");
    actionCopy = makeAction("actionCopy");
    actionRemove = makeAction("actionRemove");
    actionMCEdit = makeAction("actionMCEdit");
    actionReset_Icon = makeAction("actionReset_Icon");
    actionCopy_Seed = makeAction("actionCopy_Seed");
    actionRefresh = makeAction("actionRefresh");
    actionView_Folder = makeAction("actionView_Folder");

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* layout = new QHBoxLayout(central);
    layout->setObjectName("horizontalLayout");
    layout->setContentsMargins(0, 0, 0, 0);
    worldTreeView = new QTreeView(central);
    worldTreeView->setObjectName("worldTreeView");
    worldTreeView->setAcceptDrops(true);
    worldTreeView->setDragDropMode(QAbstractItemView::DragDrop);
    worldTreeView->setAlternatingRowColors(true);
    worldTreeView->setRootIsDecorated(false);
    worldTreeView->setItemsExpandable(false);
    worldTreeView->setAllColumnsShowFocus(true);
    worldTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    worldTreeView->header()->setStretchLastSection(false);
    layout->addWidget(worldTreeView);
    setCentralWidget(central);

    toolBar = new WideBar(this);
    toolBar->setObjectName("toolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    addToolBar(Qt::RightToolBarArea, toolBar);
    toolBar->addAction(actionAdd);
    toolBar->addSeparator();
    for (QAction* action : {actionJoin, actionRename, actionCopy, actionRemove, actionMCEdit, actionReset_Icon})
        toolBar->addAction(action);
    toolBar->addSeparator();
    for (QAction* action : {actionCopy_Seed, actionRefresh, actionView_Folder})
        toolBar->addAction(action);
    toolBar->insertSpacer(actionRefresh);

    retranslateUi();
    connect(actionAdd, &QAction::triggered, this, &WorldListPage::addTriggered);
    connect(actionJoin, &QAction::triggered, this, &WorldListPage::joinTriggered);
    connect(actionRename, &QAction::triggered, this, &WorldListPage::renameTriggered);
    connect(actionCopy, &QAction::triggered, this, &WorldListPage::copyTriggered);
    connect(actionRemove, &QAction::triggered, this, &WorldListPage::removeTriggered);
    connect(actionMCEdit, &QAction::triggered, this, &WorldListPage::mceditTriggered);
    connect(actionReset_Icon, &QAction::triggered, this, &WorldListPage::resetIconTriggered);
    connect(actionCopy_Seed, &QAction::triggered, this, &WorldListPage::copySeedTriggered);
    connect(actionRefresh, &QAction::triggered, this, &WorldListPage::refreshTriggered);
    connect(actionView_Folder, &QAction::triggered, this, &WorldListPage::viewFolderTriggered);
}

void WorldListPage::retranslateUi()
{
    actionAdd->setText(tr("Add"));
    actionJoin->setText(tr("Join"));
    actionRename->setText(tr("Rename"));
    actionCopy->setText(tr("Copy"));
    actionRemove->setText(tr("Delete"));
    actionMCEdit->setText(tr("MCEdit"));
    actionReset_Icon->setText(tr("Reset Icon"));
    actionReset_Icon->setToolTip(tr("Remove world icon to make the game re-generate it on next load."));
    actionCopy_Seed->setText(tr("Copy Seed"));
    actionRefresh->setText(tr("Refresh"));
    actionView_Folder->setText(tr("View Folder"));
    toolBar->setWindowTitle(tr("Actions"));
}

// Tells from a trait of the instance whether the game can start straight into a single-player
// world. Without an instance the answer is no.
bool WorldListPage::quickPlaySupported() const
{
    return m_instance && m_instance->traits().contains("feature:is_quick_play_singleplayer");
}

void WorldListPage::openedImpl()
{
    m_worlds->startWatching();
    // Join is taken off the bar, not just disabled, and nothing on this page adds it again.
    if (!quickPlaySupported())
        toolBar->removeAction(actionJoin);
    if (m_services.globalSettings) {
        m_wideBarSetting =
            m_services.globalSettings->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QString());
        toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
    }
}

void WorldListPage::closedImpl()
{
    m_worlds->stopWatching();
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(toolBar->getVisibilityState().toBase64()));
}

// Returns the current world as a WorldList index, or an invalid one when nothing is current. View
// rows follow the sort order and WorldList rows do not: the world shown first may be source row 3,
// and 3 is what resetIcon() and data() need.
QModelIndex WorldListPage::getSelectedWorld() const
{
    return m_proxy->mapToSource(worldTreeView->selectionModel()->currentIndex());
}

void WorldListPage::worldChanged(const QModelIndex&, const QModelIndex&)
{
    const QModelIndex index = getSelectedWorld();
    const bool enable = index.isValid();
    for (QAction* action : {actionRename, actionCopy, actionRemove, actionMCEdit, actionCopy_Seed})
        action->setEnabled(enable);
    // A null string from IconFileRole means there is no icon file to reset.
    actionReset_Icon->setEnabled(enable && !m_worlds->data(index, WorldList::IconFileRole).toString().isNull());
    const bool joinable = quickPlaySupported();
    actionJoin->setEnabled(enable && joinable);
    if (!joinable)
        toolBar->removeAction(actionJoin);
}

// Returns true when the change may go ahead: at once if the instance is not running, otherwise
// after a question. Closing the box with Escape counts as No, because Qt takes the single button
// with the No role as the escape button.
bool WorldListPage::worldSafetyNagQuestion(const QString& title)
{
    if (!m_instance || !m_instance->isRunning())
        return true;
    const auto answer = QMessageBox::question(
        this, title, tr("Changing a world while Minecraft is running is potentially unsafe.\nDo you wish to proceed?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    return answer != QMessageBox::No;
}

// Returns an empty string both on cancel and when the field was emptied; callers take either as a
// wish to stop.
QString WorldListPage::askName(const QString& label, const QString& current)
{
    QInputDialog dialog(this);
    dialog.setObjectName("worldNameDialog");
    dialog.setWindowTitle(tr("World name"));
    dialog.setLabelText(label);
    dialog.setTextValue(current);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

void WorldListPage::addTriggered()
{
    const QStringList files =
        GuiUtil::BrowseForFiles(displayName(), tr("Select a Minecraft world zip"),
                                tr("Minecraft World Zip File") + " (*.zip)", QString(), parentWidget());
    if (files.isEmpty())
        return;
    // Any way out after this point has to restart the watch, so the check for a cancelled file
    // dialog comes before it.
    m_worlds->stopWatching();
    for (const QString& file : files)
        m_worlds->installWorld(QFileInfo(file));
    m_worlds->startWatching();
}

void WorldListPage::joinTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid() || !m_services.launchWithTarget)
        return;
    // WorldRole delivers the World as an untyped pointer, so this cast must name the very type the
    // model put in. The pointer is used at once and not kept.
    const auto* world = static_cast<World*>(m_worlds->data(index, WorldList::WorldRole).value<void*>());
    // The folder names the world to open; the level name may differ from it.
    m_services.launchWithTarget(m_instance, MinecraftTarget::parse(world->folderName(), true));
}

void WorldListPage::renameTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid() || !worldSafetyNagQuestion(tr("Rename World")))
        return;
    // The list may be rebuilt while the questions are open; the world is read again from its folder.
    const QString folder = m_worlds->data(index, WorldList::FolderRole).toString();
    const QString name = askName(tr("Enter a new world name."), m_worlds->data(index, WorldList::NameRole).toString());
    // Building a fresh World from the path means no index or model row is used after the name
    // prompt. A cancelled prompt, a cleared field or a folder that no longer gives a valid world
    // ends here without a change.
    World world{QFileInfo(folder)};
    if (!name.isEmpty() && world.isValid())
        world.rename(name);
}

void WorldListPage::copyTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid() || !worldSafetyNagQuestion(tr("Copy World")))
        return;
    const QString folder = m_worlds->data(index, WorldList::FolderRole).toString();
    const QString name =
        askName(tr("Enter a new name for the copy."), m_worlds->data(index, WorldList::NameRole).toString());
    World world{QFileInfo(folder)};
    // The copy goes into the same directory the list shows, under the new name. The source is read
    // again from its folder, as in renameTriggered().
    if (!name.isEmpty() && world.isValid())
        world.install(m_worlds->dir().absolutePath(), name);
}

// Asks first, then deletes the current world; the Delete key also leads here through
// eventFilter(). The folder path, copied before the dialog opens, identifies the world afterwards.
// If it was at row 2 and another world came in above it, the loop finds the path at row 3 and
// deletes that row; if the path is gone, nothing is deleted.
void WorldListPage::removeTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid())
        return;
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Confirm Deletion"),
        tr("You are about to delete \"%1\".\nThe world may be gone forever (A LONG TIME).\n\nAre you sure?")
            .arg(m_worlds->data(index, WorldList::NameRole).toString()),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const QString folder = m_worlds->data(index, WorldList::FolderRole).toString();
    const int answer = box->exec();
    box->deleteLater();
    if (answer != QMessageBox::Yes)
        return;
    m_worlds->stopWatching();
    // The row may have moved while the question was open.
    for (int row = 0; row < m_worlds->rowCount(); ++row) {
        if (m_worlds->data(m_worlds->index(row, 0), WorldList::FolderRole).toString() == folder) {
            m_worlds->deleteWorld(row);
            // Deleting changes the row count and the numbering, so the loop must not go on.
            break;
        }
    }
    m_worlds->startWatching();
}

void WorldListPage::mceditTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid() || !worldSafetyNagQuestion(tr("Open World in MCEdit")))
        return;
    // Without an MCEdit tool the program path is empty and the warning returns, so mcedit is known
    // to be non-null when its own path is read below.
    const QString program = m_services.mcedit ? m_services.mcedit->getProgramPath() : QString();
    if (program.isEmpty()) {
        QMessageBox::warning(parentWidget(), tr("No MCEdit found or set up!"),
                             tr("You do not have MCEdit set up or it was moved.\nYou can set it up in the global "
                                "settings."));
        return;
    }
    const QString folder = m_worlds->data(index, WorldList::FolderRole).toString();
    // startDetached() reports just whether the program could be started; what happens to it later
    // is not seen here.
    if (!QProcess::startDetached(program, {folder}, m_services.mcedit->path()))
        mceditError();
}

void WorldListPage::mceditError()
{
    QMessageBox::warning(parentWidget(), tr("MCEdit failed to start!"),
                         tr("MCEdit failed to start.\nIt may be necessary to reinstall it."));
}

void WorldListPage::resetIconTriggered()
{
    const QModelIndex index = getSelectedWorld();
    // The current row stays the same, so worldChanged() does not run and the action has to be
    // disabled here.
    if (index.isValid() && m_worlds->resetIcon(index.row()))
        actionReset_Icon->setEnabled(false);
}

void WorldListPage::copySeedTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid())
        return;
    // toLongLong() keeps the full signed 64-bit range, so a seed of -42 is copied with its sign.
    QGuiApplication::clipboard()->setText(QString::number(m_worlds->data(index, WorldList::SeedRole).toLongLong()));
}

void WorldListPage::refreshTriggered()
{
    m_worlds->update();
}

void WorldListPage::viewFolderTriggered()
{
    // This opens the directory that holds the listed worlds, whichever one is current.
    DesktopServices::openPath(m_worlds->dir().absolutePath(), true);
}

void WorldListPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = toolBar->createContextMenu(this, tr("Context menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(worldTreeView->viewport()->mapToGlobal(pos));
}

QMenu* WorldListPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(toolBar->toggleViewAction());
    return menu;
}

// Sees the tree's events because the constructor installed the page as its filter. Returning true
// consumes the Delete key, so the tree does not handle it as well; other events take their normal
// course.
bool WorldListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == worldTreeView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeTriggered();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
