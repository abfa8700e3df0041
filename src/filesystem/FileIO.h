#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "filesystem/FileSystemException.h"
#include "filesystem/StagedBatch.h"

// Whole-file reading and atomic writing. The throwing functions throw FS::FileSystemException.
namespace FS {
QByteArray read(const QString& path);
// The whole file when it holds at most maxSize bytes; a larger one is refused before a byte of it is read, with
// a message naming it (outside input must not decide how much memory a reader takes).
QByteArray readAtMost(const QString& path, qint64 maxSize);
// The words for a file or reply beyond the bound its reader sets; `what` names it.
QString tooLargeText(const QString& what, qint64 maxSize);
void write(const QString& path, const QByteArray& data);
void append(const QString& path, const QByteArray& data);
void appendSafe(const QString& path, const QByteArray& data);
void ensureExists(const QDir& folder);

bool ensureFilePathExists(const QString& path);
bool ensureFolderPathExists(const QFileInfo& info);
bool ensureFolderPathExists(const QString& path);
bool updateTimestamp(const QString& path);
// Puts every pending write of the file system that holds path on disk; false when that failed.
bool syncFileSystemOf(const QString& path);
// Puts the names given, changed or removed in a folder on disk; false when that failed.
bool syncFolder(const QString& path);
// Puts the data of each file on disk; false when one could not be synced. Paths ending in '/' name folders
// and are skipped. With little of other writers waiting (StagedBatch::syncWholeFileSystem), one sync of each
// file system they are on does it all; else each file is synced on its own, in a few parts side by side when
// `sideBySide` is given, so they share the disk's waits.
bool syncFiles(const QStringList& paths, const StagedBatch::SideBySide& sideBySide = {});
// The same, given what the machine holds unwritten (nothing: unknown).
bool syncFiles(const QStringList& paths, std::optional<qint64> unwritten, const StagedBatch::SideBySide& sideBySide);
// The same for the files that still exist, and the folders that hold them: a file that is gone needs no
// vouching for. A sync of each file system puts the folders on disk too; without it, the folders wait beside
// the files.
bool syncFilesThatExist(const QStringList& paths, const StagedBatch::SideBySide& sideBySide = {});
// The same, given what the machine holds unwritten (nothing: unknown).
bool syncFilesThatExist(const QStringList& paths,
                        std::optional<qint64> unwritten,
                        const StagedBatch::SideBySide& sideBySide);
// Puts on disk the names given, changed or removed in each of `folders` and the data of each of `files`: for
// entries renamed into place whose data is on disk already, beside copies that are not. With little of other
// writers waiting, one sync of each file system they are on does it all; else each is synced on its own, in a
// few parts side by side when `sideBySide` is given. False when one is missing or could not be synced.
bool syncFoldersAndFiles(const QStringList& folders,
                         const QStringList& files,
                         const StagedBatch::SideBySide& sideBySide = {});
// The same, given what the machine holds unwritten (nothing: unknown).
bool syncFoldersAndFiles(const QStringList& folders,
                         const QStringList& files,
                         std::optional<qint64> unwritten,
                         const StagedBatch::SideBySide& sideBySide);
}  // namespace FS
