/*
 * Binds the generic folder page to the texture pack kind. One model goes to both the page and its
 * download dialog maker, so the two work on the same folder.
 */
#include "TexturePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

TexturePackPage::TexturePackPage(MinecraftInstance* instance,
                                 TexturePackFolderModel* model,
                                 const ResourceDownloadServices* services,
                                 QWidget* parent)
    : KindFolderPage(ResourceKinds::texturePacks(),
                     instance,
                     model,
                     services,
                     typedDialogMaker<ResourceDownload::TexturePackDownloadDialog>(model),
                     parent)
{}
