#include "InstancePageProvider.h"

#include <optional>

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
    // The order is the order of the window's page list; the pages of the other instance areas (log,
    // version, resource folders, notes, worlds, servers, settings, other logs) take their places around
    // the screenshots as they are built.
    QList<BasePage*> pages;
    auto* game = dynamic_cast<MinecraftInstance*>(m_instance);
    if (!m_services.globalSettings)
        m_services.globalSettings = m_instance->globalSettings();
    pages.append(new LogPage(m_instance, m_logColors, m_net));
    // Without a network the pages offer no downloads; every page keeps its own copy.
    std::optional<ResourceDownloadServices> downloads;
    if (m_net)
        downloads =
            ResourceDownloadServices{m_services.globalSettings, m_net, m_services.metadata, m_services.capabilities};
    const ResourceDownloadServices* services = downloads ? &*downloads : nullptr;
    if (game)
        pages.append(new VersionPage(game, m_services));
    ManagedPackPage::Services packServices;
    packServices.packs = {m_net,
                          m_services.metadata,
                          m_services.icons,
                          m_services.questions,
                          m_services.blockedMods,
                          m_services.instances};
    packServices.capabilities = m_services.capabilities;
    pages.append(ManagedPackPage::createPage(m_instance, m_instance->getManagedPackType(), packServices));
    if (game) {
        auto* mods = new ModFolderPage(game, game->loaderModList(), services);
        mods->fileDialogFilter = tr("%1 (*.zip *.jar *.litemod *.nilmod)");
        pages.append(mods);
        pages.append(new CoreModFolderPage(game, game->coreModList(), services));
        pages.append(new NilModFolderPage(game, game->nilModList(), services));
        pages.append(new ResourcePackPage(game, game->resourcePackList(), services));
        pages.append(new GlobalDataPackPage(game, services));
        pages.append(new TexturePackPage(game, game->texturePackList(), services));
        pages.append(new ShaderPackPage(game, game->shaderPackList(), services));
    }
    pages.append(new NotesPage(m_instance));
    if (game)
        pages.append(new WorldListPage(game, game->worldList(), m_services, services));
    pages.append(new ServersPage(m_instance, m_services));
    pages.append(new ScreenshotsPage(FS::PathCombine(m_instance->gameRoot(), "screenshots"),
                                     m_instance->globalSettings(), m_net));
    if (game)
        pages.append(new InstanceSettingsPage(game, m_services));
    OtherLogsPage::Services logServices;
    logServices.instance = m_instance;
    logServices.colors = m_logColors;
    logServices.net = m_net;
    pages.append(new OtherLogsPage("logs", tr("Other Logs"), "Other-Logs", logServices));
    return pages;
}

QString InstancePageProvider::dialogTitle() const
{
    return tr("Edit Instance (%1)").arg(m_instance->name());
}
