#include "ResourcePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ResourcePackFolderModel.h"

ResourcePackPage::ResourcePackPage(MinecraftInstance* instance,
                                   ResourcePackFolderModel* model,
                                   const ResourceDownloadServices* services,
                                   QWidget* parent)
    : KindFolderPage(ResourceKinds::resourcePacks(), instance, model, services, parent)
{}
