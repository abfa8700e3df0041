#include "PoolThreadsAhead.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace PoolThreadsAhead {
void make(QThreadPool* pool, int count)
{
    // Each run holds its thread until all are started, so that none is handed on to the next run.
    auto gate = std::make_shared<QSemaphore>();
    const int made = std::min(count, pool->maxThreadCount());
    for (int i = 0; i < made; ++i)
        pool->start([gate] { gate->acquire(); });
    gate->release(made);
}
}  // namespace PoolThreadsAhead
