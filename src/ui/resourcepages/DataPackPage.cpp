#include "DataPackPage.h"

#include "instances/BaseInstance.h"
#include "resources/DataPackFolderModel.h"
#include "ui/resourcepages/InfoFrame.h"

DataPackPage::DataPackPage(BaseInstance* instance, DataPackFolderModel* model, QWidget* parent)
    : ExternalResourcesPage(instance, model, parent), m_typedModel(model)
{
    placeResetMetadataAction();
    connect(actionResetItemMetadata, &QAction::triggered, this, &DataPackPage::deleteDataPackMetadata);
}

QString DataPackPage::displayName() const
{
    return QObject::tr("Data Packs");
}

bool DataPackPage::shouldDisplay() const
{
    return true;
}

void DataPackPage::updateFrame(const QModelIndex& current, const QModelIndex&)
{
    const QModelIndex source = m_proxyModel->mapToSource(current);
    if (m_typedModel->validateIndex(source))
        infoFrame()->updateWithDataPack(static_cast<DataPack&>(m_typedModel->at(source.row())));
}

void DataPackPage::deleteDataPackMetadata()
{
    resetSelectedMetadata(tr("You are about to remove the metadata for %1 data packs.\nAre you sure?"));
}
