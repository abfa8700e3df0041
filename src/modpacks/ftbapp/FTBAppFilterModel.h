#pragma once

#include "modpacks/NameVersionFilterModel.h"
#include "modpacks/ftbapp/FTBAppInstance.h"

namespace FTBImportAPP {

// Sorts the FTB App instances by name or game version and filters them by a part of the name. The page
// sorts column 0 descending: names from A to Z, the newest game version first.
class FilterModel final : public Modpacks::NameVersionFilterModel<FTBImportAPP::Modpack>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    explicit FilterModel(QObject* parent = nullptr);
};

}  // namespace FTBImportAPP
