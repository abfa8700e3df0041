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
    // Once placed: the old files of `takeOut` that stand in the instance until OldFilesAside::finishCommit.
    QStringList takenOut;
};

// Puts on disk the names given in `folders` and the data of `files` (an undo's names too); false when it could not.
using DiskSync = std::function<bool(const QStringList& folders, const QStringList& files)>;

// Every clash is looked for before anything is written. The old version's files of `takeOut` that stand (each
// once, no folder, reached without a link, below `destination`) are recorded to go, in one record with each entry
// that `staging` replaces in `destination` and the moves an earlier run recorded in `aside`. Each entry replaced,
// and a file taken out in a new entry's way (where the new version has a folder, or a name a file system may take
// for the old one's), is set aside in `aside`; the other files taken out stay
// in place until the update is final. When a write fails, what was added goes back into `staging`, so that the
// commit can be tried again, and what was set aside comes back. Staged entries are renamed into place, their data
// on disk since they were staged; only across file systems are they copied. The staged files in `unsynced` were
// written without a sync of their own: their data goes to disk beside the record. Once every entry is in place and
// the copies' data is on disk, the record is marked final, and one `sync` (of the folders, or of the whole file
// system when little else waits) puts that on disk with the new names: the update is final. Its record, the files
// set aside and those taken out stay for OldFilesAside::finishCommit.
Result apply(const QString& staging,
             const QString& destination,
             const QString& aside,
             const QStringList& takeOut = {},
             const QStringList& unsynced = {},
             const DiskSync& sync = {});
}  // namespace StagedOverlay
