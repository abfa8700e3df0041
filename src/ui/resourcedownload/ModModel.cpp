/*
 * Builds the platform requests for mods from the shared filter and afterwards rejects the projects
 * and versions that the filter rules out. The filter is the record the widget edits, so new values
 * reach the model without a call, but searchWithTerm() must be told that something changed.
 * Loaders come from wantedLoaders() for both requests and checks, which keeps the two in step.
 * Installed projects are recognised by the metadata of the instance's mods.
 */
#include "ModModel.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "versionmodel/PackProfile.h"

namespace ResourceDownload {

namespace {
std::optional<ModPlatform::ModLoaderTypes> supportedLoadersOf(BaseInstance& instance)
{
    auto* game = dynamic_cast<MinecraftInstance*>(&instance);
    if (!game || !game->getPackProfile())
        return std::nullopt;
    return game->getPackProfile()->getSupportedModLoaders();
}

// The first mod of the instance whose metadata names the project on its platform.
const Packwiz::V1::Mod* installedMetadataOf(BaseInstance& instance, const ModPlatform::IndexedPack& pack)
{
    auto* game = dynamic_cast<MinecraftInstance*>(&instance);
    if (!game || !game->loaderModList())
        return nullptr;
    for (const Mod* mod : game->loaderModList()->allMods()) {
        const auto metadata = mod->metadata();
        // Ids are compared only within one platform, since two platforms may use the same id. The
        // result still belongs to the mod; callers read it at once and do not keep it.
        if (metadata && metadata->provider == pack.provider && metadata->projectId == pack.projectId)
            return metadata.get();
    }
    return nullptr;
}
}  // namespace

bool checkSide(ModPlatform::Side a, ModPlatform::Side b)
{
    using ModPlatform::Side;
    return !((a == Side::Client && b == Side::Server) || (a == Side::Server && b == Side::Client));
}

ModModel::ModModel(BaseInstance& instance,
                   std::shared_ptr<ResourceAPI> api,
                   QString debugName,
                   QString metaEntryBase,
                   const Net::Context& net)
    : ResourceModel(std::move(api), net)
    , m_instance(instance)
    , m_debugName(debugName + " (Model)")
    , m_metaEntryBase(std::move(metaEntryBase))
{}

// Clearing every loader box does not widen the search to all loaders: an empty set falls back to
// what the instance supports.
std::optional<ModPlatform::ModLoaderTypes> ModModel::wantedLoaders() const
{
    if (m_filter && m_filter->loaders)
        return m_filter->loaders;
    return supportedLoadersOf(m_instance);
}

ResourceAPI::SearchArgs ModModel::createSearchArguments()
{
    ResourceAPI::SearchArgs args;
    args.type = ModPlatform::ResourceType::Mod;
    args.offset = pageOffset();
    args.search = searchTerm();
    args.sorting = getCurrentSortingMethodByIndex();
    args.loaders = wantedLoaders();
    if (m_filter) {
        // Versions and categories are left unset when nothing is chosen, instead of being sent as
        // empty lists. Release types and hideInstalled are not part of the request; the check
        // methods below apply them.
        if (!m_filter->versions.empty())
            args.versions = m_filter->versions;
        args.side = m_filter->side;
        if (!m_filter->categoryIds.isEmpty())
            args.categoryIds = m_filter->categoryIds;
        args.openSource = m_filter->openSource;
    }
    return args;
}

ResourceAPI::VersionSearchArgs ModModel::createVersionsArguments(const QModelIndex& index)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = at(index.row());
    // Side and release type are not sent here; checkVersionFilters() tests them on the versions
    // that come back.
    if (m_filter && !m_filter->versions.empty())
        args.mcVersions = m_filter->versions;
    args.loaders = wantedLoaders();
    args.resourceType = ModPlatform::ResourceType::Mod;
    return args;
}

ResourceAPI::ProjectInfoArgs ModModel::createInfoArguments(const QModelIndex& index)
{
    return {at(index.row())};
}

void ModModel::searchWithTerm(const QString& term, unsigned int sortIndex, bool filterChanged)
{
    // QString treats null and empty as equal, so isNull() is compared too: going from a null term
    // to "" counts as a new search.
    if (term == searchTerm() && term.isNull() == searchTerm().isNull() && sortIndex == this->sortIndex() &&
        !filterChanged)
        return;
    // Term and sort order are stored before refresh(), because the search arguments are built from
    // the stored values.
    setSearchTerm(term);
    setSortIndex(sortIndex);
    refresh();
}

QVariant ModModel::getInstalledPackVersion(ModPlatform::IndexedPack::Ptr pack) const
{
    // Without a match the result is an invalid QVariant.
    const auto* metadata = pack ? installedMetadataOf(m_instance, *pack) : nullptr;
    return metadata ? metadata->fileId : QVariant();
}

bool ModModel::isPackInstalled(ModPlatform::IndexedPack::Ptr pack) const
{
    return pack && installedMetadataOf(m_instance, *pack);
}

bool ModModel::checkFilters(ModPlatform::IndexedPack::Ptr pack)
{
    if (!m_filter)
        return true;
    // isPackInstalled() accepts a null pack, but the side test below reads through the pointer, so
    // with a filter set the pack must not be null.
    if (m_filter->hideInstalled && isPackInstalled(pack))
        return false;
    return checkSide(m_filter->side, pack->side);
}

bool ModModel::checkVersionFilters(const ModPlatform::IndexedVersion& version)
{
    if (!m_filter)
        return true;
    if (optedOut(version))
        return false;
    const auto loaders = wantedLoaders();
    // Rejects only when both sides name loaders and share none: Fabric wanted against a version
    // for Forge fails, while a version that lists no loader passes.
    if (loaders && *loaders && version.loaders && !(*loaders & version.loaders))
        return false;
    if (!checkSide(m_filter->side, version.side))
        return false;
    if (!m_filter->releases.isEmpty() && !m_filter->releases.contains(version.releaseType))
        return false;
    return m_filter->checkMcVersions(version.gameVersions);
}

}  // namespace ResourceDownload
