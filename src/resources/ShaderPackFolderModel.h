#pragma once

#include "resources/KindFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/packs/ShaderPack.h"

// The folder model of an instance's shader packs. Their packwiz metadata lies beside the packs, not in an
// index folder; metadata left in an old index folder is moved out before each load.
class ShaderPackFolderModel final : public KindFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackFolderModel)
public:
    ShaderPackFolderModel(const QDir& dir,
                          BaseInstance* instance,
                          bool isIndexed,
                          bool createFolder,
                          QObject* parent = nullptr)
        : KindFolderModel(ResourceKinds::shaderPacks(), dir, instance, isIndexed, createFolder, parent)
    {}

    // The packs of the column-0 indexes, in the order given.
    QList<ShaderPack*> selectedShaderPacks(const QModelIndexList& indexes) const
    {
        return selected<ShaderPack>(indexes);
    }
};
