#pragma once

namespace Platform {
// Starts files' way to the disk from threads of its own, a few files at a time. Asking the system to start
// writeback can itself wait for a long time on a disk that another program keeps busy; done there, the caller
// never waits, nor does a pool thread: a tree's copy keeps every pool thread busy. Takes a duplicate of
// `descriptor`, so the caller may close its own at once. Dropped when too many files wait already: it is only a
// head start for a later sync, which writes whatever is left anyway. False when dropped.
bool startWritingDataSoon(int descriptor);
}  // namespace Platform
