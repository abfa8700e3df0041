#include "ResourcePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ResourcePackFolderModel.h"
#include "ui/resourcedownload/ResourceDownloadDialogs.h"
#include "ui/resourcepages/InfoFrame.h"

ResourcePackPage::ResourcePackPage(MinecraftInstance* instance,
                                   ResourcePackFolderModel* model,
                                   const ResourceDownloadServices* services,
                                   QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
    if (services) {
        setupDownloads(tr("Download Packs"), tr("Download resource packs from online mod platforms"), QString(),
                       tr("Resource pack updates are unavailable when metadata is disabled!"), "Download Resource Pack",
                       [this, services = *services](bool suppressInitialSearch) {
                           return new ResourceDownload::ResourcePackDownloadDialog(this, m_typedModel, m_instance,
                                                                                   services, suppressInitialSearch);
                       });
    }
    connect(actionResetItemMetadata, &QAction::triggered, this, &ResourcePackPage::deleteResourcePackMetadata);
}

QString ResourcePackPage::displayName() const
{
    return tr("Resource Packs");
}

bool ResourcePackPage::shouldDisplay() const
{
    const QSet<QString> traits = m_instance ? m_instance->traits() : QSet<QString>();
    return !traits.contains("no-texturepacks") && !traits.contains("texturepacks");
}

void ResourcePackPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    if (m_typedModel->validateIndex(source))
        infoFrame()->updateWithResourcePack(static_cast<ResourcePack&>(m_typedModel->at(source.row())));
}

void ResourcePackPage::deleteResourcePackMetadata()
{
    resetSelectedMetadata(tr("You are about to remove the metadata for %1 resource packs.\nAre you sure?"));
}
