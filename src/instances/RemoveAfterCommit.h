#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The files an install copied into an instance and was asked to take away from where they came from (the
// player's own downloads), removed once the committed instance holding the copies is on disk.
namespace RemoveAfterCommit {
// Puts the names given, changed or removed in a folder on disk; false when that failed.
using FolderSync = std::function<bool(const QString& folder)>;

// The folder whose names a commit of the staging folder `stagingPath` changed: the instances folder, which
// holds the staging area.
QString committedFolder(const QString& stagingPath);

// Removes `files` once `syncFolder` put `folder`'s names on disk: until then a crash could keep the removals and
// lose the instance that holds their copies. Keeps every file when the sync fails. Disk work: on the pool.
void removeOnceOnDisk(const QString& folder, const QStringList& files, const FolderSync& syncFolder);

// The same with the plain folder sync, on the pool; nothing waits for it.
void startRemoving(const QString& folder, const QStringList& files);
}  // namespace RemoveAfterCommit
