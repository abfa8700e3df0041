/*
 * Holds the chosen sorting and search term of a pack list and has the proxy sort and filter afresh
 * when either is set; the derived model decides matches under a non-empty term.
 */
#include "PackFilterModel.h"

#include "modpacks/ModpackLogging.h"

namespace Modpacks {

PackFilterModel::PackFilterModel(int initialSorting, QObject* parent)
    : QSortFilterProxyModel(parent), m_currentSorting(initialSorting)
{}

QString PackFilterModel::translateCurrentSorting() const
{
    for (auto it = m_sortings.constBegin(); it != m_sortings.constEnd(); ++it) {
        // The search goes by value, so where two texts share one, the first in the map's text
        // order answers.
        if (it.value() == m_currentSorting)
            return it.key();
    }
    return {};
}

void PackFilterModel::setSortingValue(int sorting)
{
    m_currentSorting = sorting;
    invalidate();
}

void PackFilterModel::setSearchTerm(const QString& term)
{
    m_searchTerm = term.trimmed();
    invalidate();
}

bool PackFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_searchTerm.isEmpty())
        return true;
    return matchesSearch(sourceModel()->index(sourceRow, 0, sourceParent), m_searchTerm);
}

void PackFilterModel::warnUnknownSorting()
{
    qCWarning(modpackLogC) << "Invalid sorting set!";
}

}  // namespace Modpacks
