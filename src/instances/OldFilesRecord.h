#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The record of an update's moves, "moves.json" in the folder that keeps what the update took out of the instance.
// It is written before the moves, so that a run that ends half-way is undone from it at the next start, and it goes
// once the update is final or undone. Records of format 1, which older launchers left, say neither the instance nor
// what each move put in place.
namespace OldFilesAside {
// What an update did to one entry, so that it can be undone: `original` went to `aside`, or, with `aside` empty,
// `original` is new. `put` is the print (EntryPrint) of what the update put at `original`, of nothing for an entry
// it only took away; empty where an older launcher did not say.
struct Move
{
    QString original;
    QString aside;
    QJsonObject put;
};

struct Record
{
    // The instance's folder, which every original lies below; empty in a record of format 1.
    QString instance;
    QList<Move> moves;
};

// Whether `name` is one of the folder's own files (the record, its marks, the claim), which no move may take.
bool isRecordName(const QString& name);

// Writes the record in `aside`; false when it could not be written for good.
bool writeRecord(const QString& aside, const Record& record);
// The record in `aside` (no moves without one, or once it went); false in `readable` when there is one that
// cannot be read.
Record readRecord(const QString& aside, bool* readable = nullptr);
// Makes the moves final, or marks them undone: without its record, or beside the mark that it went, the folder
// `aside` is only old files that may go. False when the record can neither go nor be marked, or when that
// could not be put on disk: nothing it names may go then.
bool dropRecord(const QString& aside);

// Marks `aside` as holding what may be the player's, left by an undo that could not tell: it is never settled or
// removed by a start, and the log names it at each one. True once the mark is on disk.
bool markKept(const QString& aside);
bool isKept(const QString& aside);
}  // namespace OldFilesAside
