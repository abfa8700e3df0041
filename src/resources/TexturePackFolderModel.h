#pragma once

#include "resources/KindFolderModel.h"
#include "resources/ResourceKinds.h"
#include "resources/packs/TexturePack.h"

// The folder model of an instance's texture packs: an image besides the common columns.
class TexturePackFolderModel final : public KindFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackFolderModel)
public:
    TexturePackFolderModel(const QDir& dir,
                           BaseInstance* instance,
                           bool isIndexed,
                           bool createFolder,
                           QObject* parent = nullptr)
        : KindFolderModel(ResourceKinds::texturePacks(), dir, instance, isIndexed, createFolder, parent)
    {}

    // The packs of the column-0 indexes, in the order given.
    QList<TexturePack*> selectedTexturePacks(const QModelIndexList& indexes) const
    {
        return selected<TexturePack>(indexes);
    }
};
