#include "LegacyFTBFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/legacyftb/LegacyFTBModpack.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace LegacyFTB {

FilterModel::FilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    m_sortings.insert(tr("Sort by Name"), Name);
    m_sortings.insert(tr("Sort by Game Version"), GameVersion);
}

QString FilterModel::translateCurrentSorting() const
{
    for (auto it = m_sortings.constBegin(); it != m_sortings.constEnd(); ++it) {
        if (it.value() == m_currentSorting)
            return it.key();
    }
    return {};
}

void FilterModel::setSorting(Sorting sorting)
{
    m_currentSorting = sorting;
    invalidate();
}

void FilterModel::setSearchTerm(const QString& term)
{
    m_searchTerm = term.trimmed();
    invalidate();
}

bool FilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_searchTerm.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const auto pack = sourceModel()->data(index, Qt::UserRole).value<Modpack>();
    if (m_searchTerm.startsWith('#'))
        return pack.packCode == QStringView(m_searchTerm).mid(1);
    return pack.name.contains(m_searchTerm, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<Modpack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<Modpack>();
    switch (m_currentSorting) {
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
