#pragma once

#include "resources/ResourceKinds.h"
#include "ui/resourcepages/KindFolderPage.h"

class TexturePackFolderModel;
class MinecraftInstance;

// The instance page of the texture packs of old game versions.
class TexturePackPage final : public KindFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackPage)
public:
    // Without services the page offers no downloads.
    TexturePackPage(MinecraftInstance* instance,
                    TexturePackFolderModel* model,
                    const ResourceDownloadServices* services = nullptr,
                    QWidget* parent = nullptr);

public Q_SLOTS:
    void downloadTexturePacks() { downloadItems(); }
    void updateTexturePacks() { updateItems(); }
    void changeTexturePackVersion() { changeItemVersion(); }
    void deleteTexturePackMetadata() { deleteItemMetadata(); }
};
