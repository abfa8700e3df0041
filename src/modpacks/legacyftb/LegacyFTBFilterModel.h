#pragma once

#include "modpacks/PackFilterModel.h"

namespace LegacyFTB {

// Sorts a legacy FTB pack list by name or game version and filters it by a search text: a part of the name,
// or "#" and a private pack code. The page sorts column 0 descending, so each order reads top down.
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

}  // namespace LegacyFTB
