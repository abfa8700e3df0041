/*
 * Decides which platform pages each kind of download dialog offers, and wires the dialogs up. Mods
 * get their pages from the platform registry, filtered by capabilities and mod loaders; the four
 * pack dialogs share packPages(), which works from a fixed pair of page types. The constructors
 * all follow one order: title, container, buttons, then saved geometry. Only the mod dialog
 * supplies a dependency task, built from the selection at the moment of confirming.
 */
#include "ResourceDownloadDialogs.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"
#include "settings/SettingsObject.h"
#include "ui/pages/modplatform/flame/FlameResourcePages.h"
#include "ui/pages/modplatform/modrinth/ModrinthResourcePages.h"
#include "ui/resourcedownload/PlatformModPage.h"
#include "versionmodel/PackProfile.h"

namespace ResourceDownload {

namespace {
// The launcher's capability bit of an available CurseForge key.
constexpr int s_curseForgeKeyBit = 2;

bool hasCurseForgeKey(const ResourceDownloadServices& services)
{
    // Tests one bit and ignores the others: capabilities of 3 give 3 & 2 = 2, so true; 5 gives 5 &
    // 2 = 0, so false.
    return services.capabilities & s_curseForgeKeyBit;
}

const ModPlatform::PlatformRegistry& platformsOf(const ResourceDownloadServices& services)
{
    // The caller's registry wins; the built-in one stands in when none is given. The result is a
    // reference, so a registry passed in must outlive its use by the dialog.
    return services.platforms ? *services.platforms : ModPlatform::PlatformRegistry::builtIn();
}

// Tells each page the dialog's flag and hands them out, in order.
QList<BasePage*> offeredPages(const QList<ResourcePage*>& pages, bool suppressInitialSearch)
{
    QList<BasePage*> result;
    for (auto* page : pages) {
        // Set before the pages are handed to the container, so the flag is in place by the time
        // one of them is opened.
        page->setSuppressInitialSearch(suppressInitialSearch);
        result.append(page);
    }
    return result;
}

// Modrinth always, CurseForge with a key.
template <typename Kind, typename ModrinthPage, typename FlamePage>
QList<BasePage*> packPages(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services,
                           bool suppressInitialSearch)
{
    // Kind supplies the static create(), while the template argument names the concrete page to
    // build. Modrinth is put in first and so stays ahead of CurseForge in the list.
    QList<ResourcePage*> pages{Kind::template create<ModrinthPage>(dialog, instance, services)};
    if (hasCurseForgeKey(services))
        pages.append(Kind::template create<FlamePage>(dialog, instance, services));
    return offeredPages(pages, suppressInitialSearch);
}
}  // namespace

// m_instance and m_services are set before the body runs, which matters because the container gets
// its pages from getPages(), and that reads both. The services are kept as a copy, but the objects
// they point to must outlive the dialog.
ModDownloadDialog::ModDownloadDialog(QWidget* parent,
                                     ModFolderModel* mods,
                                     BaseInstance* instance,
                                     const ResourceDownloadServices& services,
                                     bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, mods, services.settings, suppressInitialSearch)
    , m_instance(instance)
    , m_services(services)
{
    setWindowTitle(dialogTitle());
    // Has to come before connectButtons(), which uses the container created here.
    initializeContainer();
    connectButtons();
    // Last, so the saved geometry overrides the size computed from the parent and the pages.
    restoreGeometryFromSettings();
}

QList<BasePage*> ModDownloadDialog::getPages()
{
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance);
    // Stays without a value when the instance is not a Minecraft one, has no pack profile, or the
    // profile reports no loaders.
    const auto loaders = game && game->getPackProfile() ? game->getPackProfile()->getSupportedModLoaders()
                                                        : std::optional<ModPlatform::ModLoaderTypes>();
    // A missing value becomes the empty set, and each platform decides in servesModsFor() whether
    // it serves that.
    const ModPlatform::ModLoaderTypes set = loaders.value_or(ModPlatform::ModLoaderTypes());
    QList<ResourcePage*> pages;
    for (const auto& platform : platformsOf(m_services).all()) {
        const int needed = platform->requiredCapability();
        // Comparing with needed, not with zero, lets a platform that needs nothing pass (0 == 0)
        // and demands every bit of one that needs several. With needed = 2, capabilities of 1 give
        // 0 and the platform is skipped; capabilities of 3 give 2 and it may be offered.
        if ((m_services.capabilities & needed) == needed && platform->servesModsFor(set))
            pages.append(ModPage::create<PlatformModPage>(this, *m_instance, m_services, platform));
    }
    return offeredPages(pages, suppressInitialSearch());
}

shared_qobject_ptr<GetModDependenciesTask> ModDownloadDialog::getModDependenciesTask()
{
    // Without a settings object the check is skipped and dependencies are resolved.
    if (m_services.settings && m_services.settings->get("ModDependenciesDisabled").toBool())
        return nullptr;
    // The task needs the mod folder itself; if the base model is not one, confirming goes on
    // without a resolution.
    auto* mods = dynamic_cast<ModFolderModel*>(baseModel());
    if (!mods)
        return nullptr;
    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> chosen;
    // A snapshot of the selection across all pages, holding pack and version only. What the task
    // finds is added later by addDependencies().
    for (const auto& task : getTasks())
        chosen.append(std::make_shared<GetModDependenciesTask::PackDependency>(task->getPack(), task->getVersion()));
    return makeShared<GetModDependenciesTask>(m_instance, mods, chosen, platformsOf(m_services));
}

const ModPlatform::PlatformRegistry& ModDownloadDialog::platforms() const
{
    // The same choice getPages() makes, so the names in the review and the page opened for a
    // change of version come from the registry the pages were built from.
    return platformsOf(m_services);
}

ResourcePackDownloadDialog::ResourcePackDownloadDialog(QWidget* parent,
                                                       ResourcePackFolderModel* packs,
                                                       BaseInstance* instance,
                                                       const ResourceDownloadServices& services,
                                                       bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, packs, services.settings, suppressInitialSearch)
    , m_instance(instance)
    , m_services(services)
{
    setWindowTitle(dialogTitle());
    // Builds the pages through getPages(), so it belongs in this constructor, where the override
    // is already in effect.
    initializeContainer();
    connectButtons();
    restoreGeometryFromSettings();
}

QList<BasePage*> ResourcePackDownloadDialog::getPages()
{
    // The first type supplies create(), the other two are the pages to build; the CurseForge page
    // is left out without a key.
    return packPages<ResourcePackResourcePage, ModrinthResourcePackPage, FlameResourcePackPage>(
        this, *m_instance, m_services, suppressInitialSearch());
}

TexturePackDownloadDialog::TexturePackDownloadDialog(QWidget* parent,
                                                     TexturePackFolderModel* packs,
                                                     BaseInstance* instance,
                                                     const ResourceDownloadServices& services,
                                                     bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, packs, services.settings, suppressInitialSearch)
    , m_instance(instance)
    , m_services(services)
{
    setWindowTitle(dialogTitle());
    initializeContainer();
    connectButtons();
    // Reads the key from this class's geometrySaveKey(); from the base constructor the call would
    // reach the base version, whose empty key restores nothing.
    restoreGeometryFromSettings();
}

QList<BasePage*> TexturePackDownloadDialog::getPages()
{
    return packPages<TexturePackResourcePage, ModrinthTexturePackPage, FlameTexturePackPage>(
        this, *m_instance, m_services, suppressInitialSearch());
}

ShaderPackDownloadDialog::ShaderPackDownloadDialog(QWidget* parent,
                                                   ShaderPackFolderModel* packs,
                                                   BaseInstance* instance,
                                                   const ResourceDownloadServices& services,
                                                   bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, packs, services.settings, suppressInitialSearch)
    , m_instance(instance)
    , m_services(services)
{
    // dialogTitle() builds on resourcesString(), which resolves to this class's text only once the
    // base is constructed.
    setWindowTitle(dialogTitle());
    initializeContainer();
    connectButtons();
    restoreGeometryFromSettings();
}

QList<BasePage*> ShaderPackDownloadDialog::getPages()
{
    return packPages<ShaderPackResourcePage, ModrinthShaderPackPage, FlameShaderPackPage>(this, *m_instance, m_services,
                                                                                          suppressInitialSearch());
}

DataPackDownloadDialog::DataPackDownloadDialog(QWidget* parent,
                                               DataPackFolderModel* packs,
                                               BaseInstance* instance,
                                               const ResourceDownloadServices& services,
                                               bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, packs, services.settings, suppressInitialSearch)
    , m_instance(instance)
    , m_services(services)
{
    setWindowTitle(dialogTitle());
    initializeContainer();
    // Takes the tooltip's wording from this class's resourcesString() and connects Help to the
    // container made just before.
    connectButtons();
    restoreGeometryFromSettings();
}

QList<BasePage*> DataPackDownloadDialog::getPages()
{
    return packPages<DataPackResourcePage, ModrinthDataPackPage, FlameDataPackPage>(this, *m_instance, m_services,
                                                                                    suppressInitialSearch());
}

}  // namespace ResourceDownload
