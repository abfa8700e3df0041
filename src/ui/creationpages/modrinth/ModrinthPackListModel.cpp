/*
 * Adapts the shared pack list to Modrinth by translating a sort box index into a sort key, a
 * search term into a project id and a network error code into a message.
 */
#include "ModrinthPackListModel.h"

#include "base/BuildConfig.h"
#include "ui/framework/BasePage.h"
#include "ui/framework/GatheredErrorBox.h"

namespace Modrinth {

ModpackListModel::ModpackListModel(const Net::Context& net, const BasePage* ownerPage, QObject* parent)
    : PackListModel(net, "ModrinthModpacks", "Modrinth", parent), m_ownerPage(ownerPage), m_api(net)
{}

ModpackListModel::~ModpackListModel() = default;

std::optional<QString> ModpackListModel::sortKey(int sortIndex)
{
    // The order has to match the labels ModrinthPage gives its sort box: index 1, "Sort by Total
    // Downloads", yields "downloads". An index of -1, as from an empty box, yields none.
    static const QStringList keys{"relevance", "downloads", "follows", "newest", "updated", "relevance"};
    if (sortIndex < 0 || sortIndex >= keys.size())
        return std::nullopt;
    return keys.at(sortIndex);
}

std::optional<ResourceAPI::SortingMethod> ModpackListModel::sortingFor(int sortIndex) const
{
    const std::optional<QString> key = sortKey(sortIndex);
    if (!key)
        return std::nullopt;
    return ResourceAPI::SortingMethod{0, *key, QString()};
}

std::optional<QString> ModpackListModel::projectIdOf(const QString& term) const
{
    // "#sodium" gives the id "sodium"; a lone "#" has nothing after it and stays an ordinary
    // search text.
    if (!term.startsWith('#') || term.size() < 2)
        return std::nullopt;
    return term.mid(1);
}

void ModpackListModel::reportFailure(const QString&, int networkErrorCode)
{
    // Other codes show no message here.
    if (networkErrorCode == 409) {
        const QString platform = m_ownerPage ? m_ownerPage->displayName() : QString("Modrinth");
        GatheredErrorBox::show(
            tr("Error"),
            QString("%1 %2").arg(platform, tr("API version too old!\nPlease update %1!").arg(BuildConfig.displayName)));
    } else if (networkErrorCode == -1) {
        GatheredErrorBox::show(tr("Error"), tr("A network error occurred. Could not load modpacks."));
    }
}

}  // namespace Modrinth
