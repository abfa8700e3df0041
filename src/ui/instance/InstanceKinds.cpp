/*
 * Builds the instance window's table of resource kinds by copying the shared rows and giving each
 * copy the maker of its own page. Most makers bind a page class to the folder model it shows; data
 * packs and worlds construct their page directly from the game. The table is built once, and
 * callers get pointers into it.
 */
#include "InstanceKinds.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/instance/KindPageMaker.h"
#include "ui/instance/pages/WorldListPage.h"
#include "ui/resourcepages/GlobalDataPackPage.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "ui/resourcepages/ResourcePackPage.h"
#include "ui/resourcepages/ShaderPackPage.h"
#include "ui/resourcepages/TexturePackPage.h"

namespace {
// Works on a copy, so the row in ResourceKinds keeps the page maker it had; every field but the
// maker carries over.
ResourceKind withPage(const ResourceKind& row, std::shared_ptr<const KindPageMaker> maker)
{
    ResourceKind kind = row;
    kind.page.maker = std::move(maker);
    return kind;
}

QList<ResourceKind> makeRows()
{
    using Downloads = KindPageMaker::Downloads;
    return {
        withPage(ResourceKinds::mods(), KindPageMaker::overFolder<ModFolderPage, ModFolderModel>()),
        withPage(ResourceKinds::coreMods(), KindPageMaker::overFolder<CoreModFolderPage, ModFolderModel>()),
        withPage(ResourceKinds::nilMods(), KindPageMaker::overFolder<NilModFolderPage, ModFolderModel>()),
        withPage(ResourceKinds::resourcePacks(),
                 KindPageMaker::overFolder<ResourcePackPage, ResourcePackFolderModel>()),
        withPage(ResourceKinds::dataPacks(),
                 KindPageMaker::of([](const ResourceKind&, MinecraftInstance* game, const Downloads& downloads,
                                      const GameSettingsServices&) -> BasePage* {
                     // The pointer is null when no downloads are offered; the page is made all the
                     // same.
                     return new GlobalDataPackPage(game, downloads.get());
                 })),
        withPage(ResourceKinds::texturePacks(), KindPageMaker::overFolder<TexturePackPage, TexturePackFolderModel>()),
        withPage(ResourceKinds::shaderPacks(), KindPageMaker::overFolder<ShaderPackPage, ShaderPackFolderModel>()),
        withPage(ResourceKinds::worlds(),
                 KindPageMaker::of([](const ResourceKind&, MinecraftInstance* game, const Downloads& downloads,
                                      const GameSettingsServices& services) -> BasePage* {
                     return new WorldListPage(game, game->worldList(), services, downloads.get());
                 })),
    };
}
}  // namespace

namespace InstanceKinds {
QList<const ResourceKind*> builtIn()
{
    // The list is const and lives until the program ends, so the addresses handed out below stay
    // valid and are the same from call to call.
    static const QList<ResourceKind> rows = makeRows();
    QList<const ResourceKind*> kinds;
    for (const ResourceKind& kind : rows)
        kinds.append(&kind);
    return kinds;
}
}  // namespace InstanceKinds
