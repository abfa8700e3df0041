/*
 * Serves each world's own icon as the name column's decoration, with a themed fallback when that
 * icon is null; other requests pass through unchanged.
 */
#include "WorldListProxyModel.h"

#include <QIcon>

#include "worlds/WorldList.h"

QVariant WorldListProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == WorldList::NameColumn) {
        const QIcon icon = QSortFilterProxyModel::data(index, WorldList::IconRole).value<QIcon>();
        return icon.isNull() ? QIcon::fromTheme("unknown_server") : icon;
    }
    return QSortFilterProxyModel::data(index, role);
}
