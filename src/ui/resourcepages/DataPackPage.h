#pragma once

#include "resources/ResourceKinds.h"
#include "ui/resourcepages/KindFolderPage.h"

class DataPackFolderModel;
class BaseInstance;

// The instance page of the data packs of a world or of the whole instance.
class DataPackPage final : public KindFolderPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackPage)
public:
    // Without services the page offers no downloads.
    DataPackPage(BaseInstance* instance,
                 DataPackFolderModel* model,
                 const ResourceDownloadServices* services = nullptr,
                 QWidget* parent = nullptr);

public Q_SLOTS:
    void downloadDataPacks() { downloadItems(); }
    void updateDataPacks() { updateItems(); }
    void changeDataPackVersion() { changeItemVersion(); }
    void deleteDataPackMetadata() { deleteItemMetadata(); }
};
