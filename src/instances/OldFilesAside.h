#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "filesystem/StagedBatch.h"
#include "instances/OldFilesRecord.h"

// What an update takes out of an instance and, when the update does not go through, how it comes back. Links are
// moved as links: what they point at is never touched, and no move reaches through a folder on the way that is a
// link.
//
// The folder that holds what was set aside also holds the record of every move (OldFilesRecord.h), written
// before the moves: a run that ends half-way (a crash, a kill, a put-back that failed) is undone from it at the
// next start, and while the record is open nothing in the folder is deleted. The old files the update only takes
// away stay in place meanwhile, but those in a new entry's way: once the update's names and its final record are on
// disk, those go, on disk, and then the record and the old files set aside go side by side.
namespace OldFilesAside {
// The paths of `files`, old version's files or links, that an update takes out of `instance`: each once, and only
// those that stand, are no folder and are reached from `instance` without a link on the way (through one, the
// file is not the instance's own).
QStringList toTakeOut(const QStringList& files, const QString& instance);
// Whether every folder between `instance` and each of `paths` stands as a folder of its own, looked at now; the first
// path it is not so for goes to `blocked`.
bool waysClear(const QStringList& paths, const QString& instance, QString* blocked);

enum class Undo {
    // What this run did a moment ago, while nothing else wrote into the instance: what it added goes.
    JustDone,
    // What a run did earlier. An entry that is no longer what the update put there stays as it is, and nothing
    // is removed: what the update added, or what took the place of what it set aside, goes into `aside` under a
    // name of its own.
    Later,
};
struct PutBack
{
    // False when anything could not be settled: the record must stay.
    bool ok = true;
    // True when `aside` holds, or left in place, what may be the player's: the folder must stay.
    bool keep = false;
    // The folders whose names it changed: the record names the moves until these are on disk, else a start could
    // find an entry in neither place.
    QSet<QString> folders;
};
// Undoes `moves`, kept in `aside`, last first: what an update added goes, what it set aside comes back. No
// move reaches through a link on the way below `confinedTo`.
PutBack putBack(const QString& aside, const QList<Move>& moves, const QString& confinedTo, Undo undo);
struct Finished
{
    // False when the record could not go: the folder is then marked kept, so that no start takes the update back.
    bool recordGone = false;
    // The old files taken out that could not go: they stay in the instance beside the new version.
    QStringList left;
};
// Ends a commit whose record is final and whose names are on disk: the old files of `takenOut`, left in place in
// `instance`, go, on disk; then the record goes, on disk, beside the removal of the old files set aside, and then
// the folder.
Finished finishCommit(const QString& aside,
                      const QString& instance,
                      const QStringList& takenOut,
                      const StagedBatch::SideBySide& sideBySide);

enum class PutBackEnd {
    // All came back, on disk, and the record went: the folder may go.
    Done,
    // The record went, but the folder holds, or left in place, what may be the player's: it stays, marked kept.
    KeptForThePlayer,
    // Something could not be settled or put on disk: the record stays, for the next start.
    Recorded,
};
// Ends a put-back: puts the names it changed on disk, marks `aside` kept when it holds what may be the player's,
// then drops its record.
PutBackEnd finishPutBack(const QString& aside, const PutBack& back);

// Moves a file or a link itself, never onto an entry that stands at `to`: a rename, else (across file systems)
// a copy of the file or of the link, put on disk with its name, and only then the removal of the original.
bool moveEntry(const QString& from, const QString& to);

// Settles every folder below `keptRoot`, the kept folder of `instancesFolder`, that an earlier run left: the
// moves of a record that names files of one instance below `instancesFolder`, reached without a link, are
// undone and the folder goes once all is back; a final record whose update reached the disk goes with its
// folder, the update finished and the old files it left in place gone; a folder without a record goes. A folder that
// another launcher's update holds, whose record names anything else, or that holds what may be the player's, stays.
void recover(const QString& keptRoot, const QString& instancesFolder);

struct Earlier
{
    // The folders whose records were undone now.
    QStringList undone;
    // The folders whose records stay: they could not be undone, or another update holds them.
    QStringList kept;
};
// Settles, as recover() does, the records below `keptRoot` that name files of `instance`, but the one in
// `except`: an update must not begin while another's record would take the instance back.
Earlier settleRecordsOf(const QString& keptRoot,
                        const QString& instancesFolder,
                        const QString& instance,
                        const QString& except);
}  // namespace OldFilesAside
