/*
 * Constructs the mod page on the shared platform page, giving it the CurseForge entry found in the
 * registry of the services.
 */
#include "FlameResourcePages.h"

#include "modplatform/PlatformRegistry.h"

namespace ResourceDownload {

FlameModPage::FlameModPage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services)
    : PlatformModPage(dialog, instance, services, services.platforms->find(ModPlatform::ResourceProvider::FLAME))
{}

}  // namespace ResourceDownload
