/*
 * Gives the generic folder page's protected-style item operations slots named for resource packs,
 * each a plain forward to the base.
 */
#pragma once

#include "resources/ResourceKinds.h"
#include "ui/resourcepages/KindFolderPage.h"

class ResourcePackFolderModel;
class MinecraftInstance;

// The instance page of the resource packs.
class ResourcePackPage final : public KindFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackPage)
public:
    // Without services the page offers no downloads.
    ResourcePackPage(MinecraftInstance* instance,
                     ResourcePackFolderModel* model,
                     const ResourceDownloadServices* services = nullptr,
                     QWidget* parent = nullptr);

public Q_SLOTS:
    void downloadResourcePacks() { downloadItems(); }
    // Passes no choice about dependencies, unlike the mod page's update slot, so what
    // KindFolderPage does without an argument applies.
    void updateResourcePacks() { updateItems(); }
    void changeResourcePackVersion() { changeItemVersion(); }
    void deleteResourcePackMetadata() { deleteItemMetadata(); }
};
