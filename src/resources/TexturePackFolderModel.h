#pragma once

#include "resources/ResourceFolderModel.h"
#include "resources/packs/TexturePack.h"

// The folder model of an instance's texture packs: an image besides the common columns.
class TexturePackFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TexturePackFolderModel)
public:
    TexturePackFolderModel(const QDir& dir,
                           BaseInstance* instance,
                           bool isIndexed,
                           bool createFolder,
                           QObject* parent = nullptr);

    QString id() const override { return "texturepacks"; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The packs of the column-0 indexes, in the order given.
    QList<TexturePack*> selectedTexturePacks(const QModelIndexList& indexes) const;

protected:
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override
    {
        return [](const QFileInfo& file) { return new TexturePack(file); };
    }
    Task* createParseTask(const Resource::Ptr& resource) override;
};
