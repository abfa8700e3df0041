#include "InstancePageProvider.h"

#include <memory>

#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/pages/instance/LogPage.h"
#include "ui/pages/instance/ManagedPackPage.h"
#include "ui/pages/instance/NotesPage.h"
#include "ui/pages/instance/OtherLogsPage.h"
#include "ui/pages/instance/ScreenshotsPage.h"
#include "ui/pages/instance/ServersPage.h"
#include "ui/pages/instance/WorldListPage.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/GlobalDataPackPage.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "ui/resourcepages/ResourcePackPage.h"
#include "ui/resourcepages/ShaderPackPage.h"
#include "ui/resourcepages/TexturePackPage.h"
#include "ui/versionsettings/InstanceSettingsPage.h"
#include "ui/versionsettings/VersionPage.h"

InstancePageProvider::InstancePageProvider(BaseInstance* instance,
                                           const Net::Context* net,
                                           GameSettingsServices services,
                                           const LogColors* logColors,
                                           QObject* parent)
    : QObject(parent), m_instance(instance), m_net(net), m_services(std::move(services)), m_logColors(logColors)
{}

QList<BasePage*> InstancePageProvider::getPages()
{
    QList<BasePage*> pages;
    for (const PageMaker& make : pageMakers())
        pages.append(make());
    return pages;
}

QList<InstancePageProvider::PageMaker> InstancePageProvider::pageMakers() const
{
    // The order is the order of the window's page list; the pages of the other instance areas (log,
    // version, resource folders, notes, worlds, servers, settings, other logs) take their places around
    // the screenshots as they are built.
    QList<PageMaker> makers;
    BaseInstance* instance = m_instance;
    auto* game = dynamic_cast<MinecraftInstance*>(instance);
    const Net::Context* net = m_net;
    GameSettingsServices services = m_services;
    if (!services.globalSettings)
        services.globalSettings = instance->globalSettings();
    const LogColors* logColors = m_logColors;
    makers.append([instance, logColors, net] { return new LogPage(instance, logColors, net); });
    // Without a network the pages offer no downloads; every page keeps its own copy.
    std::shared_ptr<const ResourceDownloadServices> downloads;
    if (net)
        downloads = std::make_shared<const ResourceDownloadServices>(ResourceDownloadServices{
            services.globalSettings, net, services.metadata, services.capabilities, services.platforms});
    if (game)
        makers.append([game, services] { return new VersionPage(game, services); });
    ManagedPackPage::Services packServices;
    packServices.packs = {
        net, services.metadata, services.icons, services.questions, services.blockedMods, services.instances};
    packServices.capabilities = services.capabilities;
    makers.append([instance, packServices] {
        return ManagedPackPage::createPage(instance, instance->getManagedPackType(), packServices);
    });
    if (game) {
        makers.append([game, downloads] {
            auto* mods = new ModFolderPage(game, game->loaderModList(), downloads.get());
            mods->fileDialogFilter = tr("%1 (*.zip *.jar *.litemod *.nilmod)");
            return mods;
        });
        makers.append([game, downloads] { return new CoreModFolderPage(game, game->coreModList(), downloads.get()); });
        makers.append([game, downloads] { return new NilModFolderPage(game, game->nilModList(), downloads.get()); });
        makers.append(
            [game, downloads] { return new ResourcePackPage(game, game->resourcePackList(), downloads.get()); });
        makers.append([game, downloads] { return new GlobalDataPackPage(game, downloads.get()); });
        makers.append(
            [game, downloads] { return new TexturePackPage(game, game->texturePackList(), downloads.get()); });
        makers.append([game, downloads] { return new ShaderPackPage(game, game->shaderPackList(), downloads.get()); });
    }
    makers.append([instance] { return new NotesPage(instance); });
    if (game)
        makers.append([game, services, downloads] {
            return new WorldListPage(game, game->worldList(), services, downloads.get());
        });
    makers.append([instance, services] { return new ServersPage(instance, services); });
    makers.append([instance, net] {
        return new ScreenshotsPage(FS::PathCombine(instance->gameRoot(), "screenshots"), instance->globalSettings(),
                                   net);
    });
    if (game)
        makers.append([game, services] { return new InstanceSettingsPage(game, services); });
    OtherLogsPage::Services logServices;
    logServices.instance = instance;
    logServices.colors = logColors;
    logServices.net = net;
    makers.append([logServices] { return new OtherLogsPage("logs", tr("Other Logs"), "Other-Logs", logServices); });
    return makers;
}

QString InstancePageProvider::dialogTitle() const
{
    return tr("Edit Instance (%1)").arg(m_instance->name());
}
