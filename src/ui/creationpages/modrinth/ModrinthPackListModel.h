#pragma once

#include "modplatform/modrinth/ModrinthAPI.h"
#include "ui/creationpages/PackListModel.h"

class BasePage;

namespace Modrinth {

// The Modrinth modpacks of one search: by text and sort order, or the one project a "#" followed by its id
// or slug names. A refused API version and a missing network are told in a message box.
class ModpackListModel final : public PackListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModpackListModel)
public:
    // `ownerPage` (may be null) names the platform in messages; `net` outlives the model.
    ModpackListModel(const Net::Context& net, const BasePage* ownerPage, QObject* parent = nullptr);
    ~ModpackListModel() override;

    // The sort key of a sort box index: relevance, downloads, follows, newest, updated; none past those.
    static std::optional<QString> sortKey(int sortIndex);

protected:
    const ResourceAPI& api() const override { return m_api; }
    std::optional<ResourceAPI::SortingMethod> sortingFor(int sortIndex) const override;
    std::optional<QString> projectIdOf(const QString& term) const override;
    void reportFailure(const QString& reason, int networkErrorCode) override;

private:
    const BasePage* m_ownerPage;
    ModrinthAPI m_api;
};

}  // namespace Modrinth
