#include "TexturePackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/TexturePackFolderModel.h"
#include "ui/resourcepages/InfoFrame.h"

TexturePackPage::TexturePackPage(MinecraftInstance* instance, TexturePackFolderModel* model, QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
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
