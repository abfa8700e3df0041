/*
 * Configures the general folder page for data packs: it passes on the kind, instance, model and
 * services, and adds a maker of data pack download dialogs that work on the same folder model.
 */
#include "DataPackPage.h"

#include "instances/BaseInstance.h"
#include "resources/DataPackFolderModel.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"

DataPackPage::DataPackPage(BaseInstance* instance,
                           DataPackFolderModel* model,
                           const ResourceDownloadServices* services,
                           QWidget* parent)
    : KindFolderPage(ResourceKinds::dataPacks(),
                     instance,
                     model,
                     services,
                     typedDialogMaker<ResourceDownload::DataPackDownloadDialog>(model),
                     parent)
{}
