/*
 * Builds the Modrinth download pages by giving each base page its source of projects. The mod page
 * hands its base a platform entry found in the registry; the resource, texture, shader and data
 * pack pages let their base constructor run first and then install a search model in the body.
 * Each of those four models gets a ModrinthAPI of its own, built on the network context of the
 * services, so `services.net` must not be null for them.
 */
#include "ModrinthResourcePages.h"

#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "ui/resourcedownload/DataPackResourceModel.h"
#include "ui/resourcedownload/ShaderPackResourceModel.h"
#include "ui/resourcedownload/TexturePackResourceModel.h"

namespace ResourceDownload {

// The platform entry passed to the base is the only thing that ties this page to Modrinth; no
// search model is installed here.
ModrinthModPage::ModrinthModPage(ResourceDownloadDialog* dialog,
                                 BaseInstance& instance,
                                 const ResourceDownloadServices& services)
    : PlatformModPage(dialog,
                      instance,
                      services,
                      ModPlatform::PlatformRegistry::builtIn().find(ModPlatform::ResourceProvider::MODRINTH))
{}

ModrinthResourcePackPage::ModrinthResourcePackPage(ResourceDownloadDialog* dialog,
                                                   BaseInstance& instance,
                                                   const ResourceDownloadServices& services)
    : ResourcePackResourcePage(dialog, instance, services)
{
    // The last two strings equal what debugName() and metaEntryBase() of the page return, so
    // change them together.
    setSearchModel(new ResourcePackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                                 *services.net));
}

ModrinthTexturePackPage::ModrinthTexturePackPage(ResourceDownloadDialog* dialog,
                                                 BaseInstance& instance,
                                                 const ResourceDownloadServices& services)
    : TexturePackResourcePage(dialog, instance, services)
{
    // Unlike the other three models, this one also takes the metadata context of the services.
    setSearchModel(new TexturePackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                                *services.net, services.metadata));
}

ModrinthShaderPackPage::ModrinthShaderPackPage(ResourceDownloadDialog* dialog,
                                               BaseInstance& instance,
                                               const ResourceDownloadServices& services)
    : ShaderPackResourcePage(dialog, instance, services)
{
    setSearchModel(new ShaderPackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                               *services.net));
}

ModrinthDataPackPage::ModrinthDataPackPage(ResourceDownloadDialog* dialog,
                                           BaseInstance& instance,
                                           const ResourceDownloadServices& services)
    : DataPackResourcePage(dialog, instance, services)
{
    // The model adds the data pack loader to its queries itself, so the page passes no loader.
    setSearchModel(new DataPackResourceModel(instance, new ModrinthAPI(*services.net), "Modrinth", "ModrinthPacks",
                                             *services.net));
}

}  // namespace ResourceDownload
