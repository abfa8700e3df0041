#pragma once

class QThreadPool;

namespace PoolThreadsAhead {
// Makes up to `count` threads of `pool` (no more than it may run) before any other thread loads a library.
// Making a thread takes the dynamic loader's lock, which a thread loading a plugin holds for milliseconds, and
// the pool holds its own lock meanwhile: threads made ahead let the start-up's pool work begin without either
// wait. The threads then idle until work comes or they expire.
void make(QThreadPool* pool, int count);

// Every thread of the work pool and of Qt's pool, made at the start of a process with windows and kept. Made
// later, a thread would be made on the thread starting the work, often the GUI thread, and while other threads
// are busy: making it waits for the lock on the process's memory map that each of their new pages takes, and
// Qt's painter waits on the GUI thread for the parts of a large fill or scale it hands its pool.
void makeAllForWindows();
}  // namespace PoolThreadsAhead
