/*
 * Builds the arguments for searching, listing versions and fetching details of resource packs, and
 * leaves the requests themselves to the base model.
 */
#include "ResourcePackResourceModel.h"

namespace ResourceDownload {

ResourcePackResourceModel::ResourcePackResourceModel(const BaseInstance& instance,
                                                     ResourceAPI* api,
                                                     QString debugName,
                                                     QString metaEntryBase,
                                                     const Net::Context& net)
    : ResourceModel(api, net)
    , m_instance(instance)
    , m_debugName(debugName + " (Model)")
    , m_metaEntryBase(std::move(metaEntryBase))
{}

ResourceAPI::SearchArgs ResourcePackResourceModel::createSearchArguments()
{
    auto args = basicSearchArguments(ModPlatform::ResourceType::ResourcePack);
    return args;
}

// The index must name a listed project, because only its row is used to look up the pack; an
// invalid QModelIndex has row -1. Setting the type here restricts the version query to resource
// packs.
ResourceAPI::VersionSearchArgs ResourcePackResourceModel::createVersionsArguments(const QModelIndex& index)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = at(index.row());
    args.resourceType = ModPlatform::ResourceType::ResourcePack;
    return args;
}

ResourceAPI::ProjectInfoArgs ResourcePackResourceModel::createInfoArguments(const QModelIndex& index)
{
    return {at(index.row())};
}

}  // namespace ResourceDownload
