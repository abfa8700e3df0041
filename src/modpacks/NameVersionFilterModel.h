#pragma once

#include <QModelIndex>
#include <QString>

#include "modpacks/PackFilterModel.h"

namespace Modpacks {

struct NameOrGameVersion
{
    enum Sorting { Name = 0, GameVersion = 1 };
};

// Whether `left` stands before `right` in a view sorted descending: names from A to Z, the newest game
// version first. An unknown sorting is logged and answers `unknownAnswer`.
bool nameOrGameVersionLess(NameOrGameVersion::Sorting sorting,
                           const QString& leftName,
                           const QString& leftGameVersion,
                           const QString& rightName,
                           const QString& rightGameVersion,
                           bool unknownAnswer);

// A pack list filter that sorts by name or game version (game version first) and keeps the packs whose name
// holds the term. `Pack` is the record the source model answers for Qt::UserRole, with `name` and
// `mcVersion`; the derived model adds the sort texts, so they keep its translation context.
template <typename Pack>
class NameVersionFilterModel : public SortingPackFilterModel<NameOrGameVersion>
{
protected:
    // What an unknown sorting answers in every comparison: false keeps the order strict.
    NameVersionFilterModel(QObject* parent, bool unknownAnswer)
        : SortingPackFilterModel(GameVersion, parent), m_unknownAnswer(unknownAnswer)
    {}

    static Pack packAt(const QModelIndex& sourceIndex) { return sourceIndex.data(Qt::UserRole).value<Pack>(); }

    bool matchesSearch(const QModelIndex& sourceIndex, const QString& term) const override
    {
        return packAt(sourceIndex).name.contains(term, Qt::CaseInsensitive);
    }

    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const Pack leftPack = packAt(left);
        const Pack rightPack = packAt(right);
        return nameOrGameVersionLess(getCurrentSorting(), leftPack.name, leftPack.mcVersion, rightPack.name,
                                     rightPack.mcVersion, m_unknownAnswer);
    }

private:
    const bool m_unknownAnswer;
};

}  // namespace Modpacks
