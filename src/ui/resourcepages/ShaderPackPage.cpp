#include "ShaderPackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ShaderPackFolderModel.h"
#include "ui/resourcedownload/ResourceDownloadDialogs.h"

ShaderPackPage::ShaderPackPage(MinecraftInstance* instance,
                               ShaderPackFolderModel* model,
                               const ResourceDownloadServices* services,
                               QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
    if (services) {
        setupDownloads(tr("Download Packs"), tr("Download shader packs from online mod platforms"),
                       tr("Change a shader pack's version."),
                       tr("Shader pack updates are unavailable when metadata is disabled!"), "Download Shader Packs",
                       [this, services = *services](bool suppressInitialSearch) {
                           return new ResourceDownload::ShaderPackDownloadDialog(this, m_typedModel, m_instance,
                                                                                 services, suppressInitialSearch);
                       });
        setupUpdates({tr("Try to check or update all selected shader packs (all shader packs if none are selected)"),
                      tr("Shader pack updates are unavailable when metadata is disabled!"),
                      tr("Updating shader packs while the game is running may pack duplication and game crashes.\n"
                         "The old files may not be deleted as they are in use.\nAre you sure you want to do this?"),
                      tr("The shader pack updater was aborted!"), tr("All selected shader packs are up-to-date! :)"),
                      tr("All shader packs are up-to-date! :)"), "Download Shader Packs"},
                     QString(), {});
    }
    connect(actionResetItemMetadata, &QAction::triggered, this, &ShaderPackPage::deleteShaderPackMetadata);
}

QString ShaderPackPage::displayName() const
{
    return tr("Shader Packs");
}

bool ShaderPackPage::shouldDisplay() const
{
    return true;
}

void ShaderPackPage::deleteShaderPackMetadata()
{
    resetSelectedMetadata(tr("You are about to remove the metadata for %1 shader packs.\nAre you sure?"));
}
