#pragma once

#include "modpacks/PackFilterModel.h"
#include "modpacks/ftb/FTBPackManifest.h"

namespace Ftb {

struct FilterSortings
{
    enum Sorting { Plays = 0, Installs = 1, Name = 2 };
};

// Sorts the FTB pack list by plays, installs or name and filters it by a part of the name. The page sorts
// column 0 descending, so each order reads top down: most played first, names from A to Z.
class FilterModel final : public Modpacks::RecordFilterModel<FilterSortings, FTB::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    explicit FilterModel(QObject* parent = nullptr);
};

}  // namespace Ftb
