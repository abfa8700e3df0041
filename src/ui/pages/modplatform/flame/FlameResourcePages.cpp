/*
 * Sets up the CurseForge pages for mods, resource packs, texture packs, shader packs and data
 * packs. The mod page takes its behaviour from the platform registry, while the other four install
 * a search model in their constructors and override openUrl to unwrap redirect links before the
 * base class handles them.
 */
#include "FlameResourcePages.h"

#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlamePlatform.h"
#include "ui/resourcedownload/DataPackResourceModel.h"
#include "ui/resourcedownload/FlameTexturePackModel.h"
#include "ui/resourcedownload/ShaderPackResourceModel.h"

namespace ResourceDownload {

namespace {
// The target of a relative CurseForge redirect link, or the link itself.
QUrl unwrapFlameRedirect(const QUrl& url)
{
    return ModPlatform::FlamePlatform().followedLink(url);
}
}  // namespace

// The provider entry is looked up in the built-in registry and passed to the base class, so no
// search model is installed here.
FlameModPage::FlameModPage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services)
    : PlatformModPage(dialog,
                      instance,
                      services,
                      ModPlatform::PlatformRegistry::builtIn().find(ModPlatform::ResourceProvider::FLAME))
{}

FlameResourcePackPage::FlameResourcePackPage(ResourceDownloadDialog* dialog,
                                             BaseInstance& instance,
                                             const ResourceDownloadServices& services)
    : ResourcePackResourcePage(dialog, instance, services)
{
    // The literals repeat what debugName() and metaEntryBase() return in the header, so change
    // them together. The model receives a FlameAPI of its own, created for it here.
    setSearchModel(
        new ResourcePackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameResourcePackPage::openUrl(const QUrl& url)
{
    // The base class must be named in this call; a plain openUrl would call this override again
    // without end.
    ResourcePackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameTexturePackPage::FlameTexturePackPage(ResourceDownloadDialog* dialog,
                                           BaseInstance& instance,
                                           const ResourceDownloadServices& services)
    : TexturePackResourcePage(dialog, instance, services)
{
    // Unlike its siblings, this model is given the metadata service and neither an API object nor
    // the two names.
    setSearchModel(new FlameTexturePackModel(instance, *services.net, services.metadata));
}

void FlameTexturePackPage::openUrl(const QUrl& url)
{
    TexturePackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameShaderPackPage::FlameShaderPackPage(ResourceDownloadDialog* dialog,
                                         BaseInstance& instance,
                                         const ResourceDownloadServices& services)
    : ShaderPackResourcePage(dialog, instance, services)
{
    // Installed in the constructor body, once the base page exists to receive it.
    setSearchModel(
        new ShaderPackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameShaderPackPage::openUrl(const QUrl& url)
{
    ShaderPackResourcePage::openUrl(unwrapFlameRedirect(url));
}

FlameDataPackPage::FlameDataPackPage(ResourceDownloadDialog* dialog,
                                     BaseInstance& instance,
                                     const ResourceDownloadServices& services)
    : DataPackResourcePage(dialog, instance, services)
{
    // Same arguments as for resource packs and shader packs; only the model type decides what is
    // searched for.
    setSearchModel(
        new DataPackResourceModel(instance, new FlameAPI(*services.net), "Flame", "FlameMods", *services.net));
}

void FlameDataPackPage::openUrl(const QUrl& url)
{
    DataPackResourcePage::openUrl(unwrapFlameRedirect(url));
}

}  // namespace ResourceDownload
