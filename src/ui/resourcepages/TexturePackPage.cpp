#include "TexturePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/TexturePackFolderModel.h"

TexturePackPage::TexturePackPage(MinecraftInstance* instance,
                                 TexturePackFolderModel* model,
                                 const ResourceDownloadServices* services,
                                 QWidget* parent)
    : KindFolderPage(ResourceKinds::texturePacks(), instance, model, services, parent)
{}
