/*
 * Adapts the texture pack queries to CurseForge by letting the base class fill in the arguments
 * and then changing only the game versions.
 */
#include "FlameTexturePackModel.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/flame/FlameAPI.h"
#include "versionmodel/PackProfile.h"

namespace ResourceDownload {

FlameTexturePackModel::FlameTexturePackModel(const BaseInstance& instance,
                                             const Net::Context& net,
                                             Meta::Context* metadata)
    : TexturePackResourceModel(instance, new FlameAPI(net), "Flame", "FlameMods", net, metadata)
{}

ResourceAPI::SearchArgs FlameTexturePackModel::createSearchArguments()
{
    auto args = TexturePackResourceModel::createSearchArguments();
    // An instance of another type, or one without a pack profile, gives an empty version text; the
    // list below still holds one entry then.
    const auto* game = dynamic_cast<const MinecraftInstance*>(&m_instance);
    const QString version =
        game && game->getPackProfile() ? game->getPackProfile()->getComponentVersion("net.minecraft") : QString();
    // Replaces whatever versions the base chose, so the search covers one game version.
    args.versions = std::vector<Version>{Version(version)};
    return args;
}

ResourceAPI::VersionSearchArgs FlameTexturePackModel::createVersionsArguments(const QModelIndex& index)
{
    auto args = TexturePackResourceModel::createVersionsArguments(index);
    // Clearing the filter lists a project's files for every game version, although the search was
    // limited to one.
    args.mcVersions.reset();
    return args;
}

}  // namespace ResourceDownload
