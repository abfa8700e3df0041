#pragma once

#include "modplatform/flame/FlameAPI.h"
#include "ui/creationpages/PackListModel.h"

namespace Flame {

// The CurseForge modpacks of one search: by text and sort order, or the one project that "#" and its decimal
// id name. Failures stay silent: the list only ends, or starts over as a plain search.
class ListModel final : public PackListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListModel)
public:
    // `net` outlives the model.
    explicit ListModel(const Net::Context& net, QObject* parent = nullptr);
    ~ListModel() override;

    // The number of sort choices the page offers; CurseForge's sort field is the index + 1.
    static constexpr int sortChoices = 6;

protected:
    const ResourceAPI& api() const override { return m_api; }
    std::optional<ResourceAPI::SortingMethod> sortingFor(int sortIndex) const override;
    std::optional<QString> projectIdOf(const QString& term) const override;

private:
    FlameAPI m_api;
};

}  // namespace Flame
