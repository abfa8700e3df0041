#include "ATLPackFilterModel.h"

#include "modpacks/ModpackLogging.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "util/StringUtils.h"
#include "util/Version.h"

namespace Atl {

FilterModel::FilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    m_sortings.insert(tr("Sort by Popularity"), Popularity);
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
    const auto pack = sourceModel()->data(index, Qt::UserRole).value<ATLauncher::IndexedPack>();
    if (m_searchTerm.startsWith('#'))
        return QString::number(pack.id) == QStringView(m_searchTerm).mid(1);
    return pack.name.contains(m_searchTerm, Qt::CaseInsensitive);
}

bool FilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto leftPack = sourceModel()->data(left, Qt::UserRole).value<ATLauncher::IndexedPack>();
    const auto rightPack = sourceModel()->data(right, Qt::UserRole).value<ATLauncher::IndexedPack>();
    switch (m_currentSorting) {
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
