#include "ShaderPackIndexMigrateTask.h"

#include <QDebug>
#include <QFile>

#include "filesystem/FileOperations.h"

ShaderPackIndexMigrateTask::ShaderPackIndexMigrateTask(const QDir& shaderPackFolder, const QDir& oldIndexFolder)
    : m_shaderPackFolder(shaderPackFolder), m_oldIndexFolder(oldIndexFolder)
{}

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
    for (const QString& name : old.entryList()) {
        const QString from = old.filePath(name);
        const QString to = m_shaderPackFolder.filePath(name);
        // Never over a file that is there already: that one stays and so does the old folder.
        if (QFile::rename(from, to))
            qDebug() << "Moved" << from << "to" << to;
        else
            movedAll = false;
    }
    if (!movedAll) {
        emitFailed(tr("Failed to migrate shaderpack metadata from .index"));
        return;
    }
    if (!FS::deletePath(oldPath)) {
        emitFailed(tr("Failed to remove old .index dir"));
        return;
    }
    emitSucceeded();
}
