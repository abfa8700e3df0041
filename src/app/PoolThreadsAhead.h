#pragma once

class QThreadPool;

namespace PoolThreadsAhead {
// Makes up to `count` threads of `pool` (no more than it may run) before any other thread loads a library.
// Making a thread takes the dynamic loader's lock, which a thread loading a plugin holds for milliseconds, and
// the pool holds its own lock meanwhile: threads made ahead let the start-up's pool work begin without either
// wait. The threads then idle until work comes or they expire.
void make(QThreadPool* pool, int count);
}  // namespace PoolThreadsAhead
