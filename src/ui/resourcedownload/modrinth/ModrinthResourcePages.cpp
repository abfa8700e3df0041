/*
 * Constructs the mod page on the shared platform page, giving it the Modrinth entry found in the
 * registry of the services.
 */
#include "ModrinthResourcePages.h"

#include "modplatform/PlatformRegistry.h"

namespace ResourceDownload {

ModrinthModPage::ModrinthModPage(ResourceDownloadDialog* dialog,
                                 BaseInstance& instance,
                                 const ResourceDownloadServices& services)
    : PlatformModPage(dialog, instance, services, services.platforms->find(ModPlatform::ResourceProvider::MODRINTH))
{}

}  // namespace ResourceDownload
