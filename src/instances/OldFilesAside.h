#pragma once

#include <QList>
#include <QString>

// Takes the files of an instance's older pack version out of the way of the newer one and, when the update
// does not go through, puts them back. Links are moved as links: what they point at is never touched.
//
// The folder that holds what was set aside also holds a record of every move ("moves.json"), written before
// the moves: a run that ends half-way (a crash, a kill, a put-back that failed) is undone from it at the next
// start, and while the record is there nothing in the folder is deleted.
namespace OldFilesAside {
// A file or link of the older version. No folder between `root`, the instance's folder, and `path` may be a
// link: through one, the file is not the instance's own.
struct OldFile
{
    QString root;
    QString path;
};

// What an update did to one entry, so that it can be undone: `original` went to `aside`, or, with `aside`
// empty, `original` is new and goes again.
struct Move
{
    QString original;
    QString aside;
};

struct Outcome
{
    // False when a file could not move; whatever had moved is back by then.
    bool ok = true;
    QList<Move> moved;
};

// Moves each file or link of `files` into the folder `aside` (made here), recorded there first. Paths that are
// gone, folders, and files reached through a link on the way below their root are left where they are.
Outcome setAside(const QList<OldFile>& files, const QString& aside);
// Undoes `moved`, last first: what an update added goes, what it set aside comes back in place of what took its
// place. False when anything stays as it is.
bool putBack(const QList<Move>& moved);

// Moves a file or a link itself: a rename, else (across file systems) a copy of the file or of the link and the
// removal of the original. A link in the way at `to` is replaced, never written through.
bool moveEntry(const QString& from, const QString& to);

// The record in `aside`; false when it could not be written for good.
bool writeRecord(const QString& aside, const QList<Move>& moves);
// The moves the record in `aside` names (none without one); false in `readable` when there is one that cannot
// be read.
QList<Move> readRecord(const QString& aside, bool* readable = nullptr);
// Makes the moves final: without its record, the folder `aside` is only old files that may go.
bool dropRecord(const QString& aside);

// Settles every folder below `keptRoot` that an earlier run left: the moves of a record whose paths lie below
// `instancesFolder` are undone and the folder goes once all is back; a folder without a record goes.
void recover(const QString& keptRoot, const QString& instancesFolder);
}  // namespace OldFilesAside
