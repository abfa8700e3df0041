#pragma once

#include "modpacks/PackFilterModel.h"

namespace FTBImportAPP {

// Sorts the FTB App instances by name or game version and filters them by a part of the name. The page
// sorts column 0 descending: names from A to Z, the newest game version first.
class FilterModel final : public Modpacks::PackFilterModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    enum Sorting { Name = 0, GameVersion = 1 };

    explicit FilterModel(QObject* parent = nullptr);

    QMap<QString, Sorting> getAvailableSortings() const { return sortingsAs<Sorting>(); }
    void setSorting(Sorting sorting) { setSortingValue(sorting); }
    Sorting getCurrentSorting() const { return Sorting(sortingValue()); }

protected:
    bool matchesSearch(const QModelIndex& sourceIndex, const QString& term) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace FTBImportAPP
