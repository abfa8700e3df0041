#include "FlameManagedPackPage.h"

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modplatform/flame/FlameAPI.h"

namespace {
PlatformManagedPackPage::Platform flamePlatform(const Net::Context& net)
{
    PlatformManagedPackPage::Platform platform;
    platform.api = std::make_shared<FlameAPI>(net);
    platform.name = "Flame";
    platform.helpPage = "curseforge-managed-pack";
    platform.metaEntry = "FlameMods";
    platform.projectPage = BuildConfig.curseForgeSiteUrl + "/projects/";
    platform.updateFileKind = QT_TRANSLATE_NOOP("FlameManagedPackPage", "CurseForge pack");
    platform.updateFilePatterns = "(*.zip)";
    platform.installedVersion = [](const BaseInstance& instance) -> PlatformManagedPackPage::InstalledVersion {
        // Not a number (or too big) is 0, which names no file.
        const int installed = instance.getManagedPackVersionID().toInt();
        return [installed](const ModPlatform::IndexedVersion& version) { return version.fileId.toInt() == installed; };
    };
    platform.requestChangelog = [](const ResourceAPI& api, const ModPlatform::IndexedPack& pack,
                                   const ModPlatform::IndexedVersion& version,
                                   ResourceAPI::Callback<QString> callbacks) -> Task::Ptr {
        bool projectIsNumber = false;
        const int projectId = pack.projectId.toInt(&projectIsNumber);
        if (!projectIsNumber)
            return nullptr;
        // The page's client is the FlameAPI made below.
        return static_cast<const FlameAPI&>(api).getModFileChangelog(projectId, version.fileId.toInt(),
                                                                     std::move(callbacks));
    };
    return platform;
}
}  // namespace

FlameManagedPackPage::FlameManagedPackPage(BaseInstance* instance, const Services& services, QWidget* parent)
    : PlatformManagedPackPage(instance, services, flamePlatform(*services.packs.net), parent)
{}
