#include "NewInstancePages.h"

#include "modpacks/PackServices.h"
#include "ui/pages/modplatform/atlauncher/AtlPage.h"
#include "ui/pages/modplatform/flame/FlamePage.h"
#include "ui/pages/modplatform/import/ImportPage.h"
#include "ui/pages/modplatform/modrinth/ModrinthPage.h"
#include "ui/pages/modplatform/technic/TechnicPage.h"
#include "ui/versionsettings/CustomPage.h"

namespace NewInstancePages {
QList<NewInstancePageMaker> standard(int capabilities,
                                     const Net::Context& net,
                                     Meta::Context& metadata,
                                     IconList* icons,
                                     InstanceQuestions* questions,
                                     const SettingsObject* settings)
{
    const PackServices packs{&net, &metadata, icons, questions};
    QList<NewInstancePageMaker> makers{
        [&net, &metadata](NewInstanceDialog* dialog) -> BasePage* { return new CustomPage(dialog, net, metadata); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new ImportPage(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new AtlPage(dialog, packs, settings); },
    };
    if (capabilities & CurseForgeCapability)
        makers.append([packs](NewInstanceDialog* dialog) -> BasePage* { return new FlamePage(dialog, packs); });
    makers.append([packs](NewInstanceDialog* dialog) -> BasePage* { return new ModrinthPage(dialog, packs); });
    makers.append(
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new TechnicPage(dialog, packs, settings); });
    return makers;
}
}  // namespace NewInstancePages
