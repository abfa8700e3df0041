/*
 * Binds the shared download pages to CurseForge. Mods have a class of their own, whose constructor
 * picks the platform at run time; the other kinds are aliases of one template that takes kind and
 * provider as arguments, so they cannot be forward-declared as classes.
 */
#pragma once

#include "ui/resourcedownload/PlatformModPage.h"
#include "ui/resourcedownload/PlatformResourcePage.h"

namespace ResourceDownload {

// The CurseForge mod page.
class FlameModPage final : public PlatformModPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameModPage)
public:
    FlameModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);
};

using FlameResourcePackPage = PlatformKindPage<ResourceKinds::resourcePacks, ModPlatform::ResourceProvider::FLAME>;
using FlameTexturePackPage = PlatformKindPage<ResourceKinds::texturePacks, ModPlatform::ResourceProvider::FLAME>;
using FlameShaderPackPage = PlatformKindPage<ResourceKinds::shaderPacks, ModPlatform::ResourceProvider::FLAME>;
using FlameDataPackPage = PlatformKindPage<ResourceKinds::dataPacks, ModPlatform::ResourceProvider::FLAME>;

}  // namespace ResourceDownload
