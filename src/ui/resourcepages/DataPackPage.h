#pragma once

#include "ui/resourcepages/ExternalResourcesPage.h"

class DataPackFolderModel;
class BaseInstance;

// The instance page of the data packs of a world or of the whole instance.
class DataPackPage final : public ExternalResourcesPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackPage)
public:
    DataPackPage(BaseInstance* instance, DataPackFolderModel* model, QWidget* parent = nullptr);

    QString id() const override { return "datapacks"; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme("datapacks"); }
    QString helpPage() const override { return "Data-packs"; }
    bool shouldDisplay() const override;

public Q_SLOTS:
    void updateFrame(const QModelIndex& current, const QModelIndex& previous) override;

public Q_SLOTS:
    void deleteDataPackMetadata();

private:
    DataPackFolderModel* m_typedModel;
};
