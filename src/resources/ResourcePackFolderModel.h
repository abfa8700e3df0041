#pragma once

#include "resources/KindFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/packs/ResourcePack.h"

// The folder model of an instance's resource packs: image and pack format besides the common columns.
class ResourcePackFolderModel final : public KindFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackFolderModel)
public:
    ResourcePackFolderModel(const QDir& dir,
                            BaseInstance* instance,
                            bool isIndexed,
                            bool createFolder,
                            QObject* parent = nullptr)
        : KindFolderModel(ResourceKinds::resourcePacks(), dir, instance, isIndexed, createFolder, parent)
    {}

    // The packs of the column-0 indexes, in the order given.
    QList<ResourcePack*> selectedResourcePacks(const QModelIndexList& indexes) const
    {
        return selected<ResourcePack>(indexes);
    }
};
