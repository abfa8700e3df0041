#include "ResourcePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ResourcePackFolderModel.h"
#include "ui/resourcepages/InfoFrame.h"

ResourcePackPage::ResourcePackPage(MinecraftInstance* instance, ResourcePackFolderModel* model, QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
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
