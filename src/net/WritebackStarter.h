#pragma once

// Starts files' way to the disk on a pool thread, one file after another. Asking the system to start
// writeback can itself wait for a long time on a disk that another program keeps busy; done here the caller
// never waits, and at most one pool thread does.
namespace WritebackStarter {
// Takes a duplicate of `descriptor`, so the caller may close its own at once. Dropped when too many files
// wait already: it is only a head start for a later sync, which writes whatever is left anyway.
void start(int descriptor);
}  // namespace WritebackStarter
