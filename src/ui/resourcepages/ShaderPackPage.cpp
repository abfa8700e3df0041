#include "ShaderPackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ShaderPackFolderModel.h"

ShaderPackPage::ShaderPackPage(MinecraftInstance* instance,
                               ShaderPackFolderModel* model,
                               const ResourceDownloadServices* services,
                               QWidget* parent)
    : KindFolderPage(ResourceKinds::shaderPacks(), instance, model, services, parent)
{}
