#pragma once

#include "resources/ResourceFolderModel.h"
#include "resources/packs/ShaderPack.h"

// The folder model of an instance's shader packs. Their packwiz metadata lies beside the packs, not in an
// index folder; metadata left in an old index folder is moved out before each load.
class ShaderPackFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShaderPackFolderModel)
public:
    ShaderPackFolderModel(const QDir& dir,
                          BaseInstance* instance,
                          bool isIndexed,
                          bool createFolder,
                          QObject* parent = nullptr);

    QString id() const override { return "shaderpacks"; }

    bool startWatching() override { return ResourceFolderModel::startWatching({m_dir.absolutePath()}); }
    bool stopWatching() override { return ResourceFolderModel::stopWatching({m_dir.absolutePath()}); }
    QDir indexDir() const override { return m_dir; }

    // The packs of the column-0 indexes, in the order given.
    QList<ShaderPack*> selectedShaderPacks(const QModelIndexList& indexes) const;

protected:
    Task* createPreUpdateTask() override;
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override
    {
        return [](const QFileInfo& file) { return new ShaderPack(file); };
    }
    Task* createParseTask(const Resource::Ptr& resource) override;
};
