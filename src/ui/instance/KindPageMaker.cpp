/*
 * Wraps page-making functions in shared makers and chooses between a page made directly over the
 * folder model and a SwitchedKindPage.
 */
#include "KindPageMaker.h"

#include "minecraft/MinecraftInstance.h"
#include "ui/resourcepages/ExternalResourcesPage.h"

std::shared_ptr<const KindPageMaker> KindPageMaker::of(Make make)
{
    return std::make_shared<const KindPageMaker>(KindPageMaker{std::move(make)});
}

BasePage* KindPageMaker::overModel(const ResourceKind& kind,
                                   MinecraftInstance* game,
                                   const SwitchedKindPage::MakePage& make)
{
    // Even with both settings empty, a null model falls through to the switched page.
    if (kind.enabledSetting.isEmpty() && kind.folderSetting.isEmpty()) {
        if (ResourceFolderModel* model = game->folderModel(kind))
            return make(model);
    }
    return new SwitchedKindPage(kind, game, make);
}
