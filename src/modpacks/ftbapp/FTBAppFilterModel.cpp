#include "FTBAppFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/ftbapp/FTBAppInstance.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace FTBImportAPP {

FilterModel::FilterModel(QObject* parent) : PackFilterModel(GameVersion, parent)
{
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

bool FilterModel::matchesSearch(const QModelIndex& sourceIndex, const QString& term) const
{
    const auto pack = sourceModel()->data(sourceIndex, Qt::UserRole).value<Modpack>();
    return pack.name.contains(term, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<Modpack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<Modpack>();
    switch (getCurrentSorting()) {
        case Name:
            // Reversed, so the descending view reads A to Z.
            return StringUtils::naturalCompare(leftPack.name, rightPack.name, Qt::CaseSensitive) > 0;
        case GameVersion:
            return Version(leftPack.mcVersion) < Version(rightPack.mcVersion);
    }
    qCWarning(modpackLogC) << "Invalid sorting set!";
    return true;
}

}  // namespace FTBImportAPP
