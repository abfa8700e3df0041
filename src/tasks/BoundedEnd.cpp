#include "tasks/BoundedEnd.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#include "tasks/DurableWrites.h"

namespace BoundedEnd {
bool waitForWork(QThreadPool* pool, int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    if (!pool->waitForDone(int(deadline.remainingTime())))
        return false;
    return DurableWrites::waitForAll(int(deadline.remainingTime()));
}

void endNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}
}  // namespace BoundedEnd
