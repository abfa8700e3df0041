#include "NewInstancePages.h"

#include "modpacks/PackServices.h"
#include "ui/pages/modplatform/atlauncher/AtlPage.h"
#include "ui/pages/modplatform/import/ImportPage.h"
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
                                     const SettingsObject* settings)
{
    Q_UNUSED(capabilities)
    const PackServices packs{&net, &metadata, icons, questions};
    return {
        [&net, &metadata](NewInstanceDialog* dialog) -> BasePage* { return new CustomPage(dialog, net, metadata); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new ImportPage(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new AtlPage(dialog, packs, settings); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new LegacyFTB::Page(dialog, packs); },
        [packs](NewInstanceDialog* dialog) -> BasePage* { return new ModrinthPage(dialog, packs); },
        [packs, settings](NewInstanceDialog* dialog) -> BasePage* { return new TechnicPage(dialog, packs, settings); },
    };
}
}  // namespace NewInstancePages
