#include "ResourceKinds.h"

#include "resources/DataPackFolderModel.h"
#include "resources/LocalDataPackParseTask.h"
#include "resources/LocalModParseTask.h"
#include "resources/LocalShaderPackParseTask.h"
#include "resources/LocalTexturePackParseTask.h"
#include "resources/LocalWorldSaveParseTask.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"
#include "resources/packs/DataPack.h"
#include "resources/packs/ResourcePack.h"
#include "resources/packs/ShaderPack.h"
#include "resources/packs/TexturePack.h"
#include "resources/packs/WorldSave.h"

namespace ResourceKinds {

namespace {
using Column = ResourceKind::Column;
using ModPlatform::ResourceType;

template <typename Model>
auto modelOf()
{
    return
        [](const QString& folder, BaseInstance* instance, bool isIndexed, bool createFolder) -> ResourceFolderModel* {
            return new Model(folder, instance, isIndexed, createFolder);
        };
}

template <typename T>
std::function<Resource*(const QFileInfo&)> factory()
{
    return [](const QFileInfo& file) -> Resource* { return new T(file); };
}

// Data packs and resource packs share the reader; the resource pack is read as the data pack it extends.
template <typename Pack, typename ParseTask>
std::function<Task*(int, const Resource::Ptr&)> packParser()
{
    return [](int ticket, const Resource::Ptr& resource) -> Task* {
        return new ParseTask(ticket, resource.staticCast<Pack>());
    };
}

QPixmap dataPackImage(const Resource& resource, QSize size, Qt::AspectRatioMode mode)
{
    return static_cast<const DataPack&>(resource).image(size, mode);
}

QString dataPackFormat(const Resource& resource)
{
    return static_cast<const DataPack&>(resource).packFormatStr();
}

ResourceKind modKind(const char* pageContext, const char* name, const QString& id, const QString& icon)
{
    ResourceKind kind;
    kind.id = id;
    kind.folder = id;
    kind.type = ResourceType::Mod;
    kind.createModel = modelOf<ModFolderModel>();
    kind.createResource = factory<Mod>();
    kind.createParseTask = [](int ticket, const Resource::Ptr& resource) -> Task* {
        return new LocalModParseTask(ticket, resource->type(), resource->fileinfo());
    };
    constexpr const char* c = "ModFolderPage";
    kind.page.displayName = {pageContext, name};
    kind.page.icon = icon;
    kind.page.download = {c, "Download Mods"};
    kind.page.downloadToolTip = {c, "Download mods from online mod platforms"};
    kind.page.changeVersionToolTip = {c, "Change a mod's version."};
    kind.page.homepageToolTip = {c, "View the homepages of all selected mods."};
    kind.page.updateToolTip = {c, "Try to check or update all selected mods (all mods if none are selected)"};
    kind.page.updateMenuCheck = {c, "Check for Updates"};
    kind.page.verifiesDependencies = true;
    kind.page.metadataDisabled = {c, "Mod updates are unavailable when metadata is disabled!"};
    kind.page.runningQuestion = {
        c,
        "Updating mods while the game is running may cause mod duplication and game "
        "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want "
        "to do this?"};
    kind.page.updaterAborted = {c, "The mod updater was aborted!"};
    kind.page.selectionUpToDate = {c, "All selected mods are up-to-date! :)"};
    kind.page.folderUpToDate = {c, "All mods are up-to-date! :)"};
    kind.page.resetMetadataQuestion = {c, "You are about to remove the metadata for %1 mods.\nAre you sure?"};
    kind.page.downloadRun = {c, "Download Mods"};
    kind.page.updateRun = {nullptr, "Download Mods"};
    constexpr const char* d = "ResourceDownload::ModPage";
    kind.download.searchType = ResourceType::Mod;
    kind.download.versionType = ResourceType::Mod;
    kind.download.filtered = true;
    kind.download.resourcesName = {d, "mods"};
    kind.download.resourceName = {d, "mod"};
    kind.download.geometrySetting = "ModDownloadGeometry";
    kind.download.projectPaths = {{"modrinth", {"mod"}}, {"curseforge", {"mc-mods"}}};
    return kind;
}

ResourceKind makeMods()
{
    ResourceKind kind = modKind("ModFolderPage", "Mods", "mods", "loadermods");
    kind.fileFilter = {"InstancePageProvider", "%1 (*.zip *.jar *.litemod *.nilmod)"};
    kind.page.helpPage = "Loader-mods";
    return kind;
}

ResourceKind makeCoreMods()
{
    ResourceKind kind = modKind("CoreModFolderPage", "Core Mods", "coremods", "coremods");
    kind.page.helpPage = "Core-mods";
    return kind;
}

ResourceKind makeNilMods()
{
    ResourceKind kind = modKind("NilModFolderPage", "Nilmods", "nilmods", "coremods");
    kind.createFolder = false;
    kind.page.helpPage = "Nilmods";
    kind.page.needsFolder = true;
    return kind;
}

ResourceKind makeResourcePacks()
{
    ResourceKind kind;
    kind.id = "resourcepacks";
    kind.folder = "resourcepacks";
    kind.type = ResourceType::ResourcePack;
    kind.createModel = modelOf<ResourcePackFolderModel>();
    kind.createResource = factory<ResourcePack>();
    kind.createParseTask = packParser<DataPack, LocalDataPackParseTask>();
    constexpr const char* m = "ResourcePackFolderModel";
    kind.columns.shown = {Column::Enable,       Column::Image,    Column::Name, Column::PackFormat,
                          Column::LastModified, Column::Provider, Column::Size};
    kind.columns.context = m;
    kind.columns.toolTips = {{m, "Is the resource pack enabled?"},
                             {},
                             {m, "The name of the resource pack."},
                             {m, "The resource pack format ID, as well as the Minecraft versions it was designed for."},
                             {m, "The date and time this resource pack was last changed (or added)."},
                             {m, "The source provider of the resource pack."},
                             {m, "The size of the resource pack."}};
    kind.columns.image = dataPackImage;
    kind.columns.packFormat = dataPackFormat;
    kind.columns.wideImageHeader = true;
    constexpr const char* c = "ResourcePackPage";
    kind.page.displayName = {c, "Resource Packs"};
    kind.page.icon = "resourcepacks";
    kind.page.helpPage = "Resource-packs";
    kind.page.excludedTraits = {"no-texturepacks", "texturepacks"};
    kind.page.download = {c, "Download Packs"};
    kind.page.downloadToolTip = {c, "Download resource packs from online mod platforms"};
    kind.page.updateToolTip = {c,
                               "Try to check or update all selected resource packs (all resource packs if none are "
                               "selected)"};
    kind.page.metadataDisabled = {c, "Resource pack updates are unavailable when metadata is disabled!"};
    kind.page.runningQuestion = {
        c,
        "Updating resource packs while the game is running may cause pack duplication and "
        "game crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you "
        "want to do this?"};
    kind.page.updaterAborted = {c, "The resource pack updater was aborted!"};
    kind.page.selectionUpToDate = {c, "All selected resource packs are up-to-date! :)"};
    kind.page.folderUpToDate = {c, "All resource packs are up-to-date! :)"};
    kind.page.resetMetadataQuestion = {c, "You are about to remove the metadata for %1 resource packs.\nAre you sure?"};
    kind.page.downloadRun = {nullptr, "Download Resource Pack"};
    kind.page.updateRun = {nullptr, "Download Resource Packs"};
    constexpr const char* d = "ResourceDownload::ResourcePackResourcePage";
    kind.download.searchType = ResourceType::ResourcePack;
    kind.download.versionType = ResourceType::ResourcePack;
    kind.download.resourcesName = {d, "resource packs"};
    kind.download.resourceName = {d, "resource pack"};
    kind.download.geometrySetting = "RPDownloadGeometry";
    kind.download.helpPage = "resourcepack-platform";
    kind.download.projectPaths = {{"modrinth", {"resourcepack"}}, {"curseforge", {"texture-packs"}}};
    return kind;
}

ResourceKind makeDataPacks()
{
    ResourceKind kind;
    kind.id = "datapacks";
    kind.folder = "datapacks";
    kind.folderSetting = "GlobalDataPacksPath";
    kind.enabledSetting = "GlobalDataPacksEnabled";
    kind.type = ResourceType::DataPack;
    kind.createModel = modelOf<DataPackFolderModel>();
    kind.createResource = factory<DataPack>();
    kind.createParseTask = packParser<DataPack, LocalDataPackParseTask>();
    constexpr const char* m = "DataPackFolderModel";
    kind.columns.shown = {Column::Enable, Column::Image, Column::Name, Column::PackFormat, Column::LastModified};
    kind.columns.context = m;
    kind.columns.toolTips = {{m, "Is the data pack enabled? (Only valid for ZIPs)"},
                             {},
                             {m, "The name of the data pack."},
                             {m, "The data pack format ID, as well as the Minecraft versions it was designed for."},
                             {m, "The date and time this data pack was last changed (or added)."}};
    kind.columns.image = dataPackImage;
    kind.columns.packFormat = dataPackFormat;
    kind.columns.wideImageHeader = true;
    constexpr const char* c = "DataPackPage";
    // The page's name is shared with the other places that say "Data Packs".
    kind.page.displayName = {"QObject", "Data Packs"};
    kind.page.icon = "datapacks";
    kind.page.helpPage = "Data-packs";
    kind.page.download = {c, "Download Packs"};
    kind.page.downloadToolTip = {c, "Download data packs from online mod platforms"};
    kind.page.changeVersionToolTip = {c, "Change a data pack's version."};
    kind.page.updateToolTip = {c,
                               "Try to check or update all selected data packs (all data packs if none are selected)"};
    kind.page.metadataDisabled = {c, "Data pack updates are unavailable when metadata is disabled!"};
    kind.page.runningQuestion = {
        c,
        "Updating data packs while the game is running may cause pack duplication and game "
        "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want "
        "to do this?"};
    kind.page.updaterAborted = {c, "The data pack updater was aborted!"};
    kind.page.selectionUpToDate = {c, "All selected data packs are up-to-date! :)"};
    kind.page.folderUpToDate = {c, "All data packs are up-to-date! :)"};
    kind.page.resetMetadataQuestion = {c, "You are about to remove the metadata for %1 data packs.\nAre you sure?"};
    kind.page.downloadRun = {c, "Download Data Packs"};
    kind.page.updateRun = {nullptr, "Download Data Packs"};
    constexpr const char* d = "ResourceDownload::DataPackResourcePage";
    kind.download.searchType = ResourceType::DataPack;
    // The platforms file data pack versions with the mods, told apart by the data pack loader.
    kind.download.versionType = ResourceType::Mod;
    kind.download.loaders = ModPlatform::DataPack;
    kind.download.resourcesName = {d, "data packs"};
    kind.download.resourceName = {d, "data pack"};
    kind.download.geometrySetting = "DataPackDownloadGeometry";
    kind.download.projectPaths = {{"modrinth", {"resourcepack", "datapack"}},
                                  {"curseforge", {"texture-packs", "data-packs"}}};
    return kind;
}

ResourceKind makeTexturePacks()
{
    ResourceKind kind;
    kind.id = "texturepacks";
    kind.folder = "texturepacks";
    kind.type = ResourceType::TexturePack;
    kind.createModel = modelOf<TexturePackFolderModel>();
    kind.createResource = factory<TexturePack>();
    kind.createParseTask = packParser<TexturePack, LocalTexturePackParseTask>();
    constexpr const char* m = "TexturePackFolderModel";
    kind.columns.shown = {Column::Enable,       Column::Image,    Column::Name,
                          Column::LastModified, Column::Provider, Column::Size};
    kind.columns.context = m;
    kind.columns.toolTips = {{m, "Is the texture pack enabled?"},
                             {},
                             {m, "The name of the texture pack."},
                             {m, "The date and time this texture pack was last changed (or added)."},
                             {m, "The source provider of the texture pack."},
                             {m, "The size of the texture pack."}};
    kind.columns.image = [](const Resource& resource, QSize size, Qt::AspectRatioMode mode) {
        return static_cast<const TexturePack&>(resource).image(size, mode);
    };
    constexpr const char* c = "TexturePackPage";
    kind.page.displayName = {c, "Texture packs"};
    kind.page.icon = "resourcepacks";
    kind.page.helpPage = "Texture-packs";
    kind.page.requiredTraits = {"texturepacks"};
    kind.page.download = {c, "Download Packs"};
    kind.page.downloadToolTip = {c, "Download texture packs from online mod platforms"};
    kind.page.changeVersionToolTip = {c, "Change a texture pack's version."};
    kind.page.homepageToolTip = {c, "View the homepages of all selected texture packs."};
    kind.page.updateToolTip = {c,
                               "Try to check or update all selected texture packs (all texture packs if none are "
                               "selected)"};
    kind.page.metadataDisabled = {c, "Texture pack updates are unavailable when metadata is disabled!"};
    kind.page.runningQuestion = {
        c,
        "Updating texture packs while the game is running may cause pack duplication and "
        "game crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you "
        "want to do this?"};
    kind.page.updaterAborted = {c, "The texture pack updater was aborted!"};
    kind.page.selectionUpToDate = {c, "All selected texture packs are up-to-date! :)"};
    kind.page.folderUpToDate = {c, "All texture packs are up-to-date! :)"};
    kind.page.resetMetadataQuestion = {c, "You are about to remove the metadata for %1 texture packs.\nAre you sure?"};
    kind.page.downloadRun = {nullptr, "Download Texture Packs"};
    kind.page.updateRun = {nullptr, "Download Texture Packs"};
    constexpr const char* d = "ResourceDownload::TexturePackResourcePage";
    // Texture packs are filed as resource packs of the old game versions.
    kind.download.searchType = ResourceType::ResourcePack;
    kind.download.versionType = ResourceType::TexturePack;
    kind.download.newestGameVersion = "1.6";
    kind.download.resourcesName = {d, "texture packs"};
    kind.download.resourceName = {d, "texture pack"};
    kind.download.geometrySetting = "TPDownloadGeometry";
    kind.download.helpPage = "resourcepack-platform";
    kind.download.projectPaths = {{"modrinth", {"resourcepack"}}, {"curseforge", {"texture-packs"}}};
    return kind;
}

ResourceKind makeShaderPacks()
{
    ResourceKind kind;
    kind.id = "shaderpacks";
    kind.folder = "shaderpacks";
    kind.metadataBesideFiles = true;
    kind.type = ResourceType::ShaderPack;
    kind.createModel = modelOf<ShaderPackFolderModel>();
    kind.createResource = factory<ShaderPack>();
    kind.createParseTask = packParser<ShaderPack, LocalShaderPackParseTask>();
    constexpr const char* c = "ShaderPackPage";
    kind.page.displayName = {c, "Shader Packs"};
    kind.page.icon = "shaderpacks";
    kind.page.helpPage = "shader-packs";
    kind.page.download = {c, "Download Packs"};
    kind.page.downloadToolTip = {c, "Download shader packs from online mod platforms"};
    kind.page.changeVersionToolTip = {c, "Change a shader pack's version."};
    kind.page.updateToolTip = {c,
                               "Try to check or update all selected shader packs (all shader packs if none are "
                               "selected)"};
    kind.page.metadataDisabled = {c, "Shader pack updates are unavailable when metadata is disabled!"};
    kind.page.runningQuestion = {
        c,
        "Updating shader packs while the game is running may pack duplication and game "
        "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want "
        "to do this?"};
    kind.page.updaterAborted = {c, "The shader pack updater was aborted!"};
    kind.page.selectionUpToDate = {c, "All selected shader packs are up-to-date! :)"};
    kind.page.folderUpToDate = {c, "All shader packs are up-to-date! :)"};
    kind.page.resetMetadataQuestion = {c, "You are about to remove the metadata for %1 shader packs.\nAre you sure?"};
    kind.page.downloadRun = {nullptr, "Download Shader Packs"};
    kind.page.updateRun = {nullptr, "Download Shader Packs"};
    constexpr const char* d = "ResourceDownload::ShaderPackResourcePage";
    kind.download.searchType = ResourceType::ShaderPack;
    kind.download.versionType = ResourceType::ShaderPack;
    kind.download.resourcesName = {d, "shader packs"};
    kind.download.resourceName = {d, "shader pack"};
    kind.download.geometrySetting = "ShaderDownloadGeometry";
    kind.download.helpPage = "shaderpack-platform";
    kind.download.projectPaths = {{"modrinth", {"shaders"}}, {"curseforge", {"customization"}}};
    return kind;
}

ResourceKind makeWorlds()
{
    ResourceKind kind;
    kind.id = "worlds";
    kind.folder = "saves";
    kind.ownList = true;
    kind.type = ResourceType::WorldSave;
    kind.createResource = factory<WorldSave>();
    kind.createParseTask = packParser<WorldSave, LocalWorldSaveParseTask>();
    kind.page.displayName = {"WorldListPage", "Worlds"};
    kind.page.icon = "worlds";
    kind.page.helpPage = "Worlds";
    return kind;
}
}  // namespace

const ResourceKind& mods()
{
    static const ResourceKind kind = makeMods();
    return kind;
}

const ResourceKind& coreMods()
{
    static const ResourceKind kind = makeCoreMods();
    return kind;
}

const ResourceKind& nilMods()
{
    static const ResourceKind kind = makeNilMods();
    return kind;
}

const ResourceKind& resourcePacks()
{
    static const ResourceKind kind = makeResourcePacks();
    return kind;
}

const ResourceKind& dataPacks()
{
    static const ResourceKind kind = makeDataPacks();
    return kind;
}

const ResourceKind& texturePacks()
{
    static const ResourceKind kind = makeTexturePacks();
    return kind;
}

const ResourceKind& shaderPacks()
{
    static const ResourceKind kind = makeShaderPacks();
    return kind;
}

const ResourceKind& worlds()
{
    static const ResourceKind kind = makeWorlds();
    return kind;
}

QList<const ResourceKind*> builtIn()
{
    return {&mods(),      &coreMods(),     &nilMods(),     &resourcePacks(),
            &dataPacks(), &texturePacks(), &shaderPacks(), &worlds()};
}

}  // namespace ResourceKinds
