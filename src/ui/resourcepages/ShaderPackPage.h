#pragma once

#include "ui/resourcepages/ExternalResourcesPage.h"

class ShaderPackFolderModel;
class MinecraftInstance;

// The instance page of the shader packs.
class ShaderPackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackPage)
public:
    ShaderPackPage(MinecraftInstance* instance, ShaderPackFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "shaderpacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("shaderpacks"); }
    QString helpPage() const override { return "shader-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void deleteShaderPackMetadata();

private:
    ShaderPackFolderModel* m_typedModel;
};
