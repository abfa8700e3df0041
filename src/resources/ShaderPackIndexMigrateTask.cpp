#include "ShaderPackIndexMigrateTask.h"

#include <QDebug>
#include <QFile>

#include "filesystem/FileOperations.h"

ShaderPackIndexMigrateTask::ShaderPackIndexMigrateTask(const QDir& shaderPackFolder, const QDir& oldIndexFolder)
    : m_shaderPackFolder(shaderPackFolder), m_oldIndexFolder(oldIndexFolder)
{}

bool ShaderPackIndexMigrateTask::moveOut(const QString& from, const QString& name)
{
    const QString to = m_shaderPackFolder.filePath(name);
    // Never over a file that is there already: the record beside the packs is the one the folder reads.
    if (!QFileInfo::exists(to) && QFile::rename(from, to)) {
        qDebug() << "Moved" << from << "to" << to;
        return true;
    }
    const QString aside = m_shaderPackFolder.filePath(asideName(name));
    if (!QFileInfo::exists(aside) && QFile::rename(from, aside)) {
        qWarning() << "Kept" << to << "and set the old copy aside as" << aside;
        return true;
    }
    return false;
}

void ShaderPackIndexMigrateTask::executeTask()
{
    const QString oldPath = m_oldIndexFolder.absolutePath();
    if (!QFileInfo(oldPath).isDir()) {
        qDebug() << oldPath << "does not exist; nothing to migrate";
        emitSucceeded();
        return;
    }
    QDir old(oldPath);
    old.setNameFilters({"*.pw.toml"});
    old.setFilter(QDir::Files);
    bool movedAll = true;
    for (const QString& name : old.entryList())
        movedAll = moveOut(old.filePath(name), name) && movedAll;
    // The folder loads after this whatever happened here; the old folder waits for the next load.
    if (!movedAll)
        logWarning(tr("Failed to migrate shaderpack metadata from .index"));
    else if (!FS::deletePath(oldPath))
        logWarning(tr("Failed to remove old .index dir"));
    emitSucceeded();
}
