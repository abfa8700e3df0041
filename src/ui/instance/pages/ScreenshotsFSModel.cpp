#include "ScreenshotsFSModel.h"

#include <QAbstractFileIconProvider>
#include <QMimeData>
#include <QUrl>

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
