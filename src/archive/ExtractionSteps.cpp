/*
 * Supplies the steps an extraction walk is put together from: naming an entry, deciding whether to
 * refuse it, writing it, and cleaning up or wording the error after a failure. Guard is the state
 * the writing threads share; its one mutex covers the counters and the calls to the cancelled,
 * entryRead and unpacking hooks, while renameEntry runs outside it. An entry has to pass refusal()
 * before writeEntry() or failedText() sees it, as both dereference the place's destination.
 */
#include "ExtractionSteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QStorageInfo>

#include "archive/ArchiveLogging.h"
#include "filesystem/PathUtils.h"
#include "platform/ConfinedFolder.h"

namespace OvxZip::ExtractionSteps {
namespace {
// The volume's free space is looked at again after this much was written.
constexpr qint64 g_checkEvery = 8LL * 1024 * 1024;
}  // namespace

// Starting at a full interval makes the first block look at the volume, as m_available holds no
// real figure yet. The hooks are kept by reference and must outlive the guard.
Guard::Guard(const ExtractionHooks& hooks, QString root, QString target)
    : m_hooks(hooks), m_root(std::move(root)), m_target(std::move(target)), m_sinceCheck(g_checkEvery)
{}

bool Guard::cancelled()
{
    // Tested without the lock, so the hooks must not be changed while the threads run.
    if (!m_hooks.cancelled)
        return false;
    const QMutexLocker lock(&m_mutex);
    return m_hooks.cancelled();
}

void Guard::entryRead()
{
    if (!m_hooks.entryRead)
        return;
    const QMutexLocker lock(&m_mutex);
    m_hooks.entryRead();
}

void Guard::unpacking(qsizetype index, const QString& relativeName)
{
    if (!m_hooks.unpacking)
        return;
    const QMutexLocker lock(&m_mutex);
    // If entry 7 was shown first, entry 4 of a slower thread is passed over, and so is a second
    // call for 7.
    if (index <= m_furthest)
        return;
    m_furthest = index;
    m_hooks.unpacking(relativeName);
}

// Counts what is written and looks at the volume's free space every few MiB of it, so a huge or lying entry
// stops with a clear error instead of filling the disk; a cancel also ends a long entry midway.
bool Guard::beforeBlock(qint64 size, QString& stopReason)
{
    const QMutexLocker lock(&m_mutex);
    // The hook is called directly: cancelled() would lock the mutex a second time, and a QMutex is
    // not recursive.
    if (m_hooks.cancelled && m_hooks.cancelled()) {
        stopReason = QCoreApplication::translate("OvxZip::ExtractZipTask", "The extraction was cancelled");
        m_stopped = true;
        return false;
    }
    // Between two looks the free space is reckoned from this extraction's own blocks, so what
    // other programs write shows only at the next one. With blocks of 64 KiB the volume is asked
    // once in 128 blocks.
    if (m_sinceCheck >= g_checkEvery) {
        m_available = QStorageInfo(m_root).bytesAvailable();
        m_sinceCheck = 0;
    }
    // The block is charged before it is written, so two threads cannot both be granted the same
    // last space.
    m_sinceCheck += size;
    m_available -= size;
    // Reaching the margin exactly is allowed: with 101 MiB free and a margin of 100, a block of 1
    // MiB passes and the next one is refused.
    if (m_available < m_hooks.freeSpaceMargin) {
        stopReason = QCoreApplication::translate("OvxZip::ExtractZipTask",
                                                 "Not enough free space: at least %1 MiB must stay free in %2")
                         .arg(m_hooks.freeSpaceMargin / (1024 * 1024))
                         .arg(m_target);
        m_stopped = true;
        return false;
    }
    m_written += size;
    return true;
}

bool Guard::stopped()
{
    const QMutexLocker lock(&m_mutex);
    return m_stopped;
}

qint64 Guard::bytesWritten()
{
    const QMutexLocker lock(&m_mutex);
    return m_written;
}

void Guard::forgetWrites()
{
    const QMutexLocker lock(&m_mutex);
    m_written = 0;
    // Removed files gave space back, so the next block must look at the volume again; the index of
    // -1 lets a new walk show its entries from the first.
    m_sinceCheck = g_checkEvery;
    m_furthest = -1;
    m_stopped = false;
}

NamedEntry nameEntry(ArchiveReader::File* file, const ExtractionHooks& hooks)
{
    QString name = hooks.replaceInvalidPathChars ? FS::RemoveInvalidPathChars(file->filename()) : file->filename();
    if (hooks.renameEntry)
        name = hooks.renameEntry(name);
    // The renamed name is judged, so a rename that adds a trailing slash makes the entry a folder,
    // while one that drops it does not make a folder a file.
    const bool isFolder = name.endsWith('/') || file->isFolder();
    return {name, isFolder};
}

QString refusal(ArchiveReader::File* file,
                const ExtractionPlace& place,
                const ExtractionHooks& hooks,
                const QString& target)
{
    // A link without a destination falls through to the error about its place.
    if (place.destination && hooks.refuseLinks && (file->isSymLink() || file->isHardLink()))
        return QCoreApplication::translate("OvxZip::ExtractZipTask", "Refused to extract %1: %2")
            .arg(place.relativeName, QCoreApplication::translate("OvxZip::ExtractZipTask", "it is a link"));
    if (!place.destination) {
        return place.leavesTarget
                   ? QCoreApplication::translate(
                         "OvxZip::ExtractZipTask",
                         "Extracting %1 was cancelled, because it was effectively outside of the target path %2")
                         .arg(place.relativeName, target)
                   : QCoreApplication::translate("OvxZip::ExtractZipTask", "Refused to extract %1: %2")
                         .arg(place.relativeName, place.refusal);
    }
    return {};
}

bool writeEntry(ArchiveReader::File* file,
                const ExtractionPlace& place,
                bool isFolder,
                Platform::ConfinedFolder& folder,
                archive* diskWriter,
                const QString& root,
                const QString& prefix,
                Guard& guard)
{
    // The starting value sends an entry not tried directly to the disk writer, as does a direct
    // write that could not create its file. One that answers Failed is not tried a second way.
    auto written = ArchiveReader::File::FolderWrite::NotCreated;
    if (file->isFile() && !file->isHardLink() && !isFolder && folder.isOpen())
        written = file->writeFileBelow(folder, place.belowTarget, [&guard](qint64 size, QString& stopReason) {
            return guard.beforeBlock(size, stopReason);
        });
    if (written == ArchiveReader::File::FolderWrite::NotCreated) {
        const bool ok = file->writeFile(diskWriter, *place.destination, QDir(root), false, prefix);
        // Done after a failed write too, which may have changed folders before it stopped.
        folder.forgetFolders();
        written = ok ? ArchiveReader::File::FolderWrite::Written : ArchiveReader::File::FolderWrite::Failed;
    }
    if (written != ArchiveReader::File::FolderWrite::Written)
        return false;
    qCDebug(archiveLogC) << "Extracted file" << place.relativeName << "to" << *place.destination;
    return true;
}

void removeWritten(const QStringList& written)
{
    // Only the trailing slash tells a folder here, so folder paths must be listed with it.
    for (const QString& path : written)
        if (!path.endsWith('/') && !QFile::remove(path))
            qWarning() << "Could not remove" << path << "after a failed extraction";
}

QString failedText(const ExtractionPlace& place, ArchiveReader::File* file)
{
    // The three places are filled in one pass, so a %2 within an entry's name stays as it is.
    return QCoreApplication::translate("OvxZip::ExtractZipTask", "Failed to extract file %1 to %2: %3")
        .arg(place.relativeName, *place.destination, file->writeError());
}

QString unreadableText(const QString& archivePath)
{
    return QCoreApplication::translate("OvxZip::ExtractZipTask", "Failed to parse file %1").arg(archivePath);
}

}  // namespace OvxZip::ExtractionSteps
