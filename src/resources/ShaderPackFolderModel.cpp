/*
 * Supplies the shader pack side of the folder model: the typed selection, the task that runs
 * before an update and the task that parses one pack. Columns and cell data are left to the base
 * class.
 */
#include "ShaderPackFolderModel.h"

#include "resources/LocalShaderPackParseTask.h"
#include "resources/ShaderPackIndexMigrateTask.h"

ShaderPackFolderModel::ShaderPackFolderModel(const QDir& dir,
                                             BaseInstance* instance,
                                             bool isIndexed,
                                             bool createFolder,
                                             QObject* parent)
    : ResourceFolderModel(dir, instance, isIndexed, createFolder, parent)
{}

QList<ShaderPack*> ShaderPackFolderModel::selectedShaderPacks(const QModelIndexList& indexes) const
{
    QList<ShaderPack*> packs;
    for (Resource* resource : selectedResources(indexes))
        packs.append(static_cast<ShaderPack*>(resource));
    return packs;
}

Task* ShaderPackFolderModel::createPreUpdateTask()
{
    // The old index folder is looked for inside the pack folder itself, so records move up by one
    // level.
    return new ShaderPackIndexMigrateTask(m_dir, QDir(m_dir.filePath(".index")));
}

Task* ShaderPackFolderModel::createParseTask(const Resource::Ptr& resource)
{
    return new LocalShaderPackParseTask(m_nextResolutionTicket.load(), resource.staticCast<ShaderPack>());
}
