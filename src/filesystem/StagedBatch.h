#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class StagedFile;

// Puts a batch of finished staged files on disk before any of them takes its name.
namespace StagedBatch {
// At most this much data of other writers may wait unwritten for one sync of the whole file system to be the
// cheap way: that sync waits for all of it, and a machine copying large files holds gigabytes.
constexpr qint64 g_mostOtherUnwrittenData = 64LL << 20;
// Of that, at most this much may be the process's deferred data, which would otherwise reach the disk off the
// path of whatever waits for the sync.
constexpr qint64 g_mostDeferredData = 8LL << 20;
// As many syncs as wait side by side for the disk; more only queue behind the same commits.
constexpr qsizetype g_syncParts = 4;
// Each round of per-file syncs side by side waits for a flush of the disk of its own, in which a disk writes
// about this much; so a batch that needs many rounds takes one sync of the whole file system beside that much
// more of other writers' data for every round after the first.
constexpr qint64 g_otherDataPerSyncRound = 4LL << 20;

// The most files one batch holds open before its sync.
constexpr qsizetype g_largestBatch = 1024;
// The files one batch may hold open before its sync: a sixteenth of what the process may hold open, so several
// batches and the files waiting for them stay well inside it; from 32 to g_largestBatch.
qsizetype largestBatch();

// The process's data left unwritten on purpose until a later sync off any waiting path (the download cache's
// spare copies of files placed elsewhere too). A sync of the whole file system would write it now, so it keeps
// each file to its own sync while there is much of it. Thread-safe.
void deferData(qint64 bytes);
void deferredDataWritten(qint64 bytes);
qint64 deferredData();

// Whether one sync of the whole file system is the way for `files` files while the process's own staged files
// hold `ownBytes` unsynced, given what the machine holds unwritten (nothing: unknown, so each file syncs on its
// own) and how much of it the process defers.
bool syncWholeFileSystem(qsizetype files,
                         qint64 ownBytes,
                         std::optional<qint64> unwritten,
                         qint64 deferred = deferredData());

// Runs `part(i)` for every i in [0, count) side by side and returns when all have run.
using SideBySide = std::function<void(qsizetype count, const std::function<void(qsizetype)>& part)>;

// Runs `sync(i)` for every i in [0, count), in a few parts side by side when `sideBySide` is given: syncs waiting
// together share the disk's journal commits and flushes, which one after another each pay. Says for each whether
// it succeeded.
std::vector<bool> syncSideBySide(qsizetype count,
                                 const std::function<bool(qsizetype)>& sync,
                                 const SideBySide& sideBySide);

// Syncs every file of the batch: one sync of each file system they are on when little else waits to be written,
// else each file on its own after all were started, in a few parts side by side when `sideBySide` is given.
// Says for each file whether its data is on disk, so it may be published with publishSynced(); a file that
// could not be synced carries the reason in errorString().
std::vector<bool> putOnDisk(const std::vector<StagedFile*>& files, const SideBySide& sideBySide = {});
}  // namespace StagedBatch
