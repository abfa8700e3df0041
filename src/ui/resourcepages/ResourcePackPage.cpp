/*
 * Binds the generic folder page to the resource pack kind. The same model feeds both the page and
 * the maker of its download dialog, so downloads work on the folder the page lists.
 */
#include "ResourcePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ResourcePackFolderModel.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

ResourcePackPage::ResourcePackPage(MinecraftInstance* instance,
                                   ResourcePackFolderModel* model,
                                   const ResourceDownloadServices* services,
                                   QWidget* parent)
    : KindFolderPage(ResourceKinds::resourcePacks(),
                     instance,
                     model,
                     services,
                     typedDialogMaker<ResourceDownload::ResourcePackDownloadDialog>(model),
                     parent)
{}
