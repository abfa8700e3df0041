#pragma once

#include <QTimer>
#include <memory>

#include "ResourcePackResourceModel.h"

namespace Meta {
class Context;
class VersionList;
}  // namespace Meta

namespace ResourceDownload {

// A resource-pack model that keeps to the game versions that still used texture packs (1.6 and older),
// taken once per process from the game version list.
class TexturePackResourceModel : public ResourcePackResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackResourceModel)
public:
    // `metadata` (may be null: no version restriction) serves the game version list.
    TexturePackResourceModel(const BaseInstance& instance,
                             ResourceAPI* api,
                             QString debugName,
                             QString metaEntryBase,
                             const Net::Context& net,
                             Meta::Context* metadata);

    // The first search of the process waits for the version list, at most 4 s, without blocking.
    void search() override;

    ResourceAPI::SearchArgs createSearchArguments() override;
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;

protected:
    // The restriction once the list is loaded; nothing (and a log line) when it could not be loaded.
    std::optional<std::vector<Version>> availableVersions();

private:
    void listWaitEnded();

    std::shared_ptr<Meta::VersionList> m_versionList;
    Task::Ptr m_versionListLoadTask;
    QTimer m_listWait;
    bool m_waitingForList = false;
    bool m_waitedForList = false;
};

}  // namespace ResourceDownload
