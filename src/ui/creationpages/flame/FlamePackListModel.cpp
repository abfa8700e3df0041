/*
 * Translates what the player typed and picked into terms of the CurseForge search; whatever it
 * doesn't recognise comes back as nullopt.
 */
#include "FlamePackListModel.h"

#include <QRegularExpression>

namespace Flame {

ListModel::ListModel(const Net::Context& net, QObject* parent)
    : PackListModel(net, "FlamePacks", "Flame", parent), m_api(net)
{}

ListModel::~ListModel() = default;

std::optional<ResourceAPI::SortingMethod> ListModel::sortingFor(int sortIndex) const
{
    if (sortIndex < 0 || sortIndex >= sortChoices)
        return std::nullopt;
    // The last index, 5, asks for sort field 6.
    return ResourceAPI::SortingMethod{sortIndex + 1, QString(), QString()};
}

std::optional<QString> ListModel::projectIdOf(const QString& term) const
{
    // Anchored at both ends: "$" alone would let a trailing line break through.
    static const QRegularExpression s_projectIdExpr(QRegularExpression::anchoredPattern("#[0-9]+"));
    if (!s_projectIdExpr.match(term).hasMatch())
        return std::nullopt;
    // "#1234" gives "1234"; a lone "#" has no digit and never gets here.
    return term.mid(1);
}

}  // namespace Flame
