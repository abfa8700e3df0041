#include "ScreenshotsFSModel.h"

#include <QMimeData>
#include <QUrl>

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
