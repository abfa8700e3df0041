/*
 * Offers the generic folder page's download, update, version and metadata operations as slots
 * named for shader packs, each a plain forward.
 */
#pragma once

#include "resources/ResourceKinds.h"
#include "ui/resourcepages/KindFolderPage.h"

class ShaderPackFolderModel;
class MinecraftInstance;

// The instance page of the shader packs.
class ShaderPackPage final : public KindFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackPage)
public:
    // Without services the page offers no downloads.
    ShaderPackPage(MinecraftInstance* instance,
                   ShaderPackFolderModel* model,
                   const ResourceDownloadServices* services = nullptr,
                   QWidget* parent = nullptr);

public Q_SLOTS:
    void downloadShaderPack() { downloadItems(); }
    // Leaves the dependency argument out, which the mod page's update slot passes, so
    // KindFolderPage's own behaviour without it applies.
    void updateShaderPacks() { updateItems(); }
    void changeShaderPackVersion() { changeItemVersion(); }
    void deleteShaderPackMetadata() { deleteItemMetadata(); }
};
