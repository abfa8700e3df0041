#include "ATLPackFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace Atl {

FilterModel::FilterModel(QObject* parent) : SortingPackFilterModel(Popularity, parent)
{
    addSorting(tr("Sort by Popularity"), Popularity);
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

bool FilterModel::matchesSearch(const QModelIndex& sourceIndex, const QString& term) const
{
    const auto pack = sourceModel()->data(sourceIndex, Qt::UserRole).value<ATLauncher::IndexedPack>();
    if (term.startsWith('#'))
        return QString::number(pack.id) == QStringView(term).mid(1);
    return pack.name.contains(term, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<ATLauncher::IndexedPack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<ATLauncher::IndexedPack>();
    switch (getCurrentSorting()) {
        case Popularity:
            return leftPack.position > rightPack.position;
        case GameVersion: {
            // Listed packs have at least one version.
            const QString leftGame = leftPack.versions.isEmpty() ? QString() : leftPack.versions.first().minecraft;
            const QString rightGame = rightPack.versions.isEmpty() ? QString() : rightPack.versions.first().minecraft;
            return Version(leftGame) < Version(rightGame);
        }
        case Name: {
            // A strict order (the sort needs one): descending on the name, ties by descending id, so the view
            // shows A to Z and equal names in id order.
            const int order = StringUtils::naturalCompare(leftPack.name, rightPack.name, Qt::CaseSensitive);
            return order != 0 ? order > 0 : leftPack.id > rightPack.id;
        }
    }
    qCWarning(modpackLogC) << "Invalid sorting set!";
    return false;
}

}  // namespace Atl
