#pragma once

#include "resources/ResourceFolderModel.h"
#include "resources/packs/DataPack.h"

// The folder model of data packs (an instance's global data packs or one world's): image and pack format
// besides the common columns.
class DataPackFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackFolderModel)
public:
    DataPackFolderModel(const QString& dir,
                        BaseInstance* instance,
                        bool isIndexed,
                        bool createFolder,
                        QObject* parent = nullptr);

    QString id() const override { return "datapacks"; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The packs of the column-0 indexes, in the order given.
    QList<DataPack*> selectedDataPacks(const QModelIndexList& indexes) const;

protected:
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override
    {
        return [](const QFileInfo& file) { return new DataPack(file); };
    }
    Task* createParseTask(const Resource::Ptr& resource) override;
};
