#include "LegacyFTBFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBModpack.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace LegacyFTB {

FilterModel::FilterModel(QObject* parent) : PackFilterModel(GameVersion, parent)
{
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

bool FilterModel::matchesSearch(const QModelIndex& sourceIndex, const QString& term) const
{
    const auto pack = sourceModel()->data(sourceIndex, Qt::UserRole).value<Modpack>();
    if (term.startsWith('#'))
        return pack.packCode == QStringView(term).mid(1);
    return pack.name.contains(term, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<Modpack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<Modpack>();
    switch (getCurrentSorting()) {
        case Name:
            // Descending: the view sorts descending and so shows A to Z.
            return StringUtils::naturalCompare(leftPack.name, rightPack.name, Qt::CaseSensitive) > 0;
        case GameVersion:
            return Version(leftPack.mcVersion) < Version(rightPack.mcVersion);
    }
    // Anything but a strict order would break the sort.
    qCWarning(modpackLogC) << "Invalid sorting set!";
    return false;
}

}  // namespace LegacyFTB
