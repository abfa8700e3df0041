/*
 * Supplies the shader pack arguments for the shared resource model's three kinds of request:
 * searching, listing a project's versions and fetching its details. Searches use the basic
 * arguments as they come, while the other two take the pack from the row of the given index.
 */
#include "ShaderPackResourceModel.h"

namespace ResourceDownload {

ShaderPackResourceModel::ShaderPackResourceModel(const BaseInstance& instance,
                                                 ResourceAPI* api,
                                                 QString debugName,
                                                 QString metaEntryBase,
                                                 const Net::Context& net)
    : ResourceModel(api, net)
    , m_instance(instance)
    , m_debugName(debugName + " (Model)")
    , m_metaEntryBase(std::move(metaEntryBase))
{}

ResourceAPI::SearchArgs ShaderPackResourceModel::createSearchArguments()
{
    auto args = basicSearchArguments(ModPlatform::ResourceType::ShaderPack);
    return args;
}

ResourceAPI::VersionSearchArgs ShaderPackResourceModel::createVersionsArguments(const QModelIndex& index)
{
    // Only the pack and the type are filled in, so no game version or loader is set here. The row
    // goes to at() unchecked, so the index must be that of an existing row.
    ResourceAPI::VersionSearchArgs args;
    args.pack = at(index.row());
    args.resourceType = ModPlatform::ResourceType::ShaderPack;
    return args;
}

ResourceAPI::ProjectInfoArgs ShaderPackResourceModel::createInfoArguments(const QModelIndex& index)
{
    return {at(index.row())};
}

}  // namespace ResourceDownload
