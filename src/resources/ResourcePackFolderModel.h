#pragma once

#include "resources/ResourceFolderModel.h"
#include "resources/packs/ResourcePack.h"

// The folder model of an instance's resource packs: image and pack format besides the common columns.
class ResourcePackFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePackFolderModel)
public:
    ResourcePackFolderModel(const QDir& dir,
                            BaseInstance* instance,
                            bool isIndexed,
                            bool createFolder,
                            QObject* parent = nullptr);

    QString id() const override { return "resourcepacks"; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The packs of the column-0 indexes, in the order given.
    QList<ResourcePack*> selectedResourcePacks(const QModelIndexList& indexes) const;

protected:
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override
    {
        return [](const QFileInfo& file) { return new ResourcePack(file); };
    }
    Task* createParseTask(const Resource::Ptr& resource) override;
};
