#pragma once

#include "ui/resourcedownload/ResourceDownloadServices.h"
#include "ui/resourcepages/ExternalResourcesPage.h"

class DataPackFolderModel;
class BaseInstance;

// The instance page of the data packs of a world or of the whole instance.
class DataPackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackPage)
public:
    // Without services the page offers no downloads.
    DataPackPage(BaseInstance* instance,
                 DataPackFolderModel* model,
                 const ResourceDownloadServices* services = nullptr,
                 QWidget* parent = nullptr);

    QString id() const override { return "datapacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("datapacks"); }
    QString helpPage() const override { return "Data-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;

public Q_SLOTS:
    void downloadDataPacks() { downloadItems(); }
    void changeDataPackVersion() { changeItemVersion(); }
    void deleteDataPackMetadata();

private:
    DataPackFolderModel* m_typedModel;
};
