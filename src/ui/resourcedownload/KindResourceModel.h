#pragma once

#include <QTimer>
#include <memory>

#include "ResourceModel.h"
#include "resources/ResourceKind.h"
#include "resources/ResourceKinds.h"

class BaseInstance;
namespace Meta {
class Context;
class VersionList;
}  // namespace Meta

namespace ResourceDownload {

// The search model of a platform's page of one kind of pack: what it searches and asks versions with comes from
// the kind's download filters. A kind kept to old game versions takes them once per process from the game
// version list, and its first search waits for that list, at most 4 s, without blocking.
class KindResourceModel : public ResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KindResourceModel)
public:
    // The kind and the instance must outlive the model. `metadata` (may be null: no version restriction) serves
    // the game version list; `oneGameVersion` is for a platform whose searches take a single game version.
    KindResourceModel(const ResourceKind& kind,
                      const BaseInstance& instance,
                      std::shared_ptr<ResourceAPI> api,
                      QString debugName,
                      QString metaEntryBase,
                      const Net::Context& net,
                      Meta::Context* metadata = nullptr,
                      bool oneGameVersion = false);

    QString debugName() const override { return m_debugName; }
    QString metaEntryBase() const override { return m_metaEntryBase; }
    // A platform pinned to the instance's game version offers no address for some files; they are hidden.
    bool optedOut(const ModPlatform::IndexedVersion& version) const override
    {
        return m_pinsGameVersion && version.downloadUrl.isEmpty();
    }

    void search() override;
    using ResourceModel::searchWithTerm;

public slots:
    ResourceAPI::SearchArgs createSearchArguments() override;
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override;

private:
    bool restrictsGameVersions() const { return !m_kind.download.newestGameVersion.isEmpty(); }
    // The restriction once the list is loaded; nothing (and a log line) when it could not be loaded.
    std::optional<std::vector<Version>> availableVersions();
    void listWaitEnded();

    const ResourceKind& m_kind;
    const BaseInstance& m_instance;
    QString m_debugName;
    QString m_metaEntryBase;
    // Searches ask for the instance's own game version instead of the old ones, and versions for any.
    bool m_pinsGameVersion;
    std::shared_ptr<Meta::VersionList> m_versionList;
    Task::Ptr m_versionListLoadTask;
    QTimer m_listWait;
    bool m_waitingForList = false;
    bool m_waitedForList = false;
};

// The model of a built-in kind under the kind's own class name; takes the client over.
template <const ResourceKind& (*Row)()>
class KindResourceModelOf final : public KindResourceModel
{
public:
    KindResourceModelOf(const BaseInstance& instance,
                        ResourceAPI* api,
                        QString debugName,
                        QString metaEntryBase,
                        const Net::Context& net,
                        Meta::Context* metadata = nullptr)
        : KindResourceModel(Row(),
                            instance,
                            std::shared_ptr<ResourceAPI>(api),
                            std::move(debugName),
                            std::move(metaEntryBase),
                            net,
                            metadata)
    {}
};

using ResourcePackResourceModel = KindResourceModelOf<ResourceKinds::resourcePacks>;
using TexturePackResourceModel = KindResourceModelOf<ResourceKinds::texturePacks>;
using ShaderPackResourceModel = KindResourceModelOf<ResourceKinds::shaderPacks>;
using DataPackResourceModel = KindResourceModelOf<ResourceKinds::dataPacks>;

}  // namespace ResourceDownload
