#pragma once

class QThreadPool;

// The end of the process waits for the work it started, but never past a bound: a disk that hangs must not keep
// the launcher from ending.
namespace BoundedEnd {
// Waits for the pool's work, then for every durable write, both within `boundMs` together; false when some
// were still going at the bound.
bool waitForWork(QThreadPool* pool, int boundMs);

// Ends the process at once with `code`, for an end past its bound: the destructors that follow, and Qt's own
// wait for its global pool, would wait for the very work that holds the disk.
[[noreturn]] void endNow(int code);
}  // namespace BoundedEnd
