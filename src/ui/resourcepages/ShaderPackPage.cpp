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
