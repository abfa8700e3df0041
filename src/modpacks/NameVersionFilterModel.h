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

// A pack list filter that sorts by name or game version (game version first) and searches as its base does.
// `Pack` is the record the source model answers for Qt::UserRole, with `name` and `mcVersion`; the derived
// model adds the sort texts, so they keep its translation context.
template <typename Pack>
class NameVersionFilterModel : public RecordSearchFilterModel<NameOrGameVersion, Pack>
{
protected:
    using SearchKey = typename RecordSearchFilterModel<NameOrGameVersion, Pack>::SearchKey;

    // What an unknown sorting answers in every comparison: false keeps the order strict.
    NameVersionFilterModel(QObject* parent, bool unknownAnswer, SearchKey searchKey = nullptr)
        : RecordSearchFilterModel<NameOrGameVersion, Pack>(NameOrGameVersion::GameVersion, searchKey, parent)
        , m_unknownAnswer(unknownAnswer)
    {}

    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const Pack leftPack = this->packAt(left);
        const Pack rightPack = this->packAt(right);
        return nameOrGameVersionLess(this->getCurrentSorting(), leftPack.name, leftPack.mcVersion, rightPack.name,
                                     rightPack.mcVersion, m_unknownAnswer);
    }

private:
    const bool m_unknownAnswer;
};

}  // namespace Modpacks
