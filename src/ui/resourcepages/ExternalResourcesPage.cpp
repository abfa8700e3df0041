/*
 * Shows a resource folder as a filtered, sortable table and runs the actions on its rows: adding,
 * removing, toggling, downloading and updating. Selections are made in the proxy and mapped to the
 * folder model before use. Dialogs let events run while they are open, so longer actions hold the
 * resources themselves, ask folderWent() afterwards and look the rows up again. Downloads and
 * updates stay off until setupDownloads and setupUpdates are called; both end in runDownloads.
 * openedImpl and closedImpl bracket the time in which the folder is watched.
 */
#include "ExternalResourcesPage.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "filesystem/FileFacts.h"
#include "instances/BaseInstance.h"
#include "platform/DesktopServices.h"
#include "resources/ResourceDownloadTask.h"
#include "resources/ResourceFolderModel.h"
#include "settings/SettingsObject.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/Retirement.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/GatheringBox.h"
#include "ui/framework/InfoFrame.h"
#include "ui/framework/ModListView.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/resourcedownload/ResourceDownloadDialog.h"
#include "ui/resourcedownload/ResourceUpdateDialog.h"
#include "ui/resourcepages/NotAddedBox.h"
#include "ui/resourcepages/ResourceFolderColumns.h"
#include "ui/resourcepages/ResourceQuestionBoxes.h"
#include "ui/util/GuiUtil.h"
#include "ui/widgets/WideBar.h"

ExternalResourcesPage::ExternalResourcesPage(BaseInstance* instance, ResourceFolderModel* model, QWidget* parent)
    : QMainWindow(parent), m_instance(instance), m_model(model)
{
    // Comes first, because everything below uses the actions and widgets it creates.
    setupUi();
    m_toolBar->insertSpacer(actionViewFolder);

    m_proxyModel = m_model->createFilterProxyModel(this);
    m_proxyModel->setDynamicSortFilter(true);
    m_proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxyModel->setSourceModel(m_model);
    // Column -1 makes the filter look at every column instead of just the first.
    m_proxyModel->setFilterKeyColumn(-1);

    m_treeView->setModel(m_proxyModel);
    // Lets eventFilter see the plus and delete keys before the view does.
    m_treeView->installEventFilter(this);
    m_treeView->sortByColumn(1, Qt::AscendingOrder);
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(actionAddItem, &QAction::triggered, this, &ExternalResourcesPage::addItem);
    connect(actionRemoveItem, &QAction::triggered, this, &ExternalResourcesPage::removeItem);
    connect(actionEnableItem, &QAction::triggered, this, &ExternalResourcesPage::enableItem);
    connect(actionDisableItem, &QAction::triggered, this, &ExternalResourcesPage::disableItem);
    connect(actionViewHomepage, &QAction::triggered, this, &ExternalResourcesPage::viewHomepage);
    connect(actionViewFolder, &QAction::triggered, this, &ExternalResourcesPage::viewFolder);
    connect(actionViewConfigs, &QAction::triggered, this, &ExternalResourcesPage::viewConfigs);
    connect(m_treeView, &QWidget::customContextMenuRequested, this, &ExternalResourcesPage::ShowContextMenu);
    connect(m_treeView, &QAbstractItemView::activated, this, &ExternalResourcesPage::itemActivated);

    // setModel gives the view a new selection model, so it can be fetched and connected only after
    // that call.
    QItemSelectionModel* selection = m_treeView->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // The current index turns invalid when, for example, the last row goes; the frame
                // is then emptied rather than left showing a resource that is gone.
                if (current.isValid())
                    updateFrame(current, previous);
                else
                    m_frame->clear();
            });
    // A row's image is read on the pool and may land after the row was chosen.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this, selection](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (!roles.contains(Qt::DecorationRole))
                    return;
                const QModelIndex current = selection->currentIndex();
                // The reported range is in rows of the folder model, while the current index is a
                // proxy row, so it is mapped first. With the current resource at source row 4, a
                // change of rows 3 to 5 redraws the frame and one of rows 6 to 8 does not.
                const int row = m_proxyModel->mapToSource(current).row();
                if (current.isValid() && row >= first.row() && row <= last.row())
                    updateFrame(current, current);
            });
    connect(selection, &QItemSelectionModel::selectionChanged, this, &ExternalResourcesPage::reportHeader);
    connect(m_model, &ResourceFolderModel::updateFinished, this, &ExternalResourcesPage::reportHeader);
    connect(m_model, &ResourceFolderModel::parseFinished, this, &ExternalResourcesPage::reportHeader);
    // The page's own adds and drops, and those of the main window into this folder, say why a file did not land.
    connect(m_model, &ResourceFolderModel::installFinished, this,
            [this](const QString&, bool installed, const QString& reason) {
                if (!installed && !reason.isEmpty())
                    NotAddedBox::show(this, reason);
            });
    // A toggle of many rows that left some as they were says so once.
    connect(m_model, &ResourceFolderModel::toggleFinished, this, [this](bool toggled, const QString& reason) {
        if (!toggled && !reason.isEmpty())
            GatheringBox::show(this, tr("Not enabled or disabled"), reason);
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this, &ExternalResourcesPage::updateActions);
    // Inserted and removed rows matter apart from the selection: updating and exporting are
    // enabled by the folder having any rows at all.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ExternalResourcesPage::updateActions);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ExternalResourcesPage::updateActions);

    QHeaderView* head = m_treeView->header();
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(head, &QWidget::customContextMenuRequested, this, &ExternalResourcesPage::ShowHeaderContextMenu);

    m_columns = new ResourceFolderColumns(m_model, m_treeView);
    if (m_instance)
        m_columns->loadColumns();
    // Connected after the restore, so restoring stores nothing.
    connect(head, &QHeaderView::sectionResized, m_columns, [this] {
        if (m_instance)
            m_columns->saveColumns();
    });
    connect(m_filterEdit, &QLineEdit::textChanged, this, &ExternalResourcesPage::filterTextChanged);

    // Created here but handed to the model in openedImpl, so the model asks through this page just
    // while it is open.
    m_questions = new ResourceQuestionBoxes(this);
    // Gives the actions their first state, as no selection or row signal has arrived yet.
    updateActions();
}

// A page can be destroyed without having been closed. The model must then let go of the question
// boxes before they are deleted, or it would keep a dangling pointer; boxes that another page has
// registered since are left in place.
ExternalResourcesPage::~ExternalResourcesPage()
{
    if (m_model && m_model->questions() == m_questions)
        m_model->setQuestions(nullptr);
    delete m_questions;
}

// Tells whether work on the folder must stop, and is asked again after each dialog or wait because
// the answer can change meanwhile. A page without an instance counts as gone too, so steps behind
// this check do not run for it.
bool ExternalResourcesPage::folderWent() const
{
    return !m_instance || !m_model || m_instance->currentStatus() == BaseInstance::Gone;
}

void ExternalResourcesPage::setupUi()
{
    setObjectName("ExternalResourcesPage");
    resize(1042, 501);
    const auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        return action;
    };
    actionAddItem = makeAction("actionAddItem");
    actionRemoveItem = makeAction("actionRemoveItem");
    actionEnableItem = makeAction("actionEnableItem");
    actionDisableItem = makeAction("actionDisableItem");
    actionViewConfigs = makeAction("actionViewConfigs");
    actionViewFolder = makeAction("actionViewFolder");
    actionDownloadItem = makeAction("actionDownloadItem");
    actionUpdateItem = makeAction("actionUpdateItem");
    actionResetItemMetadata = makeAction("actionResetItemMetadata");
    actionVerifyItemDependencies = makeAction("actionVerifyItemDependencies");
    actionExportMetadata = makeAction("actionExportMetadata");
    actionChangeVersion = makeAction("actionChangeVersion");
    actionViewHomepage = makeAction("actionViewHomepage");
    // By default Qt may move an action into the macOS application menu on the strength of its
    // text; NoRole keeps these where they are placed.
    for (QAction* action : {actionResetItemMetadata, actionVerifyItemDependencies, actionChangeVersion})
        action->setMenuRole(QAction::NoRole);
    // Off until something allows them. updateActions later governs these except the download
    // action, which setupDownloads enables.
    for (QAction* action : {actionRemoveItem, actionEnableItem, actionDisableItem, actionDownloadItem, actionUpdateItem,
                            actionExportMetadata, actionChangeVersion, actionViewHomepage})
        action->setEnabled(false);

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* grid = new QGridLayout(central);
    grid->setObjectName("gridLayout");
    grid->setContentsMargins(0, 0, 0, 0);
    m_treeView = new ModListView(central);
    m_treeView->setObjectName("treeView");
    m_treeView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_treeView->setAcceptDrops(true);
    // Files can be dropped onto the list, but its rows cannot be dragged out.
    m_treeView->setDragDropMode(QAbstractItemView::DropOnly);
    // Spares the view from measuring each row, which holds as long as all rows are equally high.
    m_treeView->setUniformRowHeights(true);
    grid->addWidget(m_treeView, 0, 0, 1, 2);
    m_frame = new InfoFrame(central);
    m_frame->setObjectName("frame");
    m_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grid->addWidget(m_frame, 1, 0, 1, 2);
    m_filterEdit = new QLineEdit(central);
    m_filterEdit->setObjectName("filterEdit");
    grid->addWidget(m_filterEdit, 2, 0, 1, 2);
    setCentralWidget(central);

    m_toolBar = new WideBar(this);
    m_toolBar->setObjectName("actionsToolbar");
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setProperty("useDefaultAction", true);
    addToolBar(Qt::RightToolBarArea, m_toolBar);
    // Only the common actions go on the bar here. Those for downloading, updating, metadata and
    // configs exist already but are placed by the setup methods or by whoever else uses them.
    m_toolBar->addAction(actionAddItem);
    m_toolBar->addSeparator();
    m_toolBar->addAction(actionRemoveItem);
    m_toolBar->addAction(actionEnableItem);
    m_toolBar->addAction(actionDisableItem);
    m_toolBar->addSeparator();
    m_toolBar->addAction(actionViewHomepage);
    m_toolBar->addAction(actionViewFolder);
    retranslateUi();
}

void ExternalResourcesPage::retranslateUi()
{
    actionAddItem->setText(tr("&Add File"));
    actionAddItem->setToolTip(tr("Add a locally downloaded file."));
    actionRemoveItem->setText(tr("&Remove"));
    actionRemoveItem->setToolTip(tr("Remove all selected items."));
    actionEnableItem->setText(tr("&Enable"));
    actionEnableItem->setToolTip(tr("Enable all selected items."));
    actionDisableItem->setText(tr("&Disable"));
    actionDisableItem->setToolTip(tr("Disable all selected items."));
    actionViewConfigs->setText(tr("View &Configs"));
    actionViewConfigs->setToolTip(tr("Open the 'config' folder in the system file manager."));
    actionViewFolder->setText(tr("View &Folder"));
    actionViewFolder->setToolTip(tr("Open the folder in the system file manager."));
    actionDownloadItem->setText(tr("&Download"));
    actionDownloadItem->setToolTip(tr("Download resources from online mod platforms."));
    actionUpdateItem->setText(tr("Check for &Updates"));
    actionUpdateItem->setToolTip(
        tr("Try to check or update all selected resources (all resources if none are selected)."));
    actionResetItemMetadata->setText(tr("Reset Update Metadata"));
    actionVerifyItemDependencies->setText(tr("Verify Dependencies"));
    actionExportMetadata->setText(tr("Export List"));
    actionExportMetadata->setToolTip(tr("Export resource's metadata to text."));
    actionChangeVersion->setText(tr("Change Version"));
    actionChangeVersion->setToolTip(tr("Change a resource's version."));
    actionViewHomepage->setText(tr("View Homepage"));
    actionViewHomepage->setToolTip(tr("View the homepages of all selected items."));
    m_filterEdit->setPlaceholderText(tr("Search"));
    m_toolBar->setWindowTitle(tr("Actions"));
}

void ExternalResourcesPage::retranslate()
{
    retranslateUi();
}

// Sorting and filtering make proxy rows differ from model rows, so a selection must pass through
// here before it reaches the model. Its indexes() lists selected cells, not rows, so its length is
// no count of resources.
QItemSelection ExternalResourcesPage::sourceSelection() const
{
    return m_proxyModel->mapSelectionToSource(m_treeView->selectionModel()->selection());
}

QString ExternalResourcesPage::extraHeaderInfoString() const
{
    // Counts the folder model, not the proxy, so filtering does not change it: with 40 files and a
    // filter that leaves 3, the header still says 40 installed.
    const int installed = m_model->rowCount();
    if (m_treeView && m_treeView->selectionModel()) {
        const int selected = int(m_treeView->selectionModel()->selectedRows().size());
        if (selected > 0)
            return tr(" (%1 installed, %2 selected)").arg(installed).arg(selected);
    }
    return tr(" (%1 installed)").arg(installed);
}

void ExternalResourcesPage::reportHeader()
{
    // The callback is optional; until one is set, header changes go nowhere.
    if (updateHeaderExtra)
        updateHeaderExtra(id(), extraHeaderInfoString());
}

// Recomputes each state from scratch, so it can be connected to any signal that may affect one.
// Most actions need a selection; updating needs just a row in the folder, since without a
// selection it covers them all.
void ExternalResourcesPage::updateActions()
{
    const bool hasSelection = m_treeView->selectionModel()->hasSelection();
    const QList<Resource*> selected = m_model->selectedResources(sourceSelection().indexes());
    const bool hasResources = m_model->rowCount() > 0;
    actionUpdateItem->setEnabled(hasResources);
    actionResetItemMetadata->setEnabled(hasSelection);
    // The platform's project is known from the metadata alone, and a version can be chosen for one
    // resource at a time.
    actionChangeVersion->setEnabled(selected.size() == 1 && selected.first()->metadata());
    actionRemoveItem->setEnabled(hasSelection);
    actionEnableItem->setEnabled(hasSelection);
    actionDisableItem->setEnabled(hasSelection);
    const bool anyHomepage = std::any_of(selected.cbegin(), selected.cend(),
                                         [](const Resource* resource) { return !resource->homepage().isEmpty(); });
    actionViewHomepage->setEnabled(hasSelection && anyHomepage);
    actionExportMetadata->setEnabled(hasResources);
}

void ExternalResourcesPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    // An index that maps to no valid source row leaves the frame unchanged; at() needs a valid
    // row.
    if (m_model->validateIndex(source))
        m_frame->updateWithResource(m_model->at(source.row()));
}

// The activated index is ignored in favour of the selection, so pressing Enter with three rows
// selected toggles all three.
void ExternalResourcesPage::itemActivated(const QModelIndex&)
{
    m_model->setResourceEnabled(sourceSelection().indexes(), EnableAction::TOGGLE);
}

void ExternalResourcesPage::filterTextChanged(const QString& text)
{
    m_searchText = text;
    // The text is used as a regular expression, not literally: "1.2" also finds "1x2", as the dot
    // stands for any character. Empty text shows every row.
    m_proxyModel->setFilterRegularExpression(QRegularExpression(text, QRegularExpression::CaseInsensitiveOption));
}

void ExternalResourcesPage::addItem()
{
    const QString caption =
        tr("Select %1", "Select whatever type of files the page contains. Example: 'Loader Mods'").arg(displayName());
    // replace() leaves a filter without a placeholder as it is, where arg() would print a warning.
    const QString filter = QString(fileDialogFilter).replace("%1", displayName());
    const QString start = m_instance && m_instance->globalSettings()
                              ? m_instance->globalSettings()->get("CentralModsDir").toString()
                              : QString();
    const QStringList paths = GuiUtil::BrowseForFiles(helpPage(), caption, filter, start, parentWidget());
    // The file dialog may have been open for long. A cancelled one gives an empty list, so the
    // loop below does nothing.
    if (folderWent())
        return;
    for (const QString& path : paths)
        m_model->installOrTell(path);
}

// Asks according to what is selected: one file goes on without a question, one folder is asked
// about by name, and two or more items by their number, so three mods give "3 items". removeItems
// may then ask once more if the game is running.
void ExternalResourcesPage::removeItem()
{
    // Taken before any question and held by shared pointer, so what is removed is what the user
    // was asked about, even if the rows or the selection change meanwhile.
    const QList<Resource::Ptr> selected = m_model->heldResources(sourceSelection().indexes());
    const qsizetype rows = selected.size();
    const bool folder = std::any_of(selected.cbegin(), selected.cend(), [](const Resource::Ptr& resource) {
        return resource->type() == ResourceType::FOLDER;
    });
    const QString firstName = rows > 0 ? selected.first()->fileinfo().fileName() : QString();
    QString question;
    if (rows < 2 && folder)
        question = tr("You are about to remove the folder \"%1\".\n"
                      "This may be permanent and it will be gone from the parent folder.\n\nAre you sure?")
                       .arg(firstName);
    else if (rows >= 2)
        question = tr("You are about to remove %1 items.\n"
                      "This may be permanent and they will be gone from the folder.\n\nAre you sure?")
                       .arg(rows);
    if (!question.isEmpty()) {
        QMessageBox* box = CustomMessageBox::selectable(this, tr("Confirm Removal"), question, QMessageBox::Warning,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        // Closing the box counts as No, as does a folder that went while the question was open.
        if (answer != QMessageBox::Yes || folderWent())
            return;
    }
    removeItems(selected);
}

// Adds the warning for a running game and then deletes. Subject to that answer, it takes the
// resources rather than rows, so the caller may have asked a question of its own first.
void ExternalResourcesPage::removeItems(const QList<Resource::Ptr>& resources)
{
    if (m_instance && m_instance->isRunning()) {
        QMessageBox* box = CustomMessageBox::selectable(
            this, tr("Confirm Delete"),
            tr("If you remove this resource while the game is running it may crash your game.\n"
               "Are you sure you want to do this?"),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes || folderWent())
            return;
    }
    // Rows are looked up at the last moment; indexes taken before the box could by now point at
    // other files.
    m_model->deleteResources(stillShown(resources));
}

// Turns held resources back into the rows they have now, dropping those the model no longer has.
// With five held and four found, four indexes are returned and the missing file is named in the
// log; equal counts skip that search.
QModelIndexList ExternalResourcesPage::stillShown(const QList<Resource::Ptr>& resources) const
{
    const QModelIndexList shown = m_model->indexesOf(resources);
    if (shown.size() != resources.size()) {
        for (const Resource::Ptr& resource : resources) {
            if (!m_model->holds(*resource))
                qWarning() << "Left alone, as it changed on disk while the question was open:"
                           << resource->fileinfo().fileName();
        }
    }
    return shown;
}

// Asks for one state for the whole selection, unlike itemActivated, which toggles.
void ExternalResourcesPage::enableItem()
{
    m_model->setResourceEnabled(sourceSelection().indexes(), EnableAction::ENABLE);
}

void ExternalResourcesPage::disableItem()
{
    m_model->setResourceEnabled(sourceSelection().indexes(), EnableAction::DISABLE);
}

void ExternalResourcesPage::viewHomepage()
{
    // Opens one page per selected resource; those whose homepage is empty or not a web link are
    // skipped.
    for (const Resource* resource : m_model->selectedResources(sourceSelection().indexes())) {
        const QString homepage = resource->homepage();
        // Only web pages: a homepage from a file may name anything.
        if (isOpenableLink(homepage))
            DesktopServices::openUrl(QUrl(homepage));
    }
}

void ExternalResourcesPage::viewConfigs()
{
    if (m_instance)
        DesktopServices::openPath(m_instance->instanceConfigFolder(), true);
}

void ExternalResourcesPage::viewFolder()
{
    DesktopServices::openPath(m_model->dir().absolutePath(), true);
}

void ExternalResourcesPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = m_toolBar->createContextMenu(this, tr("Context menu"));
    // exec() returns once the menu has closed, after which this one-off menu can be deleted.
    menu->exec(m_treeView->mapToGlobal(pos));
    delete menu;
}

void ExternalResourcesPage::ShowHeaderContextMenu(const QPoint& pos)
{
    // Column settings are loaded and saved only with an instance, so without one no column menu is
    // offered.
    if (!m_instance)
        return;
    QMenu* menu = m_columns->createHeaderContextMenu();
    menu->exec(m_treeView->mapToGlobal(pos));
    menu->deleteLater();
}

QMenu* ExternalResourcesPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    // Takes away the entry that would hide the action bar. Qt returns null when there is nothing
    // to list, hence the check.
    if (menu)
        menu->removeAction(m_toolBar->toggleViewAction());
    return menu;
}

bool ExternalResourcesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_treeView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Plus) {
            addItem();
            // Returning true keeps the key from the tree view, which would otherwise react to plus
            // itself by trying to expand the row.
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            removeItem();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Makes this page the one the model asks, starts watching the folder and restores which bar
// buttons are visible. That state is stored per page id, as Base64 text because it is raw bytes; a
// setting registered just now has no value and yields an empty state.
void ExternalResourcesPage::openedImpl()
{
    m_model->setQuestions(m_questions);
    m_model->startWatching();
    if (m_instance && m_instance->globalSettings()) {
        m_toolbarStateSetting =
            m_instance->globalSettings()->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QVariant());
        m_toolBar->setVisibilityState(QByteArray::fromBase64(m_toolbarStateSetting->get().toString().toUtf8()));
    }
}

// Undoes openedImpl: it withdraws the question boxes unless another page has put its own in place,
// stops the watching and saves the bar's state. The setting exists only if the page was opened
// with an instance that has global settings.
void ExternalResourcesPage::closedImpl()
{
    if (m_model->questions() == m_questions)
        m_model->setQuestions(nullptr);
    m_model->stopWatching();
    if (m_toolbarStateSetting)
        m_toolbarStateSetting->set(QString::fromUtf8(m_toolBar->getVisibilityState().toBase64()));
}

// Must run before setupDownloads and setupUpdates, since both place their actions relative to this
// one.
void ExternalResourcesPage::placeResetMetadataAction()
{
    m_toolBar->insertActionBefore(actionAddItem, actionResetItemMetadata);
}

// The question needs a %1 for the number of resources. It is put only for two or more; a single
// resource is reset straight away and an empty selection does nothing.
void ExternalResourcesPage::resetSelectedMetadata(const QString& question)
{
    const QList<Resource::Ptr> selected = m_model->heldResources(sourceSelection().indexes());
    const qsizetype count = selected.size();
    if (count == 0)
        return;
    if (count > 1) {
        QMessageBox* box =
            CustomMessageBox::selectable(this, tr("Confirm Removal"), question.arg(count), QMessageBox::Warning,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes || folderWent())
            return;
    }
    m_model->deleteMetadata(stillShown(selected));
}

// Switches downloading on for a page and is meant to run once, as each call connects the actions
// again. It must come after placeResetMetadataAction and before setupUpdates, which takes the
// anchor off the bar. The bar then goes from reset, add to download, reset, change version, add.
void ExternalResourcesPage::setupDownloads(const QString& text,
                                           const QString& toolTip,
                                           const QString& changeVersionToolTip,
                                           const QString& metadataDisabledText,
                                           const QString& runName,
                                           DownloadDialogMaker makeDialog)
{
    m_makeDownloadDialog = std::move(makeDialog);
    m_metadataDisabledText = metadataDisabledText;
    m_downloadRunName = runName;
    actionDownloadItem->setText(text);
    actionDownloadItem->setToolTip(toolTip);
    actionDownloadItem->setEnabled(true);
    m_toolBar->insertActionBefore(actionResetItemMetadata, actionDownloadItem);
    connect(actionDownloadItem, &QAction::triggered, this, &ExternalResourcesPage::downloadItems);
    // An empty tooltip keeps the general one from retranslateUi.
    if (!changeVersionToolTip.isEmpty())
        actionChangeVersion->setToolTip(changeVersionToolTip);
    m_toolBar->insertActionAfter(actionResetItemMetadata, actionChangeVersion);
    connect(actionChangeVersion, &QAction::triggered, this, &ExternalResourcesPage::changeItemVersion);
}

// Both platform actions and the update check pass through here. It is also their null check: once
// it returns true, they use m_instance without testing it again.
bool ExternalResourcesPage::platformActionAllowed()
{
    return m_instance && m_instance->typeName() == "Minecraft";
}

// Opens the dialog without waiting for it; open() returns at once and downloadDialogFinished takes
// over when the user is done. The maker is passed false here and true when a version is to be
// changed.
void ExternalResourcesPage::downloadItems()
{
    if (!m_makeDownloadDialog || !platformActionAllowed())
        return;
    m_downloadDialog = m_makeDownloadDialog(false);
    connect(this, &QObject::destroyed, m_downloadDialog, &QDialog::close);
    connect(m_downloadDialog, &QDialog::finished, this, &ExternalResourcesPage::downloadDialogFinished);
    m_downloadDialog->open();
}

// Opens the download dialog on the project of the one selected resource. The conditions of
// updateActions are tested again, because a page can offer this method as a slot of its own that
// bypasses the disabled action.
void ExternalResourcesPage::changeItemVersion()
{
    if (!m_makeDownloadDialog || !platformActionAllowed())
        return;
    SettingsObject* global = m_instance->globalSettings();
    // Without global settings the metadata counts as enabled. This test comes before the selection
    // is looked at, so the user learns the reason first.
    if (global && global->get("ModMetadataDisabled").toBool()) {
        QMessageBox::critical(this, tr("Error"), m_metadataDisabledText, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    const QModelIndexList rows = m_treeView->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const QModelIndex source = m_proxyModel->mapToSource(rows.first());
    if (!m_model->validateIndex(source))
        return;
    const auto metadata = m_model->at(source.row()).metadata();
    if (!metadata)
        return;
    m_downloadDialog = m_makeDownloadDialog(true);
    connect(this, &QObject::destroyed, m_downloadDialog, &QDialog::close);
    connect(m_downloadDialog, &QDialog::finished, this, &ExternalResourcesPage::downloadDialogFinished);
    // A copy, so the dialog's metadata stays valid and unaffected if the folder is reloaded while
    // it is open. It is set before the dialog opens.
    m_downloadDialog->setResourceMetadata(std::make_shared<Packwiz::V1::Mod>(*metadata));
    m_downloadDialog->open();
}

// A rejected dialog gives 0 and starts no run. The tasks are fetched while the dialog still
// exists, and it is retired only after the downloads have ended.
void ExternalResourcesPage::downloadDialogFinished(int result)
{
    if (result && !folderWent()) {
        QList<Task::Ptr> tasks;
        if (m_downloadDialog) {
            for (const auto& task : m_downloadDialog->getTasks())
                tasks.append(task);
        } else {
            qWarning() << "ResourceDownloadDialog vanished before we could collect tasks!";
        }
        runDownloads(m_downloadRunName, tasks);
    }
    // Tested again because runDownloads lets events run, in which the dialog may have gone.
    if (m_downloadDialog)
        Retirement::retire(m_downloadDialog);
}

// Runs the tasks together behind a progress dialog and returns when that closes. The run is a raw
// pointer that whichever of the three handlers fires retires, so it must not be used after
// execWithTask. The handlers show their boxes without waiting, so they do not hold up the end of
// the run.
void ExternalResourcesPage::runDownloads(const QString& name, const QList<Task::Ptr>& tasks)
{
    SettingsObject* global = m_instance ? m_instance->globalSettings() : nullptr;
    const int limit = global ? global->get("NumberOfConcurrentDownloads").toInt() : 6;
    // Falls back to 6 at once when there are no settings or the stored number is not positive: 3
    // stays 3, while 0 becomes 6.
    auto* run = new ConcurrentTask(name, limit > 0 ? limit : 6);
    connect(run, &Task::failed, this, [this, run](const QString& reason) {
        // A failure that has already been answered elsewhere gets no second box.
        if (!run->failureAnswered())
            CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical)->show();
        Retirement::retire(run);
    });
    connect(run, &Task::aborted, this, [this, run] {
        CustomMessageBox::selectable(this, tr("Aborted"), tr("Download stopped by user."), QMessageBox::Information)
            ->show();
        Retirement::retire(run);
    });
    connect(run, &Task::succeeded, this, [this, run] {
        const QStringList warnings = run->warnings();
        if (!warnings.isEmpty())
            CustomMessageBox::selectable(this, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning)->show();
        Retirement::retire(run);
    });
    for (const Task::Ptr& task : tasks)
        run->addTask(task);
    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    progress.execWithTask(run);
    // Rereads the folder however the run ended, since some files may have landed before a failure
    // or an abort.
    if (!folderWent())
        m_model->update();
}

// Switches the update check on. The registry is kept by address, so it must outlive the page. The
// reset action serves as the anchor for the update action and then moves into its menu: download,
// reset, change version becomes download, update, change version.
void ExternalResourcesPage::setupUpdates(const UpdateTexts& texts,
                                         const QString& firstEntryText,
                                         const QList<QAction*>& extraEntries,
                                         const ModPlatform::PlatformRegistry& platforms)
{
    m_updateTexts = texts;
    m_updatePlatforms = &platforms;
    actionUpdateItem->setToolTip(texts.toolTip);
    m_toolBar->insertActionBefore(actionResetItemMetadata, actionUpdateItem);
    m_toolBar->removeAction(actionResetItemMetadata);
    // The lambda drops the checked flag that triggered carries, so it cannot end up as
    // includeDependencies.
    connect(actionUpdateItem, &QAction::triggered, this, [this] { updateItems(false); });
    auto* menu = new QMenu(this);
    QAction* check = menu->addAction(firstEntryText.isEmpty() ? actionUpdateItem->text() : firstEntryText);
    connect(check, &QAction::triggered, this, [this] { updateItems(false); });
    for (QAction* entry : extraEntries)
        menu->addAction(entry);
    menu->addAction(actionResetItemMetadata);
    actionUpdateItem->setMenu(menu);
}

// Checks for updates, lets the user review them and downloads the accepted ones. Each early return
// is a reason to stop: no setup, metadata disabled, a refusal while the game runs, nothing to
// check, an aborted check, nothing newer or a rejected review.
void ExternalResourcesPage::updateItems(bool includeDependencies)
{
    // Without setupUpdates the page has no check to run.
    if (!m_updatePlatforms || !platformActionAllowed())
        return;
    SettingsObject* global = m_instance->globalSettings();
    if (global && global->get("ModMetadataDisabled").toBool()) {
        QMessageBox::critical(this, tr("Error"), m_updateTexts.metadataDisabled, QMessageBox::Ok,
                              QMessageBox::NoButton);
        return;
    }
    if (m_instance->isRunning()) {
        QMessageBox* box =
            CustomMessageBox::selectable(this, tr("Confirm Update"), m_updateTexts.runningQuestion,
                                         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int answer = box->exec();
        box->deleteLater();
        if (answer != QMessageBox::Yes || folderWent())
            return;
    }
    // Gathered after the question about the running game, so it reflects the selection as it is
    // now. With nothing selected the whole folder is checked; an empty folder ends here silently.
    QList<Resource::Ptr> candidates = m_model->heldResources(sourceSelection().indexes());
    const bool fromSelection = !candidates.isEmpty();
    if (!fromSelection)
        candidates = m_model->heldResources();
    if (candidates.isEmpty())
        return;
    ResourceUpdateDialog dialog(this, m_instance, m_model, candidates, includeDependencies, updateLoaders(),
                                *m_updatePlatforms);
    // Must come before wasAborted() and hasNoUpdates(), which report on this check.
    dialog.checkCandidates();
    // Nothing is left to tell about a folder that went during the run.
    if (folderWent())
        return;
    // Looked at first, so that a check broken off early is not announced as everything being up to
    // date.
    if (dialog.wasAborted()) {
        CustomMessageBox::selectable(this, tr("Aborted"), m_updateTexts.aborted, QMessageBox::Warning)->show();
        return;
    }
    if (dialog.hasNoUpdates()) {
        // A single candidate is named, even if it is the folder's only file; with more, the
        // wording depends on whether they were selected.
        QString text = tr("'%1' is up-to-date! :)").arg(candidates.first()->name());
        if (candidates.size() > 1)
            text = fromSelection ? m_updateTexts.selectionUpToDate : m_updateTexts.folderUpToDate;
        QMessageBox* box = CustomMessageBox::selectable(this, tr("Update checker"), text);
        box->exec();
        box->deleteLater();
        return;
    }
    if (dialog.exec() != QDialog::Accepted || folderWent())
        return;
    // The review was open meanwhile: a file that changed under it is not replaced by what was offered for it.
    const QList<ResourceUpdateDialog::Reviewed> rows = dialog.reviewed();
    QList<FileFacts> files;
    for (const ResourceUpdateDialog::Reviewed& row : rows)
        files.append(row.candidate ? row.candidate->fileFacts() : FileFacts());
    runOnPoolFor(
        this, [files] { return changedOnDisk(files); },
        [this, rows](const QList<bool>& changed) {
            if (folderWent())
                return;
            QList<Task::Ptr> tasks;
            QStringList left;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // The answers line up with the rows: for A, B and C with false, true, false, A and
                // C are downloaded and B is listed as left alone. value() gives false for a
                // position without an answer.
                if (changed.value(i)) {
                    left.append(rows.at(i).name);
                    continue;
                }
                // Tells the task which resource its download takes the place of, after that file
                // was found unchanged.
                rows.at(i).task->setReplaced(rows.at(i).candidate);
                tasks.append(rows.at(i).task);
            }
            if (!left.isEmpty())
                CustomMessageBox::selectable(
                    this, tr("Left as they are"),
                    tr("These files changed while the updates were reviewed and were not updated:\n%1")
                        .arg(left.join('\n')),
                    QMessageBox::Warning)
                    ->show();
            runDownloads(m_updateTexts.runName, tasks);
        });
}
