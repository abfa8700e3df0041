/*
 * Moves old metadata records up into the shader pack folder on a pool thread, then reports back to
 * the task. Each record is tried under its own name first and under a hidden name second, and the
 * old folder is removed only once no record is left in it. The outcome decides which warning is
 * logged, not whether the task succeeds.
 */
#include "ShaderPackIndexMigrateTask.h"

#include <QDebug>
#include <QFile>

#include "filesystem/FileOperations.h"

ShaderPackIndexMigrateTask::ShaderPackIndexMigrateTask(const QDir& shaderPackFolder, const QDir& oldIndexFolder)
    : m_shaderPackFolder(shaderPackFolder), m_oldIndexFolder(oldIndexFolder)
{}

bool ShaderPackIndexMigrateTask::moveOut(const QDir& shaderPackFolder, const QString& from, const QString& name)
{
    const QString to = shaderPackFolder.filePath(name);
    // Never over a file that is there already: the record beside the packs is the one the folder reads.
    if (!QFileInfo::exists(to) && QFile::rename(from, to)) {
        qDebug() << "Moved" << from << "to" << to;
        return true;
    }
    // For "a.pw.toml" this is ".a.pw.toml.old", which no longer ends in the record suffix. If that
    // name is taken too, the record stays where it is and the result is false.
    const QString aside = shaderPackFolder.filePath(asideName(name));
    if (!QFileInfo::exists(aside) && QFile::rename(from, aside)) {
        qWarning() << "Kept" << to << "and set the old copy aside as" << aside;
        return true;
    }
    return false;
}

ShaderPackIndexMigrateTask::Outcome ShaderPackIndexMigrateTask::migrate(const QDir& shaderPackFolder,
                                                                        const QString& oldPath)
{
    // The usual case after a first successful run, so it counts as success.
    if (!QFileInfo(oldPath).isDir()) {
        qDebug() << oldPath << "does not exist; nothing to migrate";
        return Outcome::Migrated;
    }
    QDir old(oldPath);
    old.setNameFilters({"*.pw.toml"});
    old.setFilter(QDir::Files);
    bool movedAll = true;
    // The move stands left of the && so that it still runs after an earlier record has failed.
    for (const QString& name : old.entryList())
        movedAll = moveOut(shaderPackFolder, old.filePath(name), name) && movedAll;
    // Deleting the folder now would lose the records still in it.
    if (!movedAll)
        return Outcome::RecordsLeft;
    return FS::deletePath(oldPath) ? Outcome::Migrated : Outcome::FolderLeft;
}

void ShaderPackIndexMigrateTask::executeTask()
{
    // The folder and path are captured by value, so the work on the pool does not read the task's
    // members.
    m_work.start([folder = m_shaderPackFolder, oldPath = m_oldIndexFolder.absolutePath()](
                     std::stop_token, PoolReporter&) { return migrate(folder, oldPath); },
                 [this](const PoolOutcome<Outcome>& outcome) {
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     // The folder loads after this whatever happened here; the old folder waits for the next load.
                     if (outcome.value == Outcome::RecordsLeft)
                         logWarning(tr("Failed to migrate shaderpack metadata from .index"));
                     else if (outcome.value == Outcome::FolderLeft)
                         logWarning(tr("Failed to remove old .index dir"));
                     emitSucceeded();
                 });
}
