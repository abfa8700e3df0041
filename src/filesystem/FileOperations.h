#pragma once

#include <QString>
#include <QStringList>

#include "filesystem/FileCopy.h"
#include "filesystem/StagedBatch.h"

// Moving, replacing, deleting and recycling files and folders. Nothing here throws: each operation reports
// by its result and logs its own failure.
namespace FS {
// Linux has no Windows attribute bits; the permission bits stand in for them.
bool copyFileAttributes(const QString& src, const QString& dst);
void copyFolderAttributes(const QString& srcRoot, const QString& dstRoot, const QString& relative);

// Copies src to dst, puts the copy on disk (through `sync` when given) and only then removes src.
bool moveByCopy(const QString& src, const QString& dst, const copy::CopiedFilesSync& sync = {});
bool move(const QString& src, const QString& dst);
// Removes recursively; symbolic links are removed themselves, never followed.
bool deletePath(const QString& path);
// As deletePath(), with what a folder holds removed in a few parts side by side: each removal waits on the disk's
// journal, and removals that wait together share its commits.
bool deletePath(const QString& path, const StagedBatch::SideBySide& sideBySide);
bool deleteContents(const QString& path);
bool trash(const QString& path, QString* pathInTrash = nullptr);
bool overrideFolder(const QString& target, const QString& override);
bool removeFiles(const QStringList& files);

QString getUniqueResourceName(const QString& path);
int hardLinkCount(const QString& path);
}  // namespace FS
