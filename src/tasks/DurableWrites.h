#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;
class StagedFile;

// Writes files that must survive a crash, off the calling thread: the caller prepares the bytes, the pool
// writes them to a scratch file beside the target, syncs that file alone and renames it over the target.
// Writes of one file land in the order asked; one asked for while an earlier one of the same file waits
// replaces it (the newest bytes win), one asked for while an earlier one runs follows it.
namespace DurableWrites {
using Done = std::function<void(bool landed)>;
// Runs on the pool before the write itself; false fails the write. Steps of replaced writes still run,
// in order, before the newer one's.
using Step = std::function<bool()>;

// `done` runs on the receiver's thread once this write, or the newer one that replaced it, has landed or
// failed; a receiver that is gone by then is told nothing, and without a receiver nobody is. The target's
// folder must exist: a late write never brings back a folder that was removed meanwhile.
void write(const QString& path, QByteArray bytes, QObject* receiver = nullptr, Done done = {}, Step first = {});
// As write(), for a file that holds secrets: it is readable by its owner alone from before its first byte.
void writeOwnerOnly(const QString& path,
                    QByteArray bytes,
                    QObject* receiver = nullptr,
                    Done done = {},
                    Step first = {});
// Makes the bytes on the pool, right before they are written; no value fails the write.
using Bytes = std::function<std::optional<QByteArray>()>;
// As write(), for bytes that take a while to make.
void writeMade(const QString& path, Bytes make, QObject* receiver = nullptr, Done done = {}, Step first = {});
// As writeOwnerOnly(), for bytes that take disk work to make (sealed under a key read or made from its file).
void writeOwnerOnlyMade(const QString& path, Bytes make, QObject* receiver = nullptr, Done done = {}, Step first = {});

// As write(), at once on the calling thread, for work already on the pool that goes on only once the file is
// on disk. The caller sees that no other write of the file runs meanwhile. True when it landed.
bool writeHere(const QString& path, const QByteArray& bytes);

// Runs `then` on the receiver's thread once no write of a file below `folder` is waiting or running; at once,
// on the calling thread (the receiver's), when none is. For owners about to move, copy or pack the folder.
void whenLanded(const QString& folder, QObject* receiver, std::function<void()> then);
// The files below `folder` whose newest write failed, sorted; each is forgotten once taken. For an owner that
// has waited for the folder's writes and must not pass on a folder missing one of them.
QStringList takeUnlanded(const QString& folder);

// Writes of files below `folder` land from here on without a wait of the disk: their owner puts them on disk in one
// wait with its own (an update's commit, beside its record), once it has taken them with takeUnsynced(). For a
// folder whose files matter only once their owner has moved them.
void leaveSyncsBelow(const QString& folder);
// The files below `folder` whose writes landed unsynced since leaveSyncsBelow(), sorted; each is forgotten once
// taken. Writes below the folder put themselves on disk again from here on, one already running too: an owner
// waits for those with whenLanded() before it moves the files.
QStringList takeUnsynced(const QString& folder);

// Waits until every write asked for so far has landed or failed, at most `timeoutMs`; false when some are
// still going. For the end of the process, after the last owner asked for its last write.
bool waitForAll(int timeoutMs);
// The files with a write still waiting or running.
QStringList unfinished();

// Puts a written scratch file on disk, true on success; replaceable so a test can hold a write while it is
// in flight or fail it. An empty function restores the plain sync. Called on the pool.
using FileSync = std::function<bool(StagedFile& file)>;
void setFileSync(FileSync sync);
// Puts a folder's names on disk once a write gave a file its first name there, true on success: a new file has
// not landed before its name has. Replaceable so a test can see it asked or fail it; an empty function
// restores the plain folder sync. Called on the pool.
using FolderSync = std::function<bool(const QString& folder)>;
void setFolderSync(FolderSync sync);
}  // namespace DurableWrites
