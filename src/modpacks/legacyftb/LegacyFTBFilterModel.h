#pragma once

#include "modpacks/NameVersionFilterModel.h"
#include "modpacks/legacyftb/LegacyFTBModpack.h"

namespace LegacyFTB {

// Sorts a legacy FTB pack list by name or game version and filters it by a search text: a part of the name,
// or "#" and a private pack code. The page sorts column 0 descending, so each order reads top down.
class FilterModel final : public Modpacks::NameVersionFilterModel<LegacyFTB::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    explicit FilterModel(QObject* parent = nullptr);
};

}  // namespace LegacyFTB
