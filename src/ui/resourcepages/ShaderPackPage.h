#pragma once

#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/ExternalResourcesPage.h"

class ShaderPackFolderModel;
class MinecraftInstance;

// The instance page of the shader packs.
class ShaderPackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackPage)
public:
    // Without services the page offers no downloads.
    ShaderPackPage(MinecraftInstance* instance,
                   ShaderPackFolderModel* model,
                   const ResourceDownloadServices* services = nullptr,
                   QWidget* parent = nullptr);

    QString id() const override { return "shaderpacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("shaderpacks"); }
    QString helpPage() const override { return "shader-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void downloadShaderPack() { downloadItems(); }
    void changeShaderPackVersion() { changeItemVersion(); }
    void deleteShaderPackMetadata();

private:
    ShaderPackFolderModel* m_typedModel;
};
