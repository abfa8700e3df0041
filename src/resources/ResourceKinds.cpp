/*
 * Builds the table of resource folder kinds that the models, pages and download dialogs work from.
 * Small templates turn the classes of a kind into callbacks, further helpers fill in columns, page
 * texts and download settings, and one make function per kind puts them together. The public
 * accessors build their row on first use and hand out the same constant object from then on;
 * builtIn() lists them all. The callbacks are only stored here and run later, some on pool
 * threads, so they hold no state that changes. Texts are kept as source strings and translated
 * when read.
 */
#include "ResourceKinds.h"

#include <algorithm>

#include "resources/DataPackFolderModel.h"
#include "resources/DataPackUtils.h"
#include "resources/LocalDataPackParseTask.h"
#include "resources/LocalModParseTask.h"
#include "resources/LocalShaderPackParseTask.h"
#include "resources/LocalTexturePackParseTask.h"
#include "resources/LocalWorldSaveParseTask.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "resources/ModUtils.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/ShaderPackUtils.h"
#include "resources/TexturePackFolderModel.h"
#include "resources/TexturePackUtils.h"
#include "resources/WorldSaveUtils.h"
#include "resources/packs/DataPack.h"
#include "resources/packs/ResourcePack.h"
#include "resources/packs/ShaderPack.h"
#include "resources/packs/TexturePack.h"
#include "resources/packs/WorldSave.h"

namespace ResourceKinds {

namespace {
using Column = ResourceKind::Column;
using ModPlatform::ResourceType;

// The lambda captures nothing and fits ResourceKind::createModel. A model class used here needs a
// constructor with these four parameters in this order; the new object is handed over as a plain
// pointer, so the caller has to see to its lifetime.
template <typename Model>
auto modelOf()
{
    return
        [](const QString& folder, BaseInstance* instance, bool isIndexed, bool createFolder) -> ResourceFolderModel* {
            return new Model(folder, instance, isIndexed, createFolder);
        };
}

// T must derive from Resource and be constructible from the file info alone. What a kind needs to
// know beyond that is read later by its parse task, which keeps the making of a resource cheap
// while a folder is listed.
template <typename T>
std::function<Resource*(const QFileInfo&)> factory()
{
    return [](const QFileInfo& file) -> Resource* { return new T(file); };
}

// Data packs and resource packs share the reader; the resource pack is read as the data pack it extends.
template <typename Pack, typename ParseTask>
std::function<Task*(int, const Resource::Ptr&)> packParser()
{
    // The cast is not checked at run time: the resource must be a Pack or extend it. It holds
    // because a row sets createResource and createParseTask with matching classes; change one and
    // the other has to follow.
    return [](int ticket, const Resource::Ptr& resource) -> Task* {
        return new ParseTask(ticket, resource.staticCast<Pack>());
    };
}

// The image cells of a pack class with image(), imageRead() and setImage().
template <typename Pack>
void showImage(ResourceKind::Columns& columns)
{
    // These casts are unchecked too, so the columns fit only a row whose createResource makes a
    // Pack or a class derived from it. `shown` is left to the caller, which has to list Image for
    // the cells to appear.
    columns.image = [](const Resource& resource, QSize size, Qt::AspectRatioMode mode) {
        return static_cast<const Pack&>(resource).image(size, mode);
    };
    columns.imageRead = [](const Resource& resource) { return static_cast<const Pack&>(resource).imageRead(); };
    // The model passes its resource as const, so setImage() has to be a const member of the pack
    // class that fills a cache.
    columns.storeImage = [](const Resource& resource, const QImage& image) {
        static_cast<const Pack&>(resource).setImage(image);
    };
}

// Serves resource packs as well as data packs, since a ResourcePack extends DataPack.
QString dataPackFormat(const Resource& resource)
{
    return static_cast<const DataPack&>(resource).packFormatStr();
}

// A kind whose folder bears its id, with the model, resource and parse task classes of its files.
template <typename Model, typename KindResource, typename Parsed, typename ParseTask>
ResourceKind folderKind(const QString& id, ResourceType type)
{
    // What is not set here keeps its default: the folder is created, there is no enabling setting,
    // no file is identified as of the kind and the base model's columns are shown. The make
    // functions override these one by one.
    ResourceKind kind;
    kind.id = id;
    kind.folder = id;
    kind.type = type;
    kind.createModel = modelOf<Model>();
    kind.createResource = factory<KindResource>();
    // Parsed may be a base of KindResource: resource packs are made as ResourcePack but parsed as
    // DataPack. An unrelated class would break the unchecked cast in packParser().
    kind.createParseTask = packParser<Parsed, ParseTask>();
    return kind;
}

// A pack reader over an archive is asked only when the archive has an entry `needed` accepts: one listing tells
// the readers apart, so those without theirs do not walk the archive again.
template <typename Needed>
std::function<bool(const QFileInfo&, const ResourceKind::ArchiveEntries&)> packReader(
    bool (*validate)(const QFileInfo&),
    Needed needed)
{
    // The entry is necessary, not sufficient: it only decides whether `validate` is worth calling.
    // For an archive listing just "pack.txt" and "terrain.png", the readers that need
    // "pack.mcmeta" answer no from the listing, while the texture pack reader goes on to open the
    // file.
    return [validate, needed](const QFileInfo& file, const ResourceKind::ArchiveEntries& entries) {
        const QStringList* names = entries();
        // A null listing means the file is no archive, so the shortcut does not apply and
        // `validate` decides. An empty listing is an archive that could not be listed: none_of
        // over nothing is true, and the file is turned down without being opened again.
        if (names && std::none_of(names->cbegin(), names->cend(), needed))
            return false;
        return validate(file);
    };
}

// Compares the whole entry name, case included, so only a file in the root of the archive counts:
// "pack.mcmeta" passes, "MyPack/pack.mcmeta" does not.
bool isPackMeta(const QString& name)
{
    return name == "pack.mcmeta";
}

// The columns of packs that show their image wide and their pack format.
void showPackFormat(ResourceKind::Columns& columns)
{
    // For DataPack and classes that extend it, as both the image and the format callbacks cast to
    // DataPack. The caller still lists Image and PackFormat in `shown`; this only supplies what
    // those columns read.
    showImage<DataPack>(columns);
    columns.packFormat = dataPackFormat;
    columns.wideImageHeader = true;
}

// The texts of a page's download and update actions, all in the page's context; a null text stays empty.
struct ActionTexts
{
    // The rows fill these by designated initialisers, which C++ accepts only in declaration order.
    // Moving a field here means moving it in the calls that name it, while a field left out stays
    // null.
    const char* download = nullptr;
    const char* downloadToolTip = nullptr;
    const char* changeVersionToolTip = nullptr;
    const char* homepageToolTip = nullptr;
    const char* updateToolTip = nullptr;
    const char* metadataDisabled = nullptr;
    const char* runningQuestion = nullptr;
    const char* updaterAborted = nullptr;
    const char* selectionUpToDate = nullptr;
    const char* folderUpToDate = nullptr;
    const char* resetMetadataQuestion = nullptr;
};

// Source and context are kept as pointers, not copied, so they must live as long as the row;
// string literals do. All eleven texts are written, also the null ones, so a text set by hand in
// one of these fields has to come after this call.
void setActionTexts(ResourceKind::Page& page, const char* context, const ActionTexts& texts)
{
    const auto text = [context](const char* source) { return source ? KindText{context, source} : KindText{}; };
    page.download = text(texts.download);
    page.downloadToolTip = text(texts.downloadToolTip);
    page.changeVersionToolTip = text(texts.changeVersionToolTip);
    page.homepageToolTip = text(texts.homepageToolTip);
    page.updateToolTip = text(texts.updateToolTip);
    page.metadataDisabled = text(texts.metadataDisabled);
    page.runningQuestion = text(texts.runningQuestion);
    page.updaterAborted = text(texts.updaterAborted);
    page.selectionUpToDate = text(texts.selectionUpToDate);
    page.folderUpToDate = text(texts.folderUpToDate);
    page.resetMetadataQuestion = text(texts.resetMetadataQuestion);
}

// What a download dialog asks for and says: the names in the dialog's `context`.
void setDownload(ResourceKind::Download& download,
                 ResourceType searchType,
                 ResourceType versionType,
                 const char* context,
                 const char* resourcesName,
                 const char* resourceName,
                 const QString& geometrySetting)
{
    // The two types may differ: a project can be searched as one type and its versions asked for
    // as another, as data packs and texture packs do. Loaders, the newest game version, the
    // filter, the kept row and the help page are not touched, so rows that need them set them
    // separately.
    download.searchType = searchType;
    download.versionType = versionType;
    download.resourcesName = {context, resourcesName};
    download.resourceName = {context, resourceName};
    download.geometrySetting = geometrySetting;
}

// Shared by the three mod folders. `pageContext` is used for the page's name only; the action
// texts are in the context of "ModFolderPage" for all three, so they need translating once.
// `identify` stays null, and makeMods() alone adds it.
ResourceKind modKind(const char* pageContext, const char* name, const QString& id, const QString& icon)
{
    ResourceKind kind;
    kind.id = id;
    kind.folder = id;
    kind.type = ResourceType::Mod;
    kind.createModel = modelOf<ModFolderModel>();
    kind.createResource = factory<Mod>();
    // Unlike packParser() this hands over the type and the file info instead of the resource. The
    // task is therefore bound to the file's name at that moment, and a file renamed meanwhile
    // needs a new task.
    kind.createParseTask = [](int ticket, const Resource::Ptr& resource) -> Task* {
        return new LocalModParseTask(ticket, resource->type(), resource->fileinfo());
    };
    constexpr const char* c = "ModFolderPage";
    kind.page.displayName = {pageContext, name};
    kind.page.icon = icon;
    setActionTexts(kind.page, c,
                   {.download = "Download Mods",
                    .downloadToolTip = "Download mods from online mod platforms",
                    .changeVersionToolTip = "Change a mod's version.",
                    .homepageToolTip = "View the homepages of all selected mods.",
                    .updateToolTip = "Try to check or update all selected mods (all mods if none are selected)",
                    .metadataDisabled = "Mod updates are unavailable when metadata is disabled!",
                    .runningQuestion = "Updating mods while the game is running may cause mod duplication and game "
                                       "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure "
                                       "you want to do this?",
                    .updaterAborted = "The mod updater was aborted!",
                    .selectionUpToDate = "All selected mods are up-to-date! :)",
                    .folderUpToDate = "All mods are up-to-date! :)",
                    .resetMetadataQuestion = "You are about to remove the metadata for %1 mods.\nAre you sure?"});
    // This entry and the dependency check below belong to the mod rows alone; the other pages keep
    // the update action's own text and offer no check.
    kind.page.updateMenuCheck = {c, "Check for Updates"};
    kind.page.verifiesDependencies = true;
    kind.page.downloadRun = {c, "Download Mods"};
    // With a null context KindText::text() returns the source as written, so this name is the same
    // in each language, while the download run above is translated.
    kind.page.updateRun = {nullptr, "Download Mods"};
    setDownload(kind.download, ResourceType::Mod, ResourceType::Mod, "ResourceDownload::ModPage", "mods", "mod",
                "ModDownloadGeometry");
    kind.download.filtered = true;
    return kind;
}

ResourceKind makeMods()
{
    ResourceKind kind = modKind("ModFolderPage", "Mods", "mods", "loadermods");
    // The mod reader knows its own files, also an archive that carries pack files besides.
    kind.identify = [](const QFileInfo& file, const ResourceKind::ArchiveEntries&) { return ModUtils::validate(file); };
    // Mods are asked first, then resource packs (1), texture packs (2), data packs (3), worlds (4)
    // and shader packs (5). The ranks matter because one archive can satisfy several readers: a
    // mod's jar may well have a "pack.mcmeta" in its root.
    kind.identifyRank = 0;
    // "%1" becomes the page's name, which gives "Mods (*.zip *.jar *.litemod *.nilmod)" in
    // English. The other rows leave the filter empty and accept any file in the dialog.
    kind.fileFilter = {"InstancePageProvider", "%1 (*.zip *.jar *.litemod *.nilmod)"};
    kind.page.helpPage = "Loader-mods";
    return kind;
}

ResourceKind makeCoreMods()
{
    // Has no `identify`, so a mod file handed to the launcher is not told to be a core mod; it is
    // identified by the row of makeMods(), which has the same type.
    ResourceKind kind = modKind("CoreModFolderPage", "Core Mods", "coremods", "coremods");
    kind.page.helpPage = "Core-mods";
    return kind;
}

ResourceKind makeNilMods()
{
    ResourceKind kind = modKind("NilModFolderPage", "Nilmods", "nilmods", "coremods");
    // Goes together with `needsFolder` below: the page is listed only once the folder exists, so
    // the launcher must not create it by itself. With `createFolder` left on, making the model
    // could bring the folder, and with it the page, into being.
    kind.createFolder = false;
    kind.page.helpPage = "Nilmods";
    kind.page.needsFolder = true;
    return kind;
}

ResourceKind makeResourcePacks()
{
    ResourceKind kind = folderKind<ResourcePackFolderModel, ResourcePack, DataPack, LocalDataPackParseTask>(
        "resourcepacks", ResourceType::ResourcePack);
    kind.identify = packReader(&DataPackUtils::validateResourcePack, isPackMeta);
    // Resource packs and data packs both need "pack.mcmeta", so the listing cannot tell them apart
    // and their validators have to. An archive that would pass as both is offered to this row
    // first, as data packs have rank 3.
    kind.identifyRank = 1;
    constexpr const char* m = "ResourcePackFolderModel";
    kind.columns.shown = {Column::Enable,       Column::Image,    Column::Name, Column::PackFormat,
                          Column::LastModified, Column::Provider, Column::Size};
    kind.columns.context = m;
    // Matched to `shown` by position, seven texts for seven columns; the empty one leaves the
    // Image header without a tooltip. A column added or moved above needs the same change here, or
    // the tooltips shift to the wrong headers.
    kind.columns.toolTips = {{m, "Is the resource pack enabled?"},
                             {},
                             {m, "The name of the resource pack."},
                             {m, "The resource pack format ID, as well as the Minecraft versions it was designed for."},
                             {m, "The date and time this resource pack was last changed (or added)."},
                             {m, "The source provider of the resource pack."},
                             {m, "The size of the resource pack."}};
    showPackFormat(kind.columns);
    constexpr const char* c = "ResourcePackPage";
    kind.page.displayName = {c, "Resource Packs"};
    kind.page.icon = "resourcepacks";
    kind.page.helpPage = "Resource-packs";
    // The texture pack row requires the trait "texturepacks" that this one excludes, so an
    // instance never lists both pages.
    kind.page.excludedTraits = {"no-texturepacks", "texturepacks"};
    setActionTexts(
        kind.page, c,
        {.download = "Download Packs",
         .downloadToolTip = "Download resource packs from online mod platforms",
         .updateToolTip = "Try to check or update all selected resource packs (all resource packs if none are "
                          "selected)",
         .metadataDisabled = "Resource pack updates are unavailable when metadata is disabled!",
         .runningQuestion = "Updating resource packs while the game is running may cause pack duplication and "
                            "game crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you "
                            "want to do this?",
         .updaterAborted = "The resource pack updater was aborted!",
         .selectionUpToDate = "All selected resource packs are up-to-date! :)",
         .folderUpToDate = "All resource packs are up-to-date! :)",
         .resetMetadataQuestion = "You are about to remove the metadata for %1 resource packs.\nAre you sure?"});
    kind.page.downloadRun = {nullptr, "Download Resource Pack"};
    kind.page.updateRun = {nullptr, "Download Resource Packs"};
    setDownload(kind.download, ResourceType::ResourcePack, ResourceType::ResourcePack,
                "ResourceDownload::ResourcePackResourcePage", "resource packs", "resource pack", "RPDownloadGeometry");
    kind.download.helpPage = "resourcepack-platform";
    return kind;
}

ResourceKind makeDataPacks()
{
    ResourceKind kind = folderKind<DataPackFolderModel, DataPack, DataPack, LocalDataPackParseTask>(
        "datapacks", ResourceType::DataPack);
    // When this setting has a value it replaces the folder "datapacks" under the game root.
    kind.folderSetting = "GlobalDataPacksPath";
    // `enabledByDefault` stays false, so an instance that never set this has no model for the
    // folder until the user turns it on.
    kind.enabledSetting = "GlobalDataPacksEnabled";
    // Given by position: group title, description, title of the browse dialog. The "&" marks the
    // shortcut letter of the title.
    kind.settingsGroup = {{"MinecraftSettingsWidget", "&Global Data Packs"},
                          {"MinecraftSettingsWidget",
                           "Allows installing data packs across all worlds if an applicable mod is installed.\nIt is "
                           "most likely you will need to change the path - please refer to the mod's website."},
                          {"QWidget", "Select Global Data Packs Folder"}};
    // A data pack is identified although it is not added, so that the user gets the refusal below.
    // Without a reader here the file would simply go on to the world and shader pack readers.
    kind.identify = packReader(&DataPackUtils::validate, isPackMeta);
    kind.identifyRank = 3;
    // The folder of global data packs is the instance's choice; a data pack is added to a world.
    kind.dropRefusal = {"ResourceKinds",
                        "%1 is a data pack: add it to a world from the world's data packs on the Worlds page."};
    constexpr const char* m = "DataPackFolderModel";
    // Provider and Size are left out, so there are five columns and five tooltips, again paired by
    // position.
    kind.columns.shown = {Column::Enable, Column::Image, Column::Name, Column::PackFormat, Column::LastModified};
    kind.columns.context = m;
    kind.columns.toolTips = {{m, "Is the data pack enabled? (Only valid for ZIPs)"},
                             {},
                             {m, "The name of the data pack."},
                             {m, "The data pack format ID, as well as the Minecraft versions it was designed for."},
                             {m, "The date and time this data pack was last changed (or added)."}};
    showPackFormat(kind.columns);
    constexpr const char* c = "DataPackPage";
    // The page's name is shared with the other places that say "Data Packs".
    kind.page.displayName = {"QObject", "Data Packs"};
    kind.page.icon = "datapacks";
    kind.page.helpPage = "Data-packs";
    setActionTexts(
        kind.page, c,
        {.download = "Download Packs",
         .downloadToolTip = "Download data packs from online mod platforms",
         .changeVersionToolTip = "Change a data pack's version.",
         .updateToolTip = "Try to check or update all selected data packs (all data packs if none are selected)",
         .metadataDisabled = "Data pack updates are unavailable when metadata is disabled!",
         .runningQuestion = "Updating data packs while the game is running may cause pack duplication and game "
                            "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want "
                            "to do this?",
         .updaterAborted = "The data pack updater was aborted!",
         .selectionUpToDate = "All selected data packs are up-to-date! :)",
         .folderUpToDate = "All data packs are up-to-date! :)",
         .resetMetadataQuestion = "You are about to remove the metadata for %1 data packs.\nAre you sure?"});
    kind.page.downloadRun = {c, "Download Data Packs"};
    kind.page.updateRun = {nullptr, "Download Data Packs"};
    // The platforms file data pack versions with the mods, told apart by the data pack loader.
    setDownload(kind.download, ResourceType::DataPack, ResourceType::Mod, "ResourceDownload::DataPackResourcePage",
                "data packs", "data pack", "DataPackDownloadGeometry");
    // The versions are asked for as mods above, so this loader is what limits the queries to data
    // packs.
    kind.download.loaders = ModPlatform::DataPack;
    kind.download.keepsCurrentRow = true;
    return kind;
}

ResourceKind makeTexturePacks()
{
    ResourceKind kind = folderKind<TexturePackFolderModel, TexturePack, TexturePack, LocalTexturePackParseTask>(
        "texturepacks", ResourceType::TexturePack);
    // As with isPackMeta() the name must match exactly, so "pack.txt" counts only in the root of
    // the archive.
    kind.identify = packReader(&TexturePackUtils::validate, [](const QString& name) { return name == "pack.txt"; });
    kind.identifyRank = 2;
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
    // Only the image callbacks are needed: `shown` has no PackFormat, so `packFormat` may stay
    // null, and the Image header keeps its usual width.
    showImage<TexturePack>(kind.columns);
    constexpr const char* c = "TexturePackPage";
    kind.page.displayName = {c, "Texture packs"};
    kind.page.icon = "resourcepacks";
    kind.page.helpPage = "Texture-packs";
    // The counterpart of the traits excluded by makeResourcePacks(): an instance with this trait
    // gets this page in place of that one.
    kind.page.requiredTraits = {"texturepacks"};
    setActionTexts(
        kind.page, c,
        {.download = "Download Packs",
         .downloadToolTip = "Download texture packs from online mod platforms",
         .changeVersionToolTip = "Change a texture pack's version.",
         .homepageToolTip = "View the homepages of all selected texture packs.",
         .updateToolTip = "Try to check or update all selected texture packs (all texture packs if none are "
                          "selected)",
         .metadataDisabled = "Texture pack updates are unavailable when metadata is disabled!",
         .runningQuestion = "Updating texture packs while the game is running may cause pack duplication and "
                            "game crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you "
                            "want to do this?",
         .updaterAborted = "The texture pack updater was aborted!",
         .selectionUpToDate = "All selected texture packs are up-to-date! :)",
         .folderUpToDate = "All texture packs are up-to-date! :)",
         .resetMetadataQuestion = "You are about to remove the metadata for %1 texture packs.\nAre you sure?"});
    kind.page.downloadRun = {nullptr, "Download Texture Packs"};
    kind.page.updateRun = {nullptr, "Download Texture Packs"};
    // Texture packs are filed as resource packs of the old game versions.
    setDownload(kind.download, ResourceType::ResourcePack, ResourceType::TexturePack,
                "ResourceDownload::TexturePackResourcePage", "texture packs", "texture pack", "TPDownloadGeometry");
    // The search asks for resource packs in general, so this limit is what keeps it to the game
    // versions of texture packs: 1.5.2 is searched, 1.7.10 is not.
    kind.download.newestGameVersion = "1.6";
    kind.download.helpPage = "resourcepack-platform";
    return kind;
}

ResourceKind makeShaderPacks()
{
    // `columns` is not touched further down, so the list shows the base model's columns, without
    // image or pack format, and needs no callbacks for them.
    ResourceKind kind = folderKind<ShaderPackFolderModel, ShaderPack, ShaderPack, LocalShaderPackParseTask>(
        "shaderpacks", ResourceType::ShaderPack);
    kind.metadataBesideFiles = true;
    kind.identify = packReader(&ShaderPackUtils::validate,
                               [](const QString& name) { return name.contains("shaders", Qt::CaseInsensitive); });
    // Asked last, because the name test above is the loosest of all: "shaders" may stand anywhere
    // in an entry name and in any case, so "MyPack/Shaders/final.fsh" passes and so would a shader
    // folder within another kind of archive.
    kind.identifyRank = 5;
    constexpr const char* c = "ShaderPackPage";
    kind.page.displayName = {c, "Shader Packs"};
    kind.page.icon = "shaderpacks";
    kind.page.helpPage = "shader-packs";
    setActionTexts(
        kind.page, c,
        {.download = "Download Packs",
         .downloadToolTip = "Download shader packs from online mod platforms",
         .changeVersionToolTip = "Change a shader pack's version.",
         .updateToolTip = "Try to check or update all selected shader packs (all shader packs if none are "
                          "selected)",
         .metadataDisabled = "Shader pack updates are unavailable when metadata is disabled!",
         .runningQuestion = "Updating shader packs while the game is running may pack duplication and game "
                            "crashes.\nThe old files may not be deleted as they are in use.\nAre you sure you want "
                            "to do this?",
         .updaterAborted = "The shader pack updater was aborted!",
         .selectionUpToDate = "All selected shader packs are up-to-date! :)",
         .folderUpToDate = "All shader packs are up-to-date! :)",
         .resetMetadataQuestion = "You are about to remove the metadata for %1 shader packs.\nAre you sure?"});
    kind.page.downloadRun = {nullptr, "Download Shader Packs"};
    kind.page.updateRun = {nullptr, "Download Shader Packs"};
    setDownload(kind.download, ResourceType::ShaderPack, ResourceType::ShaderPack,
                "ResourceDownload::ShaderPackResourcePage", "shader packs", "shader pack", "ShaderDownloadGeometry");
    kind.download.helpPage = "shaderpack-platform";
    return kind;
}

ResourceKind makeWorlds()
{
    // Not made by folderKind(), as the id "worlds" and the folder "saves" differ and there is no
    // folder model: `createModel` stays null and `ownList` says that another list shows the
    // folder. The action texts and download settings also keep their empty defaults.
    ResourceKind kind;
    kind.id = "worlds";
    kind.folder = "saves";
    kind.ownList = true;
    kind.type = ResourceType::WorldSave;
    kind.createResource = factory<WorldSave>();
    kind.createParseTask = packParser<WorldSave, LocalWorldSaveParseTask>();
    // A world archive with a shader folder inside is still a world.
    kind.identify = packReader(&WorldSaveUtils::validate,
                               [](const QString& name) { return name.endsWith("/level.dat", Qt::CaseInsensitive); });
    // Has to stay below the shader packs' 5 for a world that contains shaders to be taken as a
    // world. The entry test above wants "level.dat" inside a folder: "MyWorld/level.dat" passes in
    // any case, a bare "level.dat" does not.
    kind.identifyRank = 4;
    kind.page.displayName = {"WorldListPage", "Worlds"};
    kind.page.icon = "worlds";
    kind.page.helpPage = "Worlds";
    return kind;
}
}  // namespace

// The static is built on the first call, which C++ makes safe when several threads arrive at once,
// and lives until the program ends. Callers may therefore keep its address and compare rows by
// pointer; the accessors below work the same way.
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

// The pointers go to the statics above: none is null and none may be deleted. The order counts
// where ranks are equal, and it puts mods() before the two other rows of type Mod, so a search by
// type that stops at the first match finds the ordinary mods folder. A new kind has to be added
// here to be part of the list.
QList<const ResourceKind*> builtIn()
{
    return {&mods(),      &coreMods(),     &nilMods(),     &resourcePacks(),
            &dataPacks(), &texturePacks(), &shaderPacks(), &worlds()};
}

}  // namespace ResourceKinds
