/*
 * Replaces a project's metadata record in two jobs on the disk change queue: the first makes the
 * folder and reads the old record, the second writes the new one and reads it back. Between the
 * two, the task keeps the old record for an undo, announces it and borrows its slug if the project
 * has none. An abort ends the task at once, so each callback first checks that the task still
 * runs. A caller already on the pool gets the same work in one direct call, without signals.
 */
#include "LocalResourceUpdateTask.h"

#include <QDebug>
#include <QFileInfo>
#include <utility>

#include "filesystem/FileIO.h"
#include "modplatform/packwiz/Packwiz.h"

LocalResourceUpdateTask::LocalResourceUpdateTask(const QDir& indexFolder,
                                                 const ModPlatform::IndexedPack& project,
                                                 const ModPlatform::IndexedVersion& version,
                                                 ModPlatform::PlatformRegistry platforms,
                                                 SerialPoolQueue diskChanges)
    : m_indexFolder(indexFolder)
    , m_project(project)
    , m_version(version)
    , m_platforms(std::move(platforms))
    , m_diskChanges(std::move(diskChanges))
{}

// Does not wait for the queue. The write job shares the flag and gives up if it has not begun; a
// write already under way runs to its end, but its outcome is ignored.
bool LocalResourceUpdateTask::abort()
{
    if (isRunning()) {
        m_aborted->store(true);
        emitAborted();
    }
    return true;
}

bool LocalResourceUpdateTask::makeIndexFolder(const QDir& indexFolder)
{
    // The second test refuses a path that is taken by something other than a folder.
    return FS::ensureFolderPathExists(indexFolder.absolutePath()) && QFileInfo(indexFolder.absolutePath()).isDir();
}

// Invalid means nothing was written; Unwritten covers both a failed write and a record that does
// not read back.
LocalResourceUpdateTask::Outcome LocalResourceUpdateTask::write(const QDir& indexFolder,
                                                                const ModPlatform::IndexedPack& project,
                                                                const ModPlatform::IndexedVersion& version,
                                                                const ModPlatform::PlatformRegistry& platforms)
{
    const Packwiz::V1::Mod metadata = Packwiz::V1::createModFormat(indexFolder, project, version, platforms);
    if (!metadata.isValid())
        return Outcome::Invalid;
    // Success means a record that reads back, not only a call that returned.
    if (!Packwiz::V1::updateModIndex(indexFolder, metadata, platforms) ||
        !Packwiz::V1::getIndexForMod(indexFolder, metadata.slug, platforms).isValid())
        return Outcome::Unwritten;
    return Outcome::Written;
}

bool LocalResourceUpdateTask::writeNow(const QDir& indexFolder,
                                       ModPlatform::IndexedPack project,
                                       const ModPlatform::IndexedVersion& version,
                                       const ModPlatform::PlatformRegistry& platforms,
                                       Packwiz::V1::KeptRecord* kept)
{
    if (!makeIndexFolder(indexFolder))
        return false;
    // The old record is read only when its slug or a copy of it is needed. This has to come before
    // write(), which replaces it.
    if (project.slug.isEmpty() || kept) {
        const Packwiz::V1::Mod old = Packwiz::V1::getIndexForMod(indexFolder, project.projectId, platforms);
        if (project.slug.isEmpty())
            project.slug = old.slug;
        if (kept)
            *kept = Packwiz::V1::keepRecord(indexFolder, old);
    }
    return write(indexFolder, project, version, platforms) == Outcome::Written;
}

void LocalResourceUpdateTask::executeTask()
{
    setStatus(tr("Updating index for resource:\n%1").arg(m_project.name));
    struct OldRecord
    {
        Packwiz::V1::Mod record;
        Packwiz::V1::KeptRecord kept;
    };
    // Filled by the pool job and read by the callback afterwards, so both share ownership.
    auto old = std::make_shared<OldRecord>();
    m_diskChanges.run(
        this,
        [folder = m_indexFolder, projectId = m_project.projectId, platforms = m_platforms, old] {
            if (!makeIndexFolder(folder))
                return false;
            old->record = Packwiz::V1::getIndexForMod(folder, projectId, platforms);
            old->kept = Packwiz::V1::keepRecord(folder, old->record);
            return true;
        },
        [this, old](bool folderReady) { oldRecordRead(folderReady, old->record, std::move(old->kept)); });
}

void LocalResourceUpdateTask::oldRecordRead(bool folderReady, const Packwiz::V1::Mod& old, Packwiz::V1::KeptRecord kept)
{
    // An abort during the read has already ended the task, which must not end a second time.
    if (!isRunning())
        return;
    if (!folderReady) {
        emitFailed(QString("Unable to create index directory at %1!").arg(m_indexFolder.absolutePath()));
        return;
    }
    // Set even when no valid record was found, so keptRecord() has a value before any write
    // begins.
    m_kept = std::move(kept);
    if (old.isValid()) {
        emit hasOldResource(old.name, old.filename);
        // A slot connected to the signal may have aborted the task.
        if (!isRunning())
            return;
        if (m_project.slug.isEmpty())
            m_project.slug = old.slug;
    }
    writeRecord();
}

void LocalResourceUpdateTask::writeRecord()
{
    // Starts as Unwritten, so a job that gives up early never passes for a success.
    auto outcome = std::make_shared<Outcome>(Outcome::Unwritten);
    m_diskChanges.run(
        this,
        [folder = m_indexFolder, project = m_project, version = m_version, platforms = m_platforms, outcome,
         aborted = m_aborted] {
            // The last point where an abort prevents the write; the job may have waited behind
            // other changes in the queue.
            if (aborted->load())
                return false;
            *outcome = write(folder, project, version, platforms);
            return *outcome == Outcome::Written;
        },
        [this, outcome](bool) {
            if (!isRunning())
                return;
            // The job's bool cannot tell a rejected record from a failed write, so the messages
            // follow the shared outcome.
            switch (*outcome) {
                case Outcome::Written:
                    emitSucceeded();
                    return;
                case Outcome::Invalid:
                    qCritical() << "Tried to update an invalid resource!";
                    emitFailed(tr("Invalid metadata"));
                    return;
                case Outcome::Unwritten:
                    emitFailed(tr("Could not write the metadata of %1").arg(m_project.name));
                    return;
            }
        });
}
