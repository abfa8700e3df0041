#include "LegacyFTBFilterModel.h"

namespace LegacyFTB {

// Anything but a strict order would break the sort.
FilterModel::FilterModel(QObject* parent) : NameVersionFilterModel(parent, false)
{
    addSorting(tr("Sort by Name"), Name);
    addSorting(tr("Sort by Game Version"), GameVersion);
}

bool FilterModel::matchesSearch(const QModelIndex& sourceIndex, const QString& term) const
{
    if (term.startsWith('#'))
        return packAt(sourceIndex).packCode == QStringView(term).mid(1);
    return NameVersionFilterModel::matchesSearch(sourceIndex, term);
}

}  // namespace LegacyFTB
