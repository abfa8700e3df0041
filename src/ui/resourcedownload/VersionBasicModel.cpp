/*
 * Answers the display and user roles with the source's version id, other roles with nothing.
 */
#include "VersionBasicModel.h"

#include "meta/BaseVersionList.h"

QVariant VersionBasicModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::UserRole)
        return QIdentityProxyModel::data(index, BaseVersionList::VersionIdRole);
    return {};
}
