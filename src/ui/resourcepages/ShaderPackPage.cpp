#include "ShaderPackPage.h"

#include "minecraft/MinecraftInstance.h"
#include "resources/ShaderPackFolderModel.h"

ShaderPackPage::ShaderPackPage(MinecraftInstance* instance, ShaderPackFolderModel* model, QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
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
