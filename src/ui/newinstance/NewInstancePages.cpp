/*
 * Builds the ordered list of functions that each create one page of the new-instance dialog. No
 * page is constructed here: that happens when the dialog calls a maker, passing itself as the
 * receiver of suggestions. The pages other than the custom one share a bundle of services, which
 * their makers capture by copy.
 */
#include "NewInstancePages.h"

#include "modpacks/PackServices.h"
#include "ui/creationpages/CustomPage.h"
#include "ui/creationpages/atlauncher/AtlPage.h"
#include "ui/creationpages/flame/FlamePage.h"
#include "ui/creationpages/ftb/FtbPage.h"
#include "ui/creationpages/import/ImportPage.h"
#include "ui/creationpages/import_ftb/ImportFTBPage.h"
#include "ui/creationpages/legacyftb/LegacyFTBPage.h"
#include "ui/creationpages/modrinth/ModrinthPage.h"
#include "ui/creationpages/technic/TechnicPage.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     IconList* icons,
                                     InstanceQuestions* questions,
                                     SettingsObject* settings,
                                     BlockedModsPrompt* blockedMods,
                                     InstanceList* instances,
                                     const ModPlatform::PlatformRegistry* platforms)
{
    // The braces fill PackServices by position, so this order has to follow its declaration. The
    // bundle holds pointers, and the makers use them after this function has returned, so copying
    // it does not keep the services alive.
    PackServices packs{&net, &metadata, icons, questions, blockedMods, instances};
    packs.platforms = platforms;
    QList<NewInstancePageMaker> makers{
        [&net, &metadata](NewInstanceSuggestions* dialog) -> BasePage* {
            return new CustomPage(dialog, net, metadata);
        },
        [packs](NewInstanceSuggestions* dialog) -> BasePage* { return new ImportPage(dialog, packs); },
        [packs, settings](NewInstanceSuggestions* dialog) -> BasePage* { return new AtlPage(dialog, packs, settings); },
    };
    // The capabilities are tested as bits: 3 & 2 is 2 and adds the page, 1 & 2 is 0 and leaves it
    // out.
    if (capabilities & CurseForgeCapability)
        makers.append([packs](NewInstanceSuggestions* dialog) -> BasePage* { return new FlamePage(dialog, packs); });
    // A second batch, because the list order is the order getPages() keeps: the optional page has
    // to land behind ATLauncher and before FTB.
    makers.append({
        [packs, settings](NewInstanceSuggestions* dialog) -> BasePage* { return new FtbPage(dialog, packs, settings); },
        [packs](NewInstanceSuggestions* dialog) -> BasePage* { return new LegacyFTB::Page(dialog, packs); },
        [packs, settings](NewInstanceSuggestions* dialog) -> BasePage* {
            return new FTBImportAPP::ImportFTBPage(dialog, packs, settings);
        },
        [packs](NewInstanceSuggestions* dialog) -> BasePage* { return new ModrinthPage(dialog, packs); },
        [packs, settings](NewInstanceSuggestions* dialog) -> BasePage* {
            return new TechnicPage(dialog, packs, settings);
        },
    });
    return makers;
}
}  // namespace NewInstancePages
