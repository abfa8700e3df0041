#pragma once

#include <memory>

#include "ModFilterWidget.h"
#include "ResourceModel.h"

class BaseInstance;

namespace ResourceDownload {

// Compatible unless one side is Client and the other Server.
bool checkSide(ModPlatform::Side a, ModPlatform::Side b);

// The search model of the mod pages: searches with the user's filter (shared with the page and its filter
// widget) and knows which projects the instance has installed through their metadata.
class ModModel final : public ResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModModel)
public:
    // `instance` is a game instance and must outlive the model.
    ModModel(BaseInstance& instance,
             std::shared_ptr<ResourceAPI> api,
             QString debugName,
             QString metaEntryBase,
             const Net::Context& net);
    // Takes the client over.
    ModModel(BaseInstance& instance,
             ResourceAPI* api,
             QString debugName,
             QString metaEntryBase,
             const Net::Context& net)
        : ModModel(instance, std::shared_ptr<ResourceAPI>(api), std::move(debugName), std::move(metaEntryBase), net)
    {}

    QString debugName() const override { return m_debugName; }
    QString metaEntryBase() const override { return m_metaEntryBase; }

    QVariant getInstalledPackVersion(ModPlatform::IndexedPack::Ptr pack) const override;
    bool isPackInstalled(ModPlatform::IndexedPack::Ptr pack) const override;
    bool checkFilters(ModPlatform::IndexedPack::Ptr pack) override;
    bool checkVersionFilters(const ModPlatform::IndexedVersion& version) override;

    void setFilter(std::shared_ptr<ModFilterWidget::Filter> filter) { m_filter = std::move(filter); }
    // Starts over when the text, the sort order or the filter changed.
    void searchWithTerm(const QString& term, unsigned int sortIndex, bool filterChanged);

public slots:
    ResourceAPI::SearchArgs createSearchArguments() override;
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override;

private:
    // The filter's loaders, else the instance's.
    std::optional<ModPlatform::ModLoaderTypes> wantedLoaders() const;

    BaseInstance& m_instance;
    std::shared_ptr<ModFilterWidget::Filter> m_filter;
    QString m_debugName;
    QString m_metaEntryBase;
};

}  // namespace ResourceDownload
