/*
 * Builds the queries for data packs: a search, the versions of one project and the details of one
 * project. The search and the version query both ask for the data pack loader, but they name
 * different resource types. The two project queries take the project from the row of the given
 * index, so that row must exist in the model.
 */
#include "DataPackResourceModel.h"

namespace ResourceDownload {

DataPackResourceModel::DataPackResourceModel(const BaseInstance& instance,
                                             ResourceAPI* api,
                                             QString debugName,
                                             QString metaEntryBase,
                                             const Net::Context& net)
    : ResourceModel(api, net)
    , m_instance(instance)
    , m_debugName(debugName + " (Model)")
    , m_metaEntryBase(std::move(metaEntryBase))
{}

ResourceAPI::SearchArgs DataPackResourceModel::createSearchArguments()
{
    auto args = basicSearchArguments(ModPlatform::ResourceType::DataPack);
    args.loaders = ModPlatform::ModLoaderTypes(ModPlatform::DataPack);
    return args;
}

ResourceAPI::VersionSearchArgs DataPackResourceModel::createVersionsArguments(const QModelIndex& index)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = at(index.row());
    args.loaders = ModPlatform::ModLoaderTypes(ModPlatform::DataPack);
    // Versions are requested under the mod type, so the loader set above is what narrows them to
    // data packs.
    args.resourceType = ModPlatform::ResourceType::Mod;
    return args;
}

ResourceAPI::ProjectInfoArgs DataPackResourceModel::createInfoArguments(const QModelIndex& index)
{
    return {at(index.row())};
}

}  // namespace ResourceDownload
