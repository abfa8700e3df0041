/*
 * Binds the generic folder page to the shader pack kind. Page and download dialog maker receive
 * the same model, so a download works on the folder that the page lists.
 */
#include "ShaderPackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ShaderPackFolderModel.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

ShaderPackPage::ShaderPackPage(MinecraftInstance* instance,
                               ShaderPackFolderModel* model,
                               const ResourceDownloadServices* services,
                               QWidget* parent)
    : KindFolderPage(ResourceKinds::shaderPacks(),
                     instance,
                     model,
                     services,
                     typedDialogMaker<ResourceDownload::ShaderPackDownloadDialog>(model),
                     parent)
{}
