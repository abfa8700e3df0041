/*
 * Decides which versions a VersionProxyModel shows and in what order, reading the search text and
 * the predicates from that parent at each check.
 */
#include "VersionFilterModel.h"

#include "meta/BaseVersionList.h"
#include "ui/widgets/VersionProxyModel.h"

VersionFilterModel::VersionFilterModel(VersionProxyModel* parent) : QSortFilterProxyModel(parent), m_parent(parent)
{
    setSortRole(BaseVersionList::SortRole);
    sort(0, Qt::DescendingOrder);
}

bool VersionFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QString search = m_parent->search();
    if (!search.isEmpty() && !index.data(BaseVersionList::VersionRole).toString().contains(search, Qt::CaseInsensitive))
        return false;
    // Each predicate gets the row's text for its own role, and the first refusal hides the row.
    // With no search and no predicates, every row passes.
    const auto filters = m_parent->filters();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        if (!it.value()(index.data(it.key()).toString()))
            return false;
    return true;
}
