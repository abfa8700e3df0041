#pragma once

class QProcess;

// Lets go of a process that may still run, without waiting for its end: Qt's own destructor kills a running
// process and then waits for it on the thread that deletes it, the window's. The process is stopped, held by
// the application until its end has been taken in, and deleted then; one still ending at quit goes with the
// application. The caller disconnects its own handlers first. GUI thread only.
namespace ProcessRetirement {
// Kills the process at once, or with `killAfterMs` above 0 asks it to end and kills it when it is still
// there after that long.
void retire(QProcess* process, int killAfterMs = 0);
}  // namespace ProcessRetirement
