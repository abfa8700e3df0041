#include "ScreenshotsFSModel.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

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
                placed = QFile::rename(source, target);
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
    m_drops.run(this, [sources, folder, action] {
        placeDroppedFiles(sources, folder, action);
        return true;
    });
    return true;
}
