/*
 * Registers the two sort orders, by name and by game version, under translated labels.
 */
#include "FTBAppFilterModel.h"

namespace FTBImportAPP {

FilterModel::FilterModel(QObject* parent) : NameVersionFilterModel(parent, true)
{
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

}  // namespace FTBImportAPP
