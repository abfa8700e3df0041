#pragma once

#include <QtGlobal>

namespace Platform {
// True while a process with this id exists, including one of another user.
bool processIsRunning(qint64 pid);
// True when standard error goes to a terminal (and so understands colour codes).
bool stderrIsTerminal();
// How many files this process may hold open at once (its soft limit); 1024 when it cannot be told.
qint64 openFileLimit();
// Raises that limit to `wanted` where the hard limit allows, to the hard limit where it does not, and never
// lowers it. The usual soft limit of 1024 is kept for programs that wait on files with select(); the launcher
// waits with poll, and a download holds each file open until it is on disk. Answers the limit in force.
qint64 raiseOpenFileLimit(qint64 wanted);
}  // namespace Platform
