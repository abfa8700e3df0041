#pragma once

#include <QSortFilterProxyModel>

// Lists only the pages that want to be displayed and match the text filter.
class PageEntryFilterModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageEntryFilterModel)
public:
    explicit PageEntryFilterModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
