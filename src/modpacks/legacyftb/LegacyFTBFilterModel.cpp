#include "LegacyFTBFilterModel.h"

namespace LegacyFTB {

// Anything but a strict order would break the sort.
FilterModel::FilterModel(QObject* parent)
    : NameVersionFilterModel(parent, false, [](const LegacyFTB::Modpack& pack) { return pack.packCode; })
{
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

}  // namespace LegacyFTB
