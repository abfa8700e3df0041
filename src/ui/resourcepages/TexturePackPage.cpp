#include "TexturePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/resourcedownload/ResourceDownloadDialogs.h"
#include "ui/resourcepages/InfoFrame.h"

TexturePackPage::TexturePackPage(MinecraftInstance* instance,
                                 TexturePackFolderModel* model,
                                 const ResourceDownloadServices* services,
                                 QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
    if (services) {
        setupDownloads(tr("Download Packs"), tr("Download texture packs from online mod platforms"),
                       tr("Change a texture pack's version."),
                       tr("Texture pack updates are unavailable when metadata is disabled!"), "Download Texture Packs",
                       [this, services = *services](bool suppressInitialSearch) {
                           return new ResourceDownload::TexturePackDownloadDialog(this, m_typedModel, m_instance,
                                                                                  services, suppressInitialSearch);
                       });
    }
    connect(actionResetItemMetadata, &QAction::triggered, this, &TexturePackPage::deleteTexturePackMetadata);
    actionViewHomepage->setToolTip(tr("View the homepages of all selected texture packs."));
}

QString TexturePackPage::displayName() const
{
    return tr("Texture packs");
}

bool TexturePackPage::shouldDisplay() const
{
    return m_instance && m_instance->traits().contains("texturepacks");
}

void TexturePackPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    if (m_typedModel->validateIndex(source))
        infoFrame()->updateWithTexturePack(static_cast<TexturePack&>(m_typedModel->at(source.row())));
}

void TexturePackPage::deleteTexturePackMetadata()
{
    resetSelectedMetadata(tr("You are about to remove the metadata for %1 texture packs.\nAre you sure?"));
}
