#include "ScreenshotsFSModel.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <memory>
#include <optional>

#include "filesystem/FileOperations.h"
#include "platform/MoveWithoutReplacing.h"
#include "util/MainThreadCheck.h"

namespace {
// The rows show thumbnails, not file icons, and no type column: the folder's model would otherwise look up an icon
// and a MIME type for every file on the GUI thread each time the folder changes.
class NoFileIcons final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType) const override { return {}; }
    QIcon icon(const QFileInfo&) const override { return {}; }
    QString type(const QFileInfo&) const override { return QStringLiteral("PNG"); }
};
// Never over a file that appeared meanwhile. From another file system the picture is copied, and the original
// goes only once the copy is on disk.
bool moveDroppedFile(const QString& source, const QString& target)
{
    int systemError = 0;
    switch (Platform::moveWithoutReplacing(source, target, &systemError)) {
        case Platform::MoveResult::Moved:
            return true;
        case Platform::MoveResult::TargetExists:
            return false;
        case Platform::MoveResult::Failed:
            break;
    }
    return systemError == EXDEV && FS::moveByCopy(source, target);
}

// Puts each dropped file into `folder` as the drop asked; a name already there stays the player's, and only plain
// files are taken (a link would lead the copy elsewhere, a folder is not a screenshot).
void placeDroppedFiles(const QStringList& sources, const QString& folder, Qt::DropAction action)
{
    MainThreadCheck::warnIfMain("placing dropped screenshots");
    for (const QString& source : sources) {
        const QFileInfo from(source);
        if (from.isSymLink() || !from.isFile())
            continue;
        const QString target = QDir(folder).filePath(from.fileName());
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink())
            continue;
        bool placed = false;
        switch (action) {
            case Qt::MoveAction:
                placed = moveDroppedFile(source, target);
                break;
            case Qt::LinkAction:
                placed = QFile::link(source, target);
                break;
            default:
                placed = QFile::copy(source, target);
                break;
        }
        if (!placed)
            qWarning() << "Could not place the dropped file" << source << "in" << folder;
    }
}

// A name that stays a shown file of the folder it is given in: a leading dot would hide it.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && !name.contains(QLatin1String(".."));
}

// Never over another file, not even a dangling link. Answers why not, or nothing when renamed.
std::optional<ScreenshotsFSModel::RenameRefusal> renameScreenshot(const QString& from, const QString& to)
{
    MainThreadCheck::warnIfMain("renaming a screenshot");
    switch (Platform::moveWithoutReplacing(from, to)) {
        case Platform::MoveResult::Moved:
            return std::nullopt;
        case Platform::MoveResult::TargetExists:
            return ScreenshotsFSModel::RenameRefusal::NameTaken;
        case Platform::MoveResult::Failed:
            break;
    }
    qWarning() << "Could not rename the screenshot" << from << "to" << to;
    return ScreenshotsFSModel::RenameRefusal::Failed;
}
}  // namespace

ScreenshotsFSModel::ScreenshotsFSModel(QObject* parent) : QFileSystemModel(parent)
{
    // Shared by every model and its file gatherer thread, for the whole process.
    static NoFileIcons noIcons;
    setIconProvider(&noIcons);
}

bool ScreenshotsFSModel::canDropMimeData(const QMimeData* data,
                                         Qt::DropAction action,
                                         int row,
                                         int column,
                                         const QModelIndex& parent) const
{
    const QUrl root = QUrl::fromLocalFile(rootPath());
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (root.isParentOf(url))
                return false;
        }
    }
    return QAbstractItemModel::canDropMimeData(data, action, row, column, parent);
}

bool ScreenshotsFSModel::dropMimeData(const QMimeData* data,
                                      Qt::DropAction action,
                                      int row,
                                      int column,
                                      const QModelIndex& parent)
{
    if (!data || !data->hasUrls() || !canDropMimeData(data, action, row, column, parent))
        return false;
    QStringList sources;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            sources.append(url.toLocalFile());
    }
    // A drop onto a folder row goes into that folder; anywhere else into the shown one. Told from the rows, which
    // the model already holds.
    const QString folder = parent.isValid() && isDir(parent) ? filePath(parent) : rootPath();
    m_changes.run(this, [sources, folder, action] {
        placeDroppedFiles(sources, folder, action);
        return true;
    });
    return true;
}

bool ScreenshotsFSModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Both names are the rows' own: nothing here looks at the disk.
    const QString oldName = fileName(index);
    const QString newName = value.toString();
    if (newName == oldName)
        return true;
    if (!isPlainFileName(newName)) {
        emit renameRefused(newName, RenameRefusal::BadName);
        return false;
    }
    const QString folder = filePath(index.parent());
    auto refusal = std::make_shared<std::optional<RenameRefusal>>();
    m_changes.run(
        this,
        [from = QDir(folder).filePath(oldName), to = QDir(folder).filePath(newName), refusal] {
            *refusal = renameScreenshot(from, to);
            return !refusal->has_value();
        },
        [this, newName, refusal](bool renamed) {
            if (!renamed)
                emit renameRefused(newName, refusal->value_or(RenameRefusal::Failed));
        });
    return true;
}
