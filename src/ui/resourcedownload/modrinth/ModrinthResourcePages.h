/*
 * Binds the shared download pages to Modrinth. Mods have a class of their own, whose constructor
 * picks the platform at run time; the other kinds are aliases of one template that takes kind and
 * provider as arguments, so a change to that template reaches them all.
 */
#pragma once

#include "ui/resourcedownload/PlatformModPage.h"
#include "ui/resourcedownload/PlatformResourcePage.h"

namespace ResourceDownload {

// The Modrinth mod page.
class ModrinthModPage final : public PlatformModPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthModPage)
public:
    ModrinthModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);
};

using ModrinthResourcePackPage =
    PlatformKindPage<ResourceKinds::resourcePacks, ModPlatform::ResourceProvider::MODRINTH>;
using ModrinthTexturePackPage = PlatformKindPage<ResourceKinds::texturePacks, ModPlatform::ResourceProvider::MODRINTH>;
using ModrinthShaderPackPage = PlatformKindPage<ResourceKinds::shaderPacks, ModPlatform::ResourceProvider::MODRINTH>;
using ModrinthDataPackPage = PlatformKindPage<ResourceKinds::dataPacks, ModPlatform::ResourceProvider::MODRINTH>;

}  // namespace ResourceDownload
