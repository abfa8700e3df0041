/*
 * Picks the platform registry for the download pages, falling back to the built-in one when the
 * services carry none.
 */
#include "ResourceDownloadServices.h"

#include "modplatform/PlatformRegistry.h"

const ModPlatform::PlatformRegistry& platformsOf(const ResourceDownloadServices& services)
{
    return services.platforms ? *services.platforms : ModPlatform::PlatformRegistry::builtIn();
}
