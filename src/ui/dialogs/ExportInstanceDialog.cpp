#include "ExportInstanceDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "archive/ExportToZipTask.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIgnoreProxy.h"
#include "filesystem/FileTreeModel.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceExportFiles.h"
#include "tasks/DurableWrites.h"
#include "ui/dialogs/FileTreeOnPool.h"
#include "ui/dialogs/IgnoreListRead.h"
#include "ui/dialogs/UnreadIgnoreListQuestion.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/util/FastFileIconProvider.h"
#include "ui/util/FileDialogs.h"
#include "ui_ExportInstanceDialog.h"
#include "util/MainThreadCheck.h"

ExportInstanceDialog::ExportInstanceDialog(BaseInstance* instance, IconList* icons, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ExportInstanceDialog>())
    , m_instance(instance)
    , m_root(instance->instanceRoot())
    , m_icons(icons)
{
    ui->setupUi(this);
    auto* model = new FileTreeModel(m_root, fileTreeListingOnPool(), this);
    model->setIcons(FastFileIconProvider::byKind());

    const QString root = m_root;
    m_ignoreProxy = new FileIgnoreProxy(root, this);
    m_ignoreProxy->setSourceModel(model);

    const QString gameFolder = QDir(root).relativeFilePath(m_instance->gameRoot());
    const bool gameIsRoot = gameFolder == ".";
    for (const char* hidden : {"logs", "crash-reports", ".cache", ".fabric", ".quilt"})
        m_ignoreProxy->ignoredPaths().insert(gameIsRoot ? QString(hidden) : FS::PathCombine(gameFolder, hidden));
    m_ignoreProxy->ignoredNames() << ".DS_Store"
                                  << "thumbs.db"
                                  << "Thumbs.db";
    connect(m_ignoreProxy, &FileIgnoreProxy::listLanded, this, &ExportInstanceDialog::listLanded);
    readIgnoreList(m_ignoreProxy, ignoreFileName());

    ui->treeView->setModel(m_ignoreProxy);
    // The root's listing starts now, not at the view's first layout.
    model->fetchMore(QModelIndex());
    ui->treeView->sortByColumn(0, Qt::AscendingOrder);

    connect(m_ignoreProxy, &QAbstractItemModel::rowsInserted, this, &ExportInstanceDialog::rowsInserted);

    QHeaderView* header = ui->treeView->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);

    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));

    connect(instance, &QObject::destroyed, this, &ExportInstanceDialog::instanceGone);
    connect(instance, &BaseInstance::statusChanged, this, [this](BaseInstance::Status, BaseInstance::Status to) {
        if (to == BaseInstance::Gone)
            instanceGone();
    });
}

ExportInstanceDialog::~ExportInstanceDialog() = default;

QString ExportInstanceDialog::ignoreFileName() const
{
    return FS::PathCombine(m_root, ".packignore");
}

bool ExportInstanceDialog::instanceWent() const
{
    return !m_instance || m_instance->currentStatus() == BaseInstance::Gone;
}

void ExportInstanceDialog::instanceGone()
{
    if (m_export) {
        m_export->abort();
        return;
    }
    // The save-file dialog is the player's to close; what was chosen in it is not used.
    if (!m_choosingFile && isVisible())
        QDialog::done(QDialog::Rejected);
}

void ExportInstanceDialog::rowsInserted(const QModelIndex& parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_ignoreProxy->index(row, 0, parent);
        if (index.isValid() && m_ignoreProxy->shouldExpand(index))
            ui->treeView->expand(index);
    }
}

void ExportInstanceDialog::expandBlocked(const QModelIndex& parent)
{
    for (int row = 0; row < m_ignoreProxy->rowCount(parent); ++row) {
        const QModelIndex index = m_ignoreProxy->index(row, 0, parent);
        if (!m_ignoreProxy->shouldExpand(index))
            continue;
        ui->treeView->expand(index);
        expandBlocked(index);
    }
}

void ExportInstanceDialog::listLanded()
{
    // The rows shown before the list landed open down to what it leaves out, as later rows do when inserted.
    expandBlocked(ui->treeView->rootIndex());
    // From an event of its own: the export asks questions and shows its progress in loops of their own. A close
    // asked for in between counts instead.
    if (!m_acceptWhenListed)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_acceptWhenListed, false))
                done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
}

void ExportInstanceDialog::done(int result)
{
    // Only the last close asked for counts.
    m_acceptWhenListed = false;
    // The choices of a folder that went are no one's to keep, and writing them would bring the folder back.
    if (instanceWent()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    const FileIgnoreProxy::ListState list = m_ignoreProxy->listState();
    if (list == FileIgnoreProxy::ListState::Reading && result == QDialog::Accepted) {
        m_acceptWhenListed = true;
        return;
    }
    // A list that could not be read is kept as it is; the export asks before it goes without it.
    if (list == FileIgnoreProxy::ListState::Unread && result == QDialog::Accepted) {
        if (!UnreadIgnoreListQuestion::exportEverything(this, ignoreFileName()))
            return;
        if (instanceWent()) {
            QDialog::done(QDialog::Rejected);
            return;
        }
    }
    // A list not read yet, or unreadable, is kept as it is.
    if (list == FileIgnoreProxy::ListState::Read)
        DurableWrites::write(ignoreFileName(), m_ignoreProxy->blockedPathsFile());
    if (result == QDialog::Accepted) {
        doExport();
        return;
    }
    QDialog::done(result);
}

void ExportInstanceDialog::doExport()
{
    const QString name = m_instance->name();
    const QString proposal = FS::PathCombine(QDir::homePath(), FS::RemoveInvalidFilenameChars(name, '-') + ".zip");
    m_choosingFile = true;
    const QString output = FileDialogs::saveFile({this, tr("Export %1").arg(name), proposal, "Zip (*.zip)"});
    m_choosingFile = false;
    if (output.isEmpty() || instanceWent()) {
        QDialog::done(QDialog::Rejected);
        return;
    }

    // The icon copy and the walk of the instance run on the pool with the archive.
    auto task = std::make_unique<OvxZip::ExportToZipTask>(output, m_root, QList<QFileInfo>(), "", true);
    task->setGatherFiles(
        [root = m_root, icon = iconCopyFor(m_instance, m_icons),
         exclude = m_ignoreProxy->fileFilter()]() -> std::optional<QStringList> {
            saveIcon(icon);
            QList<QFileInfo> files;
            // The collected links all stay inside the instances folder; their contents belong in the archive.
            if (!InstanceExportFiles::collect(root, exclude, &files))
                return std::nullopt;
            QStringList paths;
            paths.reserve(files.size());
            for (const QFileInfo& file : std::as_const(files))
                paths.append(file.absoluteFilePath());
            return paths;
        },
        tr("Unable to export instance"));
    connect(task.get(), &Task::failed, this, [this, failed = task.get()](const QString& reason) {
        if (failed->failureAnswered())
            return;
        QWidget* owner = parentWidget();
        QMessageBox* box = CustomMessageBox::selectable(owner, tr("Error"), reason, QMessageBox::Critical);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });

    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    m_export = task.get();
    const int result = progress.execWithTask(task.get());
    m_export = nullptr;
    QDialog::done(instanceWent() ? QDialog::Rejected : result);
}

IconCopy iconCopyFor(const BaseInstance* instance, const IconList* icons)
{
    if (!icons)
        return {};
    const OvxIcon* icon = icons->icon(instance->iconKey());
    if (!icon || icon->isBuiltIn())
        return {};
    const QString path = icon->getFilePath();
    if (path.isEmpty())
        return {};
    return {path, FS::PathCombine(instance->instanceRoot(), QFileInfo(path).fileName())};
}

void saveIcon(const IconCopy& copy)
{
    if (copy.from.isEmpty())
        return;
    MainThreadCheck::warnIfMain("an export's icon copy");
    FS::copy files(copy.from, copy.to);
    files();
}
