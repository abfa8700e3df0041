/*
 * Builds a list of functions that each create one page of the new instance dialog; no page exists
 * until a maker is called with its dialog. The order of the list is fixed here, with FlamePage as
 * its one optional entry. The makers hold pointers and references to the services passed in, so
 * those have to outlive every maker.
 */
#include "NewInstancePages.h"

#include "modpacks/PackServices.h"
#include "ui/pages/modplatform/atlauncher/AtlPage.h"
#include "ui/pages/modplatform/flame/FlamePage.h"
#include "ui/pages/modplatform/ftb/FtbPage.h"
#include "ui/pages/modplatform/import/ImportPage.h"
#include "ui/pages/modplatform/import_ftb/ImportFTBPage.h"
#include "ui/pages/modplatform/legacyftb/LegacyFTBPage.h"
#include "ui/pages/modplatform/modrinth/ModrinthPage.h"
#include "ui/pages/modplatform/technic/TechnicPage.h"
#include "ui/versionsettings/CustomPage.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     IconList* icons,
                                     InstanceQuestions* questions,
                                     SettingsObject* settings,
                                     BlockedModsPrompt* blockedMods,
                                     InstanceList* instances)
{
    // The fields are filled by position, so the order must follow PackServices. The lambdas
    // capture this struct by value, because the local one is gone when they run, but the copies
    // still point to the caller's objects.
    const PackServices packs{&net, &metadata, icons, questions, blockedMods, instances};
    QList<NewInstancePageMaker> makers{
        [&net, &metadata](NewInstanceDialog* dialog) -> BasePage* { return new CustomPage(dialog, net, metadata); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new ImportPage(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new AtlPage(dialog, packs, settings); },
    };
    // Tests a single bit, so other capabilities do not matter here. With it set the list has nine
    // makers and FlamePage is the fourth; without it there are eight.
    if (capabilities & CurseForgeCapability)
        makers.append([packs](NewInstanceDialog* dialog) -> BasePage* { return new FlamePage(dialog, packs); });
    // Appended in a second step to keep these pages behind FlamePage whenever it is present.
    makers.append({
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new FtbPage(dialog, packs, settings); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new LegacyFTB::Page(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* {
            return new FTBImportAPP::ImportFTBPage(dialog, packs, settings);
        },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new ModrinthPage(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new TechnicPage(dialog, packs, settings); },
    });
    return makers;
}
}  // namespace NewInstancePages
