/*
 * Lists the saved worlds of an instance and runs the actions on them: add, join, rename, copy,
 * delete, edit, manage data packs. The tree shows the WorldList through a sorting proxy, so
 * indexes are mapped back before they are used on the list. The list may be rebuilt and the
 * instance may go while a question is open; slots therefore note the world's folder first and test
 * m_instance again afterwards. Changes are started on the WorldList, and their failures come back
 * through worldChangeFinished. The folder is watched just while the page is open.
 */
#include "WorldListPage.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "launch/MinecraftTarget.h"
#include "platform/DesktopServices.h"
#include "platform/WorkPool.h"
#include "resources/DataPackFolderModel.h"
#include "settings/SettingsObject.h"
#include "tasks/PoolWork.h"
#include "tasks/Retirement.h"
#include "tools/MCEditTool.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/GatheringBox.h"
#include "ui/framework/GenericPageProvider.h"
#include "ui/framework/PageContainer.h"
#include "ui/instance/pages/WorldListProxyModel.h"
#include "ui/resourcepages/DataPackPage.h"
#include "ui/util/GuiUtil.h"
#include "ui/widgets/WideBar.h"
#include "ui_WorldListPage.h"
#include "worlds/WorldList.h"

// The world list is borrowed and must outlive the page, whose destructor still calls it. The
// download services may be null and are copied, so the caller's object may go.
WorldListPage::WorldListPage(BaseInstance* instance,
                             WorldList* worlds,
                             GameSettingsServices services,
                             const ResourceDownloadServices* downloads,
                             QWidget* parent)
    : QMainWindow(parent)
    , m_instance(instance)
    , m_worlds(worlds)
    , m_services(std::move(services))
    , ui(std::make_unique<Ui::WorldListPage>())
{
    if (downloads)
        m_downloads = *downloads;
    ui->setupUi(this);
    // The spacer keeps the folder actions at the far end of the bar.
    ui->toolBar->insertSpacer(ui->actionRefresh);
    connect(ui->actionAdd, &QAction::triggered, this, &WorldListPage::addTriggered);
    connect(ui->actionJoin, &QAction::triggered, this, &WorldListPage::joinTriggered);
    connect(ui->actionRename, &QAction::triggered, this, &WorldListPage::renameTriggered);
    connect(ui->actionCopy, &QAction::triggered, this, &WorldListPage::copyTriggered);
    connect(ui->actionRemove, &QAction::triggered, this, &WorldListPage::removeTriggered);
    connect(ui->actionMCEdit, &QAction::triggered, this, &WorldListPage::mceditTriggered);
    connect(ui->actionData_Packs, &QAction::triggered, this, &WorldListPage::dataPacksTriggered);
    connect(ui->actionReset_Icon, &QAction::triggered, this, &WorldListPage::resetIconTriggered);
    connect(ui->actionCopy_Seed, &QAction::triggered, this, &WorldListPage::copySeedTriggered);
    connect(ui->actionRefresh, &QAction::triggered, this, &WorldListPage::refreshTriggered);
    connect(ui->actionView_Folder, &QAction::triggered, this, &WorldListPage::viewFolderTriggered);
    m_proxy = new WorldListProxyModel(this);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSourceModel(m_worlds);
    // Rows are ordered by the values of this role, not by the displayed text.
    m_proxy->setSortRole(WorldList::SortRole);
    ui->worldTreeView->setSortingEnabled(true);
    ui->worldTreeView->setModel(m_proxy);
    // Lets eventFilter() see the Delete key before the tree handles it.
    ui->worldTreeView->installEventFilter(this);
    ui->worldTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->worldTreeView->setIconSize(QSize(64, 64));
    connect(ui->worldTreeView, &QTreeView::customContextMenuRequested, this, &WorldListPage::ShowContextMenu);
    QHeaderView* header = ui->worldTreeView->header();
    // The name takes the width that is left, while the other columns are as wide as their content.
    header->setSectionResizeMode(WorldList::NameColumn, QHeaderView::Stretch);
    for (const int column : {WorldList::GameModeColumn, WorldList::LastPlayedColumn, WorldList::InfoColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The selection model exists once the tree has its model, so this must stay after setModel().
    connect(ui->worldTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &WorldListPage::worldChanged);
    // A failure without a reason is passed over in silence.
    connect(m_worlds, &WorldList::worldChangeFinished, this, [this](bool done, const QString& reason) {
        if (!done && !reason.isEmpty())
            worldChangeFailed(reason);
    });
    // No selection signal has come yet, so the actions get their first state here.
    worldChanged(QModelIndex(), QModelIndex());
}

WorldListPage::~WorldListPage()
{
    // The dialog's page reads the model; it goes first.
    delete m_dataPackDialog;
    // A page destroyed while open has not been through closedImpl(), so watching is ended here
    // too.
    m_worlds->stopWatching();
}

void WorldListPage::retranslateUi()
{
    ui->retranslateUi(this);
}

// False as well once the instance is gone.
bool WorldListPage::quickPlaySupported() const
{
    return m_instance && m_instance->traits().contains("feature:is_quick_play_singleplayer");
}

void WorldListPage::openedImpl()
{
    m_worlds->startWatching();
    if (!quickPlaySupported())
        ui->toolBar->removeAction(ui->actionJoin);
    // The global settings are optional; without them the bar keeps its default buttons and
    // closedImpl() stores nothing.
    if (m_services.globalSettings) {
        m_wideBarSetting =
            m_services.globalSettings->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QString());
        ui->toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
    }
}

void WorldListPage::closedImpl()
{
    m_worlds->stopWatching();
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(ui->toolBar->getVisibilityState().toBase64()));
}

// Gives an index of the WorldList, not of the proxy, so callers can pass it straight to m_worlds.
// It is invalid if the tree has no current row.
QModelIndex WorldListPage::getSelectedWorld() const
{
    return m_proxy->mapToSource(ui->worldTreeView->selectionModel()->currentIndex());
}

// Copies folder and name out of the list. Unlike an index or a World pointer, these strings stay
// usable when the list is rebuilt.
std::optional<WorldListPage::ChosenWorld> WorldListPage::chosenWorld() const
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid())
        return std::nullopt;
    return ChosenWorld{m_worlds->data(index, WorldList::FolderRole).toString(),
                       m_worlds->data(index, WorldList::NameRole).toString()};
}

// Ignores its arguments and asks the tree itself, which lets the constructor call it with empty
// indexes.
void WorldListPage::worldChanged(const QModelIndex&, const QModelIndex&)
{
    const QModelIndex index = getSelectedWorld();
    const bool enable = index.isValid();
    for (QAction* action : {ui->actionRename, ui->actionCopy, ui->actionRemove, ui->actionMCEdit, ui->actionCopy_Seed,
                            ui->actionData_Packs})
        action->setEnabled(enable);
    // The list is asked just for a valid index. A world without an icon file gives a null string,
    // and there is nothing to reset.
    ui->actionReset_Icon->setEnabled(enable && !m_worlds->data(index, WorldList::IconFileRole).toString().isNull());
    const bool joinable = quickPlaySupported();
    ui->actionJoin->setEnabled(enable && joinable);
    if (!joinable)
        ui->toolBar->removeAction(ui->actionJoin);
}

// Tells whether a change may go ahead: yes without a question if the game is not running,
// otherwise what the user answers, and no if the instance is gone.
bool WorldListPage::worldSafetyNagQuestion(const QString& title)
{
    if (!m_instance)
        return false;
    if (!m_instance->isRunning())
        return true;
    const auto answer = QMessageBox::question(
        this, title, tr("Changing a world while Minecraft is running is potentially unsafe.\nDo you wish to proceed?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // A question ended without an answer, as when the instance went, is no go-ahead.
    return answer == QMessageBox::Yes && m_instance;
}

// Returns an empty string for a cancelled dialog, a vanished instance or an empty entry alike;
// callers take it as "do nothing".
QString WorldListPage::askName(const QString& label, const QString& current)
{
    QInputDialog dialog(this);
    dialog.setObjectName("worldNameDialog");
    dialog.setWindowTitle(tr("World name"));
    dialog.setLabelText(label);
    dialog.setTextValue(current);
    if (dialog.exec() != QDialog::Accepted || !m_instance)
        return {};
    return dialog.textValue();
}

void WorldListPage::addTriggered()
{
    const QStringList files =
        GuiUtil::BrowseForFiles(displayName(), tr("Select a Minecraft world zip"),
                                tr("Minecraft World Zip File") + " (*.zip)", QString(), parentWidget());
    // Nothing goes into a folder that went while the files were chosen.
    if (files.isEmpty() || !m_instance)
        return;
    // Each zip is its own installation, so one that fails does not stop the others from being
    // started.
    for (const QString& file : files)
        m_worlds->installWorld(QFileInfo(file));
}

void WorldListPage::worldChangeFailed(const QString& reason)
{
    GatheringBox::show(this, tr("World not changed"), reason);
}

void WorldListPage::joinTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid() || !m_services.launchWithTarget || !m_instance)
        return;
    // The pointer belongs to the list and is good until the list changes, so it is used at once
    // and not kept across a dialog.
    const auto* world = static_cast<World*>(m_worlds->data(index, WorldList::WorldRole).value<void*>());
    // The folder names the world to open; the level name may differ from it.
    m_services.launchWithTarget(m_instance.get(), MinecraftTarget::parse(world->folderName(), true));
}

void WorldListPage::renameTriggered()
{
    // The list may be rebuilt while the questions are open; the world is read again from its folder.
    const std::optional<ChosenWorld> chosen = chosenWorld();
    if (!chosen || !worldSafetyNagQuestion(tr("Rename World")))
        return;
    const QString name = askName(tr("Enter a new world name."), chosen->name);
    if (!name.isEmpty())
        m_worlds->renameWorld(chosen->folder, name);
}

void WorldListPage::copyTriggered()
{
    const std::optional<ChosenWorld> chosen = chosenWorld();
    if (!chosen || !worldSafetyNagQuestion(tr("Copy World")))
        return;
    // The proposed name is worked out after the safety question, from the worlds present by then.
    const QString name = askName(tr("Enter a new name for the copy."), m_worlds->freeCopyName(chosen->name));
    if (!name.isEmpty())
        m_worlds->copyWorld(chosen->folder, name);
}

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
    // Read before the question opens: the index may no longer be valid once exec() returns.
    const QString folder = m_worlds->data(index, WorldList::FolderRole).toString();
    const int answer = box->exec();
    box->deleteLater();
    if (answer != QMessageBox::Yes || !m_instance)
        return;
    // The row may have moved while the question was open.
    for (int row = 0; row < m_worlds->rowCount(); ++row) {
        if (m_worlds->data(m_worlds->index(row, 0), WorldList::FolderRole).toString() == folder) {
            m_worlds->deleteWorld(row);
            break;
        }
    }
}

void WorldListPage::mceditTriggered()
{
    const std::optional<ChosenWorld> chosen = chosenWorld();
    if (!chosen || !worldSafetyNagQuestion(tr("Open World in MCEdit")))
        return;
    // The pool's answer: no program in the set folder, a program that would not start, or success,
    // which needs no message.
    enum class Start { NotFound, Failed, Started };
    // Looking for the program and forking are both kept off the window's thread; the application takes the
    // answer, which a page gone meanwhile does not see.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [folder = m_services.mcedit ? m_services.mcedit->path() : QString(), world = chosen->folder] {
            const QString program = MCEditTool::programIn(folder);
            if (program.isEmpty())
                return Start::NotFound;
            // The world's folder is the one argument, and the program runs in its own folder,
            // detached, so it goes on when the launcher closes.
            return QProcess::startDetached(program, {world}, folder) ? Start::Started : Start::Failed;
        },
        [page = QPointer<WorldListPage>(this)](Start start) {
            if (!page)
                return;
            if (start == Start::NotFound)
                QMessageBox::warning(page->parentWidget(), tr("No MCEdit found or set up!"),
                                     tr("You do not have MCEdit set up or it was moved.\nYou can set it up in "
                                        "the global settings."));
            else if (start == Start::Failed)
                page->mceditError();
        });
}

// Opens the data packs of the chosen world in a dialog that does not block this method. What the
// dialog needs later is therefore created on the heap and owned by it.
void WorldListPage::dataPacksTriggered()
{
    const std::optional<ChosenWorld> chosen = chosenWorld();
    if (!chosen || !worldSafetyNagQuestion(tr("Manage Data Packs")))
        return;
    const QString folder = FS::PathCombine(chosen->folder, "datapacks");
    const QString title = tr("Data packs for %1").arg(chosen->name);
    SettingsObject* settings = m_services.globalSettings;

    // A question of the last dialog's page may still be waiting: it is retired with its model, not freed here.
    if (m_dataPackDialog) {
        m_dataPackDialog->hide();
        Retirement::retire(m_dataPackDialog);
    }
    auto* dialog = new QDialog(this);
    m_dataPackDialog = dialog;
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    const QWidget* top = window();
    // Half the window's width and three quarters of its height, but at least 400 each: 1000 x 800
    // gives 500 x 600, and 600 x 500 gives 400 x 400. A saved geometry then replaces this.
    dialog->resize(std::max(400, top->width() / 2), std::max(400, int(top->height() * 0.75)));
    if (settings)
        dialog->restoreGeometry(QByteArray::fromBase64(settings->get("DataPackDownloadGeometry").toByteArray()));

    // Metadata is used unless the setting turns it off; without settings it is used.
    const bool indexed = !(settings && settings->get("ModMetadataDisabled").toBool());
    auto* model = new DataPackFolderModel(folder, m_instance.get(), indexed, true);
    // A local, gone when this method returns, so the container may use it just while it is being
    // built below.
    GenericPageProvider provider(title);
    // Points into the page's own copy. The destructor deletes the dialog before the page's members
    // go.
    const ResourceDownloadServices* downloads = m_downloads ? &*m_downloads : nullptr;
    provider.addPage([this, model, downloads] { return new DataPackPage(m_instance.get(), model, downloads); });

    auto* layout = new QVBoxLayout(dialog);
    // Takes the Enter key, so it does not press a page's button.
    auto* focusStealer = new QPushButton(dialog);
    focusStealer->setDefault(true);
    focusStealer->hide();
    layout->addWidget(focusStealer);
    auto* container = new PageContainer(&provider, QString(), dialog);
    container->hidePageList();
    layout->addWidget(container);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, dialog);
    layout->addWidget(buttons);
    // The Close button has the reject role, so it ends in finished() as Escape does, and the
    // geometry is saved on both ways.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, container, &PageContainer::help);

    // The model goes with the dialog, after the page that reads it.
    model->setParent(dialog);
    connect(dialog, &QDialog::finished, this, [settings, dialog] {
        if (settings)
            settings->set("DataPackDownloadGeometry", QString::fromLatin1(dialog->saveGeometry().toBase64()));
        // Handed to Retirement rather than deleted, as this runs inside the dialog's own signal.
        Retirement::retire(dialog);
    });
    dialog->open();
}

void WorldListPage::mceditError()
{
    QMessageBox::warning(parentWidget(), tr("MCEdit failed to start!"),
                         tr("MCEdit failed to start.\nIt may be necessary to reinstall it."));
}

// The selection does not change here, so worldChanged() is not called and the action is disabled
// by hand, but just if the reset worked.
void WorldListPage::resetIconTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (index.isValid() && m_worlds->resetIcon(index.row()))
        ui->actionReset_Icon->setEnabled(false);
}

void WorldListPage::copySeedTriggered()
{
    const QModelIndex index = getSelectedWorld();
    if (!index.isValid())
        return;
    // Seeds are signed 64-bit numbers, so a negative one is copied with its minus sign.
    QGuiApplication::clipboard()->setText(QString::number(m_worlds->data(index, WorldList::SeedRole).toLongLong()));
}

void WorldListPage::refreshTriggered()
{
    m_worlds->update();
}

void WorldListPage::viewFolderTriggered()
{
    DesktopServices::openPath(m_worlds->dir().absolutePath(), true);
}

// popup() returns at once, so the menu has to delete itself when it closes. The position is
// relative to the viewport and not to the tree with its header, hence the mapping from there.
void WorldListPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = ui->toolBar->createContextMenu(this, tr("Context menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(ui->worldTreeView->viewport()->mapToGlobal(pos));
}

// Without the bar's toggle entry the user cannot hide the bar and lose the actions. The base class
// may return null.
QMenu* WorldListPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(ui->toolBar->toggleViewAction());
    return menu;
}

// Makes the Delete key in the tree act like the remove action, with the same question. Returning
// true keeps the tree from handling the key as well; other events take the normal way.
bool WorldListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->worldTreeView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeTriggered();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
