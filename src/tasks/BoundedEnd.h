#pragma once

class QThreadPool;

// The end of the process waits for the work it started, but never past a bound: a disk that hangs must not keep
// the launcher from ending.
namespace BoundedEnd {
// Waits for the pool's work within `workMs`, and for the queued disk changes and every durable write within a
// share of their own, `lastWritesMs` beyond it, which a pool job that takes its whole share cannot use up.
// False when some were still going at the bound; the log then names the changes and files that did not land.
bool waitForWork(QThreadPool* pool, int workMs, int lastWritesMs);

// Ends the process at once with `code`, for an end past its bound: the destructors that follow would wait for
// the very work that holds the disk.
[[noreturn]] void endNow(int code);
}  // namespace BoundedEnd
