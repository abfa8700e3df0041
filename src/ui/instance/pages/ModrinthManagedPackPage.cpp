/*
 * Describes Modrinth to the shared platform page: its client, texts, project address and a test
 * for the installed version. The constructor builds this description from the services' network
 * context and hands it to the base class, so no behaviour is overridden here.
 */
#include "ModrinthManagedPackPage.h"

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modplatform/modrinth/ModrinthAPI.h"

namespace {
PlatformManagedPackPage::Platform modrinthPlatform(const Net::Context& net)
{
    PlatformManagedPackPage::Platform platform;
    platform.api = std::make_shared<ModrinthAPI>(net);
    platform.name = "Modrinth";
    platform.helpPage = "modrinth-managed-pack";
    platform.metaEntry = "ModrinthPacks";
    platform.projectPage = BuildConfig.modrinthSiteUrl + "/mod/";
    platform.namedAfterVersion = true;
    platform.updateFileKind = QT_TRANSLATE_NOOP("ModrinthManagedPackPage", "Modrinth pack");
    platform.updateFilePatterns = "(*.mrpack *.zip)";
    platform.loadingNote = QT_TRANSLATE_NOOP("ModrinthManagedPackPage", "Fetching changelogs...");
    platform.installedVersion = [](const BaseInstance& instance) -> PlatformManagedPackPage::InstalledVersion {
        // The name is read once and kept in the returned test, so a whole list is compared with
        // the same value. The match is exact: "1.2" does not match "1.2.0".
        const QString installed = instance.getManagedPackVersionName();
        return [installed](const ModPlatform::IndexedVersion& version) { return version.displayName == installed; };
    };
    return platform;
}
}  // namespace

ModrinthManagedPackPage::ModrinthManagedPackPage(BaseInstance* instance, const Services& services, QWidget* parent)
    : PlatformManagedPackPage(instance, services, modrinthPlatform(*services.packs.net), parent)
{}
