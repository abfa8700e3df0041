#pragma once

#include "modpacks/PackFilterModel.h"
#include "modpacks/atlauncher/ATLPackIndex.h"

namespace Atl {

struct FilterSortings
{
    enum Sorting { Popularity = 0, GameVersion = 1, Name = 2 };
};

// Sorts the ATLauncher pack list by popularity, game version or name, and filters it by a search text: a
// part of the name, or "#" and a pack id. The page sorts column 0 descending, so each order reads top down.
class FilterModel final : public Modpacks::RecordFilterModel<FilterSortings, ATLauncher::IndexedPack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    explicit FilterModel(QObject* parent = nullptr);
};

}  // namespace Atl
