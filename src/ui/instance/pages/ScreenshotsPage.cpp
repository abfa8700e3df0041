/*
 * Shows the PNG files of one folder through a file model wrapped by a filtering proxy, and acts on
 * the rows selected in the list. The view deals in proxy indexes, so an index is mapped to the
 * source model before a file is looked up. Opening the page makes the folder if needed, roots the
 * view there and restores the tool bar; closing it stores the tool bar's state. Reading an image
 * and removing files go to the pool, with paths worked out beforehand on the page's side. An
 * upload instead holds its caller in a progress dialog, and m_uploadActive marks that time for the
 * rest of the page.
 */
#include "ScreenshotsPage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "net/NetJob.h"
#include "platform/DesktopServices.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "sharing/ImgurAlbumCreation.h"
#include "sharing/ImgurUpload.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "tasks/ReleaseAfterWatches.h"
#include "tasks/SequentialTask.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/pages/CenteredEditingDelegate.h"
#include "ui/instance/pages/FilterModel.h"
#include "ui/instance/pages/ScreenshotsFSModel.h"
#include "ui/util/GuiUtil.h"
#include "ui/widgets/WideBar.h"

namespace {
// Clears the upload flag when the upload and its result box are over, whichever way they end.
class ScreenshotUploadGuard
{
public:
    // The flag goes up as the guard is built, so the many early returns of uploadTriggered need no
    // clearing of their own.
    explicit ScreenshotUploadGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScreenshotUploadGuard() { m_flag = false; }
    Q_DISABLE_COPY_MOVE(ScreenshotUploadGuard)

private:
    // Refers to the page's own m_uploadActive, so the page has to outlive the guard.
    bool& m_flag;
};

// Waits for the answer in a nested event loop: rows, selection and even the page may change before
// this returns, so callers copy what they need first. The box goes by deleteLater, once control is
// back in the event loop. The result is the button pressed, to be compared with QMessageBox::Yes.
int execScreenshotsBox(QMessageBox* box)
{
    const int answer = box->exec();
    box->deleteLater();
    return answer;
}

// Returns at once and leaves the box to delete itself when closed. The reports use this because
// they are called from signal handlers, which would otherwise be held up until the player closes
// the box.
void showScreenshotsReport(QMessageBox* box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
}  // namespace

// The models are made and joined before setupUi, but the view gets no model here: showFolder sets
// it once the folder is there. Until then the list has no selection model, which selectedIndexes
// allows for.
ScreenshotsPage::ScreenshotsPage(QString folder, SettingsObject* settings, const Net::Context* net, QWidget* parent)
    : QMainWindow(parent)
    , m_folder(std::move(folder))
    , m_settings(settings)
    , m_net(net)
    , m_imageHostApiBase(ImgurUpload::defaultApiBase())
    , m_albumUrlPattern(ImgurAlbumCreation::defaultAlbumUrlPattern())
{
    // Neither model gets a QObject parent: the shared pointers own them, so that the destructor
    // can hand them on to live longer than the page.
    m_model = std::make_shared<ScreenshotsFSModel>();
    m_filterModel = std::make_shared<FilterModel>();
    m_filterModel->setSourceModel(m_model.get());
    m_model->setFilter(QDir::Files);
    // QFileSystemModel is read-only by default, and would then offer no renaming and take no
    // drops.
    m_model->setReadOnly(false);
    m_model->setNameFilters({"*.png"});
    // Files that do not match the name filter are hidden; with true they would stay in the list,
    // greyed out.
    m_model->setNameFilterDisables(false);
    connect(m_model.get(), &ScreenshotsFSModel::renameRefused, this, &ScreenshotsPage::reportRenameRefused);

    setupUi();
    connect(listView, &QListView::customContextMenuRequested, this, &ScreenshotsPage::showContextMenu);
    connect(listView, &QListView::activated, this, &ScreenshotsPage::onItemActivated);
}

ScreenshotsPage::~ScreenshotsPage()
{
    // The view must let go of the proxy before the proxy goes, and the proxy before its source.
    listView->setModel(nullptr);
    // Closing a folder watch whose removal the kernel has not settled waits for it: the models drop their
    // watches now and go once the removal has settled.
    m_filterModel->setSourceModel(nullptr);
    // An empty root path ends the watching of the folder. It has to come before the hand-over
    // below, which moves both pointers out and leaves the members null.
    m_model->setRootPath(QString());
    releaseAfterWatchesSettle({std::move(m_filterModel), std::move(m_model)});
}

// Builds the widgets in code, in an order that matters at the end: retranslateUi writes to the
// actions and the tool bar, so it can run only when they exist.
void ScreenshotsPage::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("ScreenshotsPage");
    // Actions are children of the page, which deletes them. They get their texts later, from
    // retranslateUi, so that a change of language can set them again.
    const auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        return action;
    };
    actionUpload = makeAction("actionUpload");
    actionDelete = makeAction("actionDelete");
    actionRename = makeAction("actionRename");
    actionView_Folder = makeAction("actionView_Folder");
    actionCopy_Image = makeAction("actionCopy_Image");
    actionCopy_File_s = makeAction("actionCopy_File_s");

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* layout = new QHBoxLayout(central);
    layout->setObjectName("horizontalLayout");
    layout->setContentsMargins(0, 0, 0, 0);
    listView = new QListView(central);
    listView->setObjectName("listView");
    listView->setDropIndicatorShown(false);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView->setSelectionBehavior(QAbstractItemView::SelectItems);
    listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listView->setMovement(QListView::Snap);
    layout->addWidget(listView);
    setCentralWidget(central);

    toolBar = new WideBar(this);
    toolBar->setObjectName("toolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::RightToolBarArea, toolBar);
    for (QAction* action :
         {actionUpload, actionCopy_Image, actionCopy_File_s, actionDelete, actionRename, actionView_Folder})
        toolBar->addAction(action);
    toolBar->insertSpacer(actionView_Folder);

    // A cell of 192 by 160 around an icon of 128 by 128 leaves 32 pixels of height for the file
    // name and 64 of width around the picture.
    listView->setIconSize(QSize(128, 128));
    listView->setGridSize(QSize(192, 160));
    listView->setSpacing(9);
    // Lays the items out in batches, with events handled in between, so a folder of many
    // screenshots does not freeze the window.
    listView->setLayoutMode(QListView::Batched);
    // Icon mode changes just the list properties that were not set explicitly, so the Snap
    // movement, grid and spacing chosen above stay as they are.
    listView->setViewMode(QListView::IconMode);
    listView->setResizeMode(QListView::Adjust);
    // Clicks and keys do not open the name editor by themselves; renameTriggered opens it by
    // calling edit(), which these triggers do not hold back.
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the page is made its parent.
    listView->setItemDelegate(new CenteredEditingDelegate(this));
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The page sees the list's key presses before the list does; eventFilter picks out those it
    // handles.
    listView->installEventFilter(this);

    retranslateUi();
    connect(actionCopy_Image, &QAction::triggered, this, &ScreenshotsPage::copyImageTriggered);
    connect(actionCopy_File_s, &QAction::triggered, this, &ScreenshotsPage::copyFilesTriggered);
    connect(actionView_Folder, &QAction::triggered, this, &ScreenshotsPage::viewFolderTriggered);
    connect(actionUpload, &QAction::triggered, this, &ScreenshotsPage::uploadTriggered);
    connect(actionDelete, &QAction::triggered, this, &ScreenshotsPage::deleteTriggered);
    connect(actionRename, &QAction::triggered, this, &ScreenshotsPage::renameTriggered);
}

void ScreenshotsPage::retranslateUi()
{
    actionUpload->setText(tr("Upload"));
    actionDelete->setText(tr("Delete"));
    actionRename->setText(tr("Rename"));
    actionView_Folder->setText(tr("View Folder"));
    actionCopy_Image->setText(tr("Copy Image"));
    actionCopy_Image->setToolTip(tr("Copy Image"));
    actionCopy_File_s->setText(tr("Copy File(s)"));
    actionCopy_File_s->setToolTip(tr("Copy File(s)"));
    toolBar->setWindowTitle(tr("Actions"));
}

void ScreenshotsPage::setImageHost(const QUrl& apiBase, const QString& albumUrlPattern)
{
    m_imageHostApiBase = apiBase;
    m_albumUrlPattern = albumUrlPattern;
}

// Runs at each opening once the folder exists. setRootPath answers with an index of the source
// model, while the view shows the proxy, hence the mapping before setRootIndex.
void ScreenshotsPage::showFolder()
{
    const QModelIndex root = m_model->setRootPath(QDir(m_folder).absolutePath());
    // Column 3 is the modification time: newest first. Sorted once the folder is known: a sort without a root
    // looks at every folder of the path from the file system's root.
    m_model->sort(3, Qt::DescendingOrder);
    if (root.isValid()) {
        // The model has to be set first: setting it gives the view the selection model connected
        // below, and the root index must belong to the view's current model.
        listView->setModel(m_filterModel.get());
        connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ScreenshotsPage::onCurrentSelectionChanged);
        // No selection signal has come yet, so the actions are brought into line by hand: with
        // nothing selected, just View Folder stays enabled.
        onCurrentSelectionChanged(listView->selectionModel()->selection());
        listView->setRootIndex(m_filterModel->mapFromSource(root));
    } else {
        // Without a model the view has no selection model either, and selectedIndexes then answers
        // with an empty list.
        listView->setModel(nullptr);
    }
}

// Three cases: the folder is known to exist and is shown at once; it is being made and nothing
// more is asked; or the making starts now. A failed attempt leaves m_valid false and clears
// m_makingFolder, so the next opening tries again.
void ScreenshotsPage::openedImpl()
{
    if (m_valid) {
        showFolder();
    } else if (!m_makingFolder) {
        // The folder is made on the pool; the list stays empty until it is there.
        m_makingFolder = true;
        // The folder's path is copied into the work, which therefore reads no member of the page
        // from a pool thread.
        runOnPoolFor(
            this, [folder = m_folder] { return FS::ensureFolderPathExists(folder); },
            [this](bool made) {
                m_makingFolder = false;
                m_valid = made;
                if (made)
                    showFolder();
            });
    }
    // The key is built from the page's id, here WideBarVisibility_screenshots, so pages do not
    // overwrite each other's state. The state is raw bytes and the setting holds text, hence
    // base64 both here and in closedImpl.
    m_wideBarSetting = m_settings->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QString());
    toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
}

// The setting is null until openedImpl has run once; there is then no state to keep.
void ScreenshotsPage::closedImpl()
{
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(toolBar->getVisibilityState().toBase64()));
}

// The indexes returned belong to the proxy, one for each selected file. They describe the rows as
// they are now, so callers that open a question turn them into paths first.
QModelIndexList ScreenshotsPage::selectedIndexes() const
{
    if (!listView->selectionModel())
        return {};
    // Selecting all selects every column of the folder's model; the view shows one.
    QModelIndexList shown = listView->selectionModel()->selectedIndexes();
    // The file system model has four columns: selecting all of 10 files gives 40 indexes, and
    // keeping the shown column brings that back to 10. Without it, counts would be wrong and files
    // would be handled several times.
    shown.removeIf([column = listView->modelColumn()](const QModelIndex& index) { return index.column() != column; });
    return shown;
}

// Takes an index of the proxy, as the view and its selection give them; an index of the source
// model must not be passed in.
QFileInfo ScreenshotsPage::fileInfoOf(const QModelIndex& index) const
{
    return m_model->fileInfo(m_filterModel->mapToSource(index));
}

// The signal's argument holds just the newly selected part, so it is ignored and the whole
// selection is read again. An action is enabled when the entire selection allows it.
void ScreenshotsPage::onCurrentSelectionChanged(const QItemSelection&)
{
    const QModelIndexList selected = selectedIndexes();
    // Both start as false for an empty selection; otherwise they start as true and a single file
    // without the permission turns them off.
    bool allReadable = !selected.isEmpty();
    bool allWritable = !selected.isEmpty();
    for (const QModelIndex& index : selected) {
        if (!index.isValid())
            break;
        // What the folder's model learnt when it listed the file; asking it looks at nothing on the disk.
        const QFile::Permissions permissions = m_model->permissions(m_filterModel->mapToSource(index));
        if (!(permissions & QFile::ReadUser))
            allReadable = false;
        if (!(permissions & QFile::WriteUser))
            allWritable = false;
    }
    // Take three files, one of them write-protected: Upload and Copy File(s) are on, Delete and
    // Rename are off, and Copy Image is off because three are selected.
    actionUpload->setEnabled(allReadable);
    actionCopy_File_s->setEnabled(allReadable);
    actionCopy_Image->setEnabled(allReadable && selected.size() == 1);
    actionDelete->setEnabled(allWritable);
    actionRename->setEnabled(allWritable);
    actionView_Folder->setEnabled(true);
}

// popup() returns at once, unlike exec(), so the menu has to delete itself on closing. Copy Image
// is taken out of this menu for several files, as it handles one.
void ScreenshotsPage::showContextMenu(const QPoint& position)
{
    QMenu* menu = toolBar->createContextMenu(this, tr("Context menu"));
    if (selectedIndexes().size() > 1)
        menu->removeAction(actionCopy_Image);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(listView->mapToGlobal(position));
}

// Qt's own menu lists a show/hide entry for the tool bar. It is removed, so the player cannot hide
// the page's actions there. The base class gives null when it has nothing to list.
QMenu* ScreenshotsPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(toolBar->toggleViewAction());
    return menu;
}

// Handles the keys for copy, rename and delete and returns true, so the list does not act on them
// too. For the copy key the list would otherwise put the current item's text on the clipboard in
// place of the files.
bool ScreenshotsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != listView || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->matches(QKeySequence::Copy)) {
        copyFilesTriggered();
        return true;
    }
    if (keyEvent->key() == Qt::Key_F2) {
        renameTriggered();
        return true;
    }
    if (keyEvent->key() == Qt::Key_Delete) {
        deleteTriggered();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void ScreenshotsPage::onItemActivated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    DesktopServices::openPath(fileInfoOf(index));
}

// Takes the first selected file. Its path is worked out before the work starts, since the model
// belongs to the GUI thread and must not be asked from the pool; the clipboard, too, is set
// outside the pool's part.
void ScreenshotsPage::copyImageTriggered()
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    // A screenshot is megabytes of PNG: decoded on the pool, handed back through the application, which
    // outlives the page.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [path = fileInfoOf(selected.first()).absoluteFilePath()] { return QImage(path); },
        [](const QImage& image) { QApplication::clipboard()->setImage(image); });
}

void ScreenshotsPage::copyFilesTriggered()
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    // Percent-encoded local file addresses are right for any name (spaces, non-ASCII) and any locale.
    QByteArray uriList;
    // The uri-list format ends each address with a carriage return and a line feed. A file named
    // "a b.png" goes in as "a%20b.png".
    for (const QModelIndex& index : selected)
        uriList += QUrl::fromLocalFile(fileInfoOf(index).absoluteFilePath()).toEncoded() + "\r\n";
    auto* mimeData = new QMimeData();
    mimeData->setData("text/uri-list", uriList);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mimeData);
}

void ScreenshotsPage::deleteTriggered()
{
    const QModelIndexList selected = selectedIndexes();
    // The rows may change while the question is open; the paths name what was chosen.
    QStringList paths;
    for (const QModelIndex& index : selected)
        paths.append(fileInfoOf(index).absoluteFilePath());
    const auto count = selected.size();
    // Becomes null if the page is destroyed while the question is open. It is tested before the
    // list and the model are touched below.
    const QPointer<ScreenshotsPage> page(this);
    const QString text =
        count < 2 ? tr("You are about to delete the selected screenshot.\nThis may be permanent and it will be gone "
                       "from the folder.\n\nAre you sure?")
                  : tr("You are about to delete %1 screenshots.\nThis may be permanent and they will be gone from "
                       "the folder.\n\nAre you sure?")
                        .arg(count);
    if (execScreenshotsBox(CustomMessageBox::selectable(this, tr("Confirm Deletion"), text, QMessageBox::Warning,
                                                        QMessageBox::Yes | QMessageBox::No)) != QMessageBox::Yes ||
        !page)
        return;
    // Every removed row would otherwise update a selection of hundreds of rows.
    listView->selectionModel()->clear();
    // A trash move per file, on the pool, after the renames and drops asked before; the folder's model drops the
    // rows as the files go.
    m_model->changes().run(nullptr, [paths] {
        // A file counts as failed when it can neither be trashed nor removed outright. The loop
        // goes on after a failure, so one stubborn file does not keep the others.
        bool all = true;
        for (const QString& path : paths) {
            if (!FS::trash(path) && !QFile::remove(path))
                all = false;
        }
        return all;
    });
}

// Only opens the editor on the first selected file. The rename itself starts when the new name is
// committed to the model, and a refusal comes back later through reportRenameRefused.
void ScreenshotsPage::renameTriggered()
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    listView->edit(selected.first());
}

void ScreenshotsPage::viewFolderTriggered()
{
    DesktopServices::openPath(m_folder, true);
}

void ScreenshotsPage::reportRenameRefused(const QString& name, ScreenshotsFSModel::RenameRefusal why)
{
    QString text;
    switch (why) {
        case ScreenshotsFSModel::RenameRefusal::BadName:
            text = tr("The name \"%1\" cannot be used.").arg(name);
            break;
        case ScreenshotsFSModel::RenameRefusal::NameTaken:
            text = tr("A file named \"%1\" exists already.").arg(name);
            break;
        case ScreenshotsFSModel::RenameRefusal::Failed:
            text = tr("The screenshot could not be renamed to \"%1\".").arg(name);
            break;
    }
    showScreenshotsReport(
        CustomMessageBox::selectable(this, tr("Failed to rename the screenshot"), text, QMessageBox::Warning));
}

// Called while the progress dialog still runs its event loop, so the box is shown without waiting
// for it.
void ScreenshotsPage::reportUploadFailure(const QString& reason)
{
    showScreenshotsReport(
        CustomMessageBox::selectable(this, tr("Failed to upload screenshots!"), reason, QMessageBox::Critical));
}

void ScreenshotsPage::reportUploadAbort()
{
    showScreenshotsReport(CustomMessageBox::selectable(this, tr("Screenshots upload aborted"),
                                                       tr("The task has been aborted by the user."),
                                                       QMessageBox::Information));
}

// Asks first, then uploads while a modal dialog shows the progress, and last puts a link on the
// clipboard. One file gives the link of the picture itself; two or more are uploaded and then
// gathered in an album, whose link is given.
void ScreenshotsPage::uploadTriggered()
{
    const QModelIndexList selected = selectedIndexes();
    const auto count = selected.size();
    if (count == 0 || m_uploadActive)
        return;
    // The rows may change while the question is open; the files are those the player chose.
    QList<QFileInfo> files;
    for (const QModelIndex& index : selected)
        files.append(fileInfoOf(index));

    // Decoded, so the question shows the host's name in readable form. It follows setImageHost,
    // and the player is told where the files really go.
    const QString host = m_imageHostApiBase.host(QUrl::FullyDecoded);
    const QString question =
        count < 2 ? tr("You are about to upload the selected screenshot to %1.\nYou should double-check for personal "
                       "information.\n\nAre you sure?")
                        .arg(host)
                  : tr("You are about to upload %1 screenshots to %2.\nYou should double-check for personal "
                       "information.\n\nAre you sure?")
                        .arg(count)
                        .arg(host);
    // No is the default button, so pressing Enter by habit uploads nothing.
    if (execScreenshotsBox(CustomMessageBox::selectable(this, "Confirm Upload", question, QMessageBox::Warning,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)) !=
        QMessageBox::Yes)
        return;

    // From here to the end of the function, result box included, apply() answers false and a
    // second upload is turned away.
    const ScreenshotUploadGuard guard(m_uploadActive);
    auto job = makeShared<NetJob>("Screenshot Upload", GuiUtil::netOrPrivate(m_net));
    ProgressDialog dialog(this);
    dialog.setSkipButton(true, tr("Abort"));

    if (count >= 2) {
        QList<ScreenShot::Ptr> shots;
        // Each shot is shared between its upload and the album request. The request is built now,
        // before the uploads have run, and so needs the same objects that they fill in.
        for (const QFileInfo& file : std::as_const(files)) {
            auto shot = std::make_shared<ScreenShot>(file);
            shots.append(shot);
            job->addNetAction(ImgurUpload::make(shot, m_imageHostApiBase));
        }
        auto sequence = makeShared<SequentialTask>();
        auto albumJob = makeShared<NetJob>("Imgur Album Creation", GuiUtil::netOrPrivate(m_net));
        auto album = std::make_shared<ImgurAlbumCreation::Result>();
        albumJob->addNetAction(ImgurAlbumCreation::make(album, shots, m_imageHostApiBase));
        // The order matters: the album is made of uploaded pictures, so its job comes after the
        // uploads.
        sequence->addTask(job);
        sequence->addTask(albumJob);
        // Connected before the dialog starts the task, so an early failure is not missed. The
        // lambda holds a plain pointer: a counted one, kept in the task's own connection, would
        // keep the task alive.
        connect(
            sequence.get(), &Task::failed, this,
            [this, failed = sequence.get()](const QString& reason) {
                if (!failed->failureAnswered())
                    reportUploadFailure(reason);
            },
            Qt::DirectConnection);
        connect(sequence.get(), &Task::aborted, this, &ScreenshotsPage::reportUploadAbort, Qt::DirectConnection);
        // Failure and abort have been reported by the handlers above, so there is nothing to add
        // here.
        if (dialog.execWithTask(sequence.get()) != QDialog::Accepted)
            return;
        // The task can be accepted and still bring no id; a link built from that would lead to no
        // album.
        if (album->id.isEmpty()) {
            QMessageBox::warning(this, tr("Failed to upload screenshots!"), tr("Unknown error"), QMessageBox::Ok);
            return;
        }
        // The id takes the place of %1: a pattern ending in "/%1" and the id "abc" give a link
        // ending in "/abc".
        const QString link = m_albumUrlPattern.arg(album->id);
        qDebug() << "ImgurUpload link" << link;
        QApplication::clipboard()->setText(link);
        CustomMessageBox::selectable(
            this, tr("Upload finished"),
            tr("The <a href=\"%1\">link  to the uploaded album</a> has been placed in your clipboard.").arg(link),
            QMessageBox::Information)
            ->exec();
        return;
    }

    // The list has an entry here, as an empty selection returned at the top. The shot is kept in a
    // local pointer because the upload leaves the link in it, read after the dialog.
    auto shot = std::make_shared<ScreenShot>(files.first());
    job->addNetAction(ImgurUpload::make(shot, m_imageHostApiBase));
    connect(
        job.get(), &Task::failed, this,
        [this, failed = job.get()](const QString& reason) {
            // The player has seen this failure already, and declined to try again.
            if (!failed->failureAnswered())
                reportUploadFailure(reason);
        },
        Qt::DirectConnection);
    connect(job.get(), &Task::aborted, this, &ScreenshotsPage::reportUploadAbort, Qt::DirectConnection);
    if (dialog.execWithTask(job.get()) != QDialog::Accepted)
        return;
    const QString link = shot->url;
    qDebug() << "ImgurUpload link" << link;
    QApplication::clipboard()->setText(link);
    execScreenshotsBox(CustomMessageBox::selectable(
        this, tr("Upload finished"),
        tr("The <a href=\"%1\">link  to the uploaded screenshot</a> has been placed in your clipboard.").arg(link),
        QMessageBox::Information));
}
