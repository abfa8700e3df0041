#pragma once

#include <QSortFilterProxyModel>

class VersionProxyModel;

// The inner stage of a VersionProxyModel: filters the list's rows by the proxy's search text and
// predicates and sorts them by SortRole, greatest first.
class VersionFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionFilterModel)
public:
    explicit VersionFilterModel(VersionProxyModel* parent);

    // Filters the rows again after the proxy's search or predicates changed; rows come and go as
    // insertions and removals, not as a layout change.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    VersionProxyModel* m_parent;
};
