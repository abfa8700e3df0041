#include "tasks/BoundedEnd.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"

namespace BoundedEnd {
namespace {
int remainingMs(const QDeadlineTimer& deadline)
{
    return int(deadline.remainingTime());
}
}  // namespace

bool waitForWork(QThreadPool* pool, int workMs, int lastWritesMs)
{
    const QDeadlineTimer workEnd(workMs);
    const QDeadlineTimer writesEnd(qint64(workMs) + lastWritesMs);
    const bool workDone = pool->waitForDone(remainingMs(workEnd));
    // The changes first: a change may ask for a durable write.
    const bool changesDone = SerialPoolQueue::waitForAll(remainingMs(writesEnd));
    const bool writesDone = DurableWrites::waitForAll(remainingMs(writesEnd));
    if (!workDone) {
        qCWarning(taskLogC) << "Work on the pool was still running at the end:" << pool->activeThreadCount()
                            << "threads busy";
        for (const QString& work : PoolHandOff::stoppableRunning())
            qCWarning(taskLogC) << "Still running at the end:" << work;
    }
    if (!changesDone)
        for (const QString& queue : SerialPoolQueue::unfinished())
            qCWarning(taskLogC) << "Disk changes not made at the end:" << queue;
    if (!writesDone)
        for (const QString& path : DurableWrites::unfinished())
            qCWarning(taskLogC) << "Not written at the end:" << path;
    return workDone && changesDone && writesDone;
}

void endNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}
}  // namespace BoundedEnd
