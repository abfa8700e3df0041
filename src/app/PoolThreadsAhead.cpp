#include "PoolThreadsAhead.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <memory>

#include "platform/WorkPool.h"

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

void makeAllForWindows()
{
    // The work pool keeps its threads once made.
    make(Platform::workPool(), Platform::workPool()->maxThreadCount());
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    make(QThreadPool::globalInstance(), QThreadPool::globalInstance()->maxThreadCount());
}
}  // namespace PoolThreadsAhead
