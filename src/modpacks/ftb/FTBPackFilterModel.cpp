#include "FTBPackFilterModel.h"

#include "util/StringUtils.h"

namespace Ftb {
namespace {
bool byPlays(const FTB::Modpack& left, const FTB::Modpack& right)
{
    return left.plays < right.plays;
}

bool byInstalls(const FTB::Modpack& left, const FTB::Modpack& right)
{
    return left.installs < right.installs;
}

// Reversed, so the descending view reads A to Z; equal names keep the list's order.
bool byName(const FTB::Modpack& left, const FTB::Modpack& right)
{
    return StringUtils::naturalCompare(left.name, right.name, Qt::CaseSensitive) > 0;
}
}  // namespace

// An unknown sorting answers true, as it always has for this list.
FilterModel::FilterModel(QObject* parent) : RecordFilterModel(Plays, true, parent)
{
    addSorting(tr("Sort by Plays"), Plays, byPlays);
    addSorting(tr("Sort by Installs"), Installs, byInstalls);
    addSorting(tr("Sort by Name"), Name, byName);
}

}  // namespace Ftb
