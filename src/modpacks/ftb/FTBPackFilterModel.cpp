#include "FTBPackFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/ftb/FTBPackManifest.h"
#include "util/StringUtils.h"

namespace Ftb {

FilterModel::FilterModel(QObject* parent) : SortingPackFilterModel(Plays, parent)
{
    addSorting(tr("Sort by Plays"), Plays);
    addSorting(tr("Sort by Installs"), Installs);
    addSorting(tr("Sort by Name"), Name);
}

bool FilterModel::matchesSearch(const QModelIndex& sourceIndex, const QString& term) const
{
    const auto pack = sourceModel()->data(sourceIndex, Qt::UserRole).value<FTB::Modpack>();
    return pack.name.contains(term, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<FTB::Modpack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<FTB::Modpack>();
    switch (getCurrentSorting()) {
        case Plays:
            return leftPack.plays < rightPack.plays;
        case Installs:
            return leftPack.installs < rightPack.installs;
        case Name:
            // Reversed, so the descending view reads A to Z; equal names keep the list's order.
            return StringUtils::naturalCompare(leftPack.name, rightPack.name, Qt::CaseSensitive) > 0;
    }
    qCWarning(modpackLogC) << "Invalid sorting set!";
    return true;
}

}  // namespace Ftb
