#include "WorldListProxyModel.h"

#include <QIcon>

#include "worlds/WorldList.h"

QVariant WorldListProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == WorldList::NameColumn) {
        const QString iconFile = QSortFilterProxyModel::data(index, WorldList::IconFileRole).toString();
        return iconFile.isNull() ? QIcon::fromTheme("unknown_server") : QIcon(iconFile);
    }
    return QSortFilterProxyModel::data(index, role);
}
