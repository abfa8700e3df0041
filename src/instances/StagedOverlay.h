#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Lays the staged folder of an update over the instance it updates, as one change: the instance ends with all
// of the new version or, when anything fails, byte for byte as it was.
namespace StagedOverlay {
struct Result
{
    bool placed = false;
    // Found before anything was written (a player's file where the new version has a folder, a link where it
    // has a folder): trying again finds it again.
    bool clash = false;
    // What stopped it, in the player's words.
    QString problem;
    // The folder that keeps, with their record, the files that could not go back; empty when all did.
    QString keptIn;
};

// Puts on disk the names given in `folders` and the data of `files` (an undo's names too); false when it could not.
using DiskSync = std::function<bool(const QStringList& folders, const QStringList& files)>;

// Every clash is looked for before anything is written. The old version's files of `takeOut` that stand (each
// once, no folder, reached without a link, below `destination`) go first, then each entry that `staging`
// replaces in `destination`: all are set aside in `aside`, in one record with the moves an earlier run recorded
// there; a file taken out no longer stands in the new version's way. When a write fails, what was added goes back
// into `staging`, so that the commit can be tried again, and what was taken out or replaced comes back. Staged entries
// are renamed into place, their data on disk since they were staged; only across file systems are they copied.
// The staged files in `unsynced` were written without a sync of their own: their data goes to disk beside the
// record. Once every entry is in place and the copies' data is on disk, the record is marked final, and one `sync`
// (of the folders, or of the whole file system when little else waits) puts that on disk with the new names: the
// update is final. Its record and the old files stay for OldFilesAside::finishCommit.
Result apply(const QString& staging,
             const QString& destination,
             const QString& aside,
             const QStringList& takeOut = {},
             const QStringList& unsynced = {},
             const DiskSync& sync = {});
}  // namespace StagedOverlay
