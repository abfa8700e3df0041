/*
 * Turns a kind of resource, an instance and a set of services into a download dialog with one page
 * per usable platform. The constructor stores these three and then runs the set-up steps;
 * getPages() filters the registry by capability and, for mods, by loader. Once the user has
 * chosen, getModDependenciesTask() turns the chosen download tasks into a dependency search over
 * the same registry.
 */
#include "ResourceKindDownloadDialog.h"

#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/ModFolderModel.h"
#include "settings/SettingsObject.h"
#include "ui/resourcedownload/PlatformModPage.h"
#include "ui/resourcedownload/PlatformResourcePage.h"
#include "versionmodel/PackProfile.h"

namespace ResourceDownload {

namespace {
// Gives empty flags for a null instance, one that is not a Minecraft instance, one without a pack
// profile, or a profile that reports no loaders.
ModPlatform::ModLoaderTypes loadersOf(BaseInstance* instance)
{
    auto* game = dynamic_cast<MinecraftInstance*>(instance);
    const auto loaders = game && game->getPackProfile() ? game->getPackProfile()->getSupportedModLoaders()
                                                        : std::optional<ModPlatform::ModLoaderTypes>();
    return loaders.value_or(ModPlatform::ModLoaderTypes());
}
}  // namespace

ResourceKindDownloadDialog::ResourceKindDownloadDialog(QWidget* parent,
                                                       const ResourceKind& kind,
                                                       ResourceFolderModel* folder,
                                                       BaseInstance* instance,
                                                       const ResourceDownloadServices& services,
                                                       bool suppressInitialSearch)
    : ResourceDownloadDialog(parent, folder, services.settings, suppressInitialSearch)
    , m_kind(kind)
    , m_instance(instance)
    , m_services(services)
{
    // These steps run here and not in the base constructor, where a virtual call would not reach
    // this class's overrides and m_kind and m_services would not yet be set.
    setWindowTitle(dialogTitle());
    initializeContainer();
    connectButtons();
    restoreGeometryFromSettings();
}

QList<BasePage*> ResourceKindDownloadDialog::getPages()
{
    const ModPlatform::ModLoaderTypes loaders = isForMods() ? loadersOf(m_instance) : ModPlatform::ModLoaderTypes();
    QList<BasePage*> pages;
    for (const auto& platform : m_services.platforms->all()) {
        const int needed = platform->requiredCapability();
        // All needed bits must be present: with capabilities 1 and needed 3 the result is 1, so
        // the platform is skipped. A platform that needs 0 always passes.
        if ((m_services.capabilities & needed) != needed)
            continue;
        ResourcePage* page = nullptr;
        if (!isForMods())
            page = new PlatformResourcePage(this, *m_instance, m_services, m_kind, platform);
        else if (platform->servesModsFor(loaders))
            page = ModPage::create<PlatformModPage>(this, *m_instance, m_services, platform);
        // Still null when a mod platform does not serve the instance's loaders.
        if (!page)
            continue;
        page->setSuppressInitialSearch(suppressInitialSearch());
        pages.append(page);
    }
    return pages;
}

shared_qobject_ptr<GetModDependenciesTask> ResourceKindDownloadDialog::getModDependenciesTask()
{
    // Null settings count as dependencies being wanted.
    if (!isForMods() || (m_services.settings && m_services.settings->get("ModDependenciesDisabled").toBool()))
        return nullptr;
    auto* mods = dynamic_cast<ModFolderModel*>(baseModel());
    if (!mods)
        return nullptr;
    // Each chosen download becomes a pair of project and version, the starting points of the
    // dependency search.
    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> chosen;
    for (const auto& task : getTasks())
        chosen.append(std::make_shared<GetModDependenciesTask::PackDependency>(task->getPack(), task->getVersion()));
    return makeShared<GetModDependenciesTask>(m_instance, mods, chosen, *m_services.platforms);
}

const ModPlatform::PlatformRegistry& ResourceKindDownloadDialog::platforms() const
{
    return *m_services.platforms;
}

}  // namespace ResourceDownload
