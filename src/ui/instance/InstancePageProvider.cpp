#include "InstancePageProvider.h"

#include <memory>

#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "minecraft/MinecraftInstance.h"
#include "ui/instance/InstanceKinds.h"
#include "ui/instance/KindPageMaker.h"
#include "ui/instance/pages/InstanceSettingsPage.h"
#include "ui/instance/pages/LogPage.h"
#include "ui/instance/pages/ManagedPackPage.h"
#include "ui/instance/pages/NotesPage.h"
#include "ui/instance/pages/ScreenshotsPage.h"
#include "ui/instance/pages/ServersPage.h"
#include "ui/instance/pages/VersionPage.h"
#include "ui/logs/OtherLogsPage.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/KindFolderPage.h"

namespace {
using Downloads = KindPageMaker::Downloads;

InstancePageProvider::PageMaker kindPage(const ResourceKind* kind,
                                         MinecraftInstance* game,
                                         const Downloads& downloads,
                                         const GameSettingsServices& services)
{
    // The row's settings are the instance's from the first walk over the rows on, registered or not.
    game->registerKindSettings(*kind);
    if (const std::shared_ptr<const KindPageMaker> own = kind->page.maker)
        return [own, kind, game, downloads, services] { return own->make(*kind, game, downloads, services); };
    return [kind, game, downloads]() -> BasePage* {
        return KindPageMaker::overModel(*kind, game,
                                        [kind, game, downloads](ResourceFolderModel* model) -> ExternalResourcesPage* {
                                            return new KindFolderPage(*kind, game, model, downloads.get());
                                        });
    };
}

// A row listed by a model of its own has a page only when it has a page class of its own.
bool hasPage(const ResourceKind* kind)
{
    return !kind->ownList || kind->page.maker;
}
}  // namespace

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
    // Without a network or platforms the pages offer no downloads; every page keeps its own copy.
    std::shared_ptr<const ResourceDownloadServices> downloads;
    if (net && services.platforms)
        downloads = std::make_shared<const ResourceDownloadServices>(ResourceDownloadServices{
            services.globalSettings, net, services.metadata, services.capabilities, services.platforms});
    if (game)
        makers.append([game, services] { return new VersionPage(game, services); });
    ManagedPackPage::Services packServices;
    packServices.packs = {
        net, services.metadata, services.icons, services.questions, services.blockedMods, services.instances};
    packServices.packs.platforms = services.platforms;
    packServices.capabilities = services.capabilities;
    makers.append([instance, packServices] {
        return ManagedPackPage::createPage(instance, instance->getManagedPackType(), packServices);
    });
    const QList<const ResourceKind*> kinds =
        services.resourceKinds.isEmpty() ? InstanceKinds::builtIn() : services.resourceKinds;
    if (game) {
        for (const ResourceKind* kind : kinds) {
            if (!kind->ownList)
                makers.append(kindPage(kind, game, downloads, services));
        }
    }
    makers.append([instance] { return new NotesPage(instance); });
    // The folders listed by models of their own (the worlds) follow the notes.
    if (game) {
        for (const ResourceKind* kind : kinds) {
            if (kind->ownList && hasPage(kind))
                makers.append(kindPage(kind, game, downloads, services));
        }
    }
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
