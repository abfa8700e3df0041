#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The record of an update's moves, "moves.<generation>.json" in the folder that keeps what the update set aside
// from the instance. It is written before the moves, so that a run that ends half-way is undone from it at the next
// start, and it goes once the update is final or undone. Once every move is made it is renamed
// "moves.<generation>.final", a name that goes to disk with the update's own: a run that ends then is finished at the
// next start where all it put stands. A record that takes the place of another is written whole under the next
// generation's name, so that its data and name reach the disk in one wait: the highest generation stands, and one
// cut short, whose moves never began, is passed over. Older launchers left "moves.json" and "moves.final", which
// stand below every generation; records of format 1 say neither the instance nor what each move put in place.
namespace OldFilesAside {
// What an update did to one entry, so that it can be undone: `original` went to `aside`, or, with `aside` empty,
// `original` is new (unless `put` is nothing, below). `put` is the print (EntryPrint) of what the update put at
// `original`, of nothing for an entry it only took away; empty where an older launcher did not say. An entry taken away
// with `aside` empty stays in place until the update is final, and only then goes (goesOnceFinal): there is nothing of
// it to undo.
struct Move
{
    QString original;
    QString aside;
    QJsonObject put;
};
// Whether `move` takes an old entry out of the instance only once the update is final.
bool goesOnceFinal(const Move& move);
// The originals of `moves` whose last move goes once the update is final, each once.
QStringList goingOnceFinal(const QList<Move>& moves);

struct Record
{
    // The instance's folder, which every original lies below; empty in a record of format 1.
    QString instance;
    QList<Move> moves;
    // Every move was made: the update is final once what the moves put is on disk.
    bool final = false;
};

// Whether `name` is one of the folder's own files (the record, its marks, the claim), which no move may take.
bool isRecordName(const QString& name);

// Writes the record in `aside` in place of the one that stands there, open or final, its data and name on disk in
// one wait; false when it could not be written for good.
bool writeRecord(const QString& aside, const Record& record);
// Whether every record in `aside` is cut short (empty, only zero bytes, or a beginning that never ends as a
// document does), beside nothing but the folder's own files: a first record that never reached the disk whole,
// whose moves never began.
bool isCutShortFirstRecord(const QString& aside);
// Removes the records cut short above the one that stands, on disk before an undo from it makes entries that only
// it names: beside them, that record would no longer be read. False when one could not go.
bool dropRecordsCutShort(const QString& aside);
// Renames the record final, without a wait of its own: its new name goes to disk with the names of what the moves
// put, in the sync that follows. False when the record stays as it was.
bool markRecordFinal(const QString& aside);
// Takes a final record back to the one that undoes its moves, on disk before anything is undone: a final record
// beside a replaced file gone would finish the update. False when it stays final.
bool reopenRecord(const QString& aside);
// The record in `aside` (no moves without one, or once it went), the open one before a final one; false in
// `readable` when there is one that cannot be read.
Record readRecord(const QString& aside, bool* readable = nullptr);
// Ends the record, open or final, once its moves are undone or final: without its record, or beside the mark that
// it went, the folder `aside` is only old files that may go. False when the record can neither go nor be marked, or
// when that could not be put on disk: nothing it names may go then.
bool dropRecord(const QString& aside);

// Marks `aside` as holding what may be the player's, left by an undo that could not tell, or a record that must
// never be settled: it is never settled or removed by a start, and the log names it at each one. True once the
// mark is on disk.
bool markKept(const QString& aside);
bool isKept(const QString& aside);
}  // namespace OldFilesAside
