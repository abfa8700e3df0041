#pragma once

#include <QtGlobal>

namespace Platform {
// True while a process with this id exists, including one of another user.
bool processIsRunning(qint64 pid);
// True when standard error goes to a terminal (and so understands colour codes).
bool stderrIsTerminal();
// How many files this process may hold open at once (its soft limit); 1024 when it cannot be told.
qint64 openFileLimit();
}  // namespace Platform
