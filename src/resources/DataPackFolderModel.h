#pragma once

#include "resources/KindFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/packs/DataPack.h"

// The folder model of data packs (an instance's global data packs or one world's): image and pack format
// besides the common columns.
class DataPackFolderModel final : public KindFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataPackFolderModel)
public:
    DataPackFolderModel(const QString& dir,
                        BaseInstance* instance,
                        bool isIndexed,
                        bool createFolder,
                        QObject* parent = nullptr)
        : KindFolderModel(ResourceKinds::dataPacks(), QDir(dir), instance, isIndexed, createFolder, parent)
    {}

    // The packs of the column-0 indexes, in the order given.
    QList<DataPack*> selectedDataPacks(const QModelIndexList& indexes) const { return selected<DataPack>(indexes); }
};
