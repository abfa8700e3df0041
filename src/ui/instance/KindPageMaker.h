#pragma once

#include <functional>
#include <memory>

#include "resources/ResourceKind.h"
#include "ui/instance/settings/GameSettingsServices.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/SwitchedKindPage.h"

class BasePage;
class ExternalResourcesPage;
class MinecraftInstance;
class ResourceFolderModel;

// How a row with a page class of its own makes its page in the instance window.
struct KindPageMaker
{
    // Null downloads: the page offers none.
    using Downloads = std::shared_ptr<const ResourceDownloadServices>;
    using Make = std::function<BasePage*(const ResourceKind& kind,
                                         MinecraftInstance* game,
                                         const Downloads& downloads,
                                         const GameSettingsServices&)>;

    Make make;

    // A maker of `make`.
    static std::shared_ptr<const KindPageMaker> of(Make make);
    // A page class of its own over the row's folder model, which the row makes as `Model`; the class is made as
    // Page(instance, model, downloads).
    template <typename Page, typename Model>
    static std::shared_ptr<const KindPageMaker> overFolder()
    {
        return of([](const ResourceKind& kind, MinecraftInstance* game, const Downloads& downloads,
                     const GameSettingsServices&) -> BasePage* {
            return overModel(kind, game, [game, downloads](ResourceFolderModel* model) -> ExternalResourcesPage* {
                return new Page(game, static_cast<Model*>(model), downloads.get());
            });
        });
    }

    // The page `make` makes over the row's folder model. A row whose settings may take its model away or move it
    // gets a page that follows them, so no page is ever made over a model that is not there.
    static BasePage* overModel(const ResourceKind& kind,
                               MinecraftInstance* game,
                               const SwitchedKindPage::MakePage& make);
};
