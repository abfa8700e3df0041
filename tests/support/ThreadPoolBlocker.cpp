/*
 * Takes each pool thread with a run that signals `started` and then waits on `open`, so a full
 * count of signals proves that no thread is free.
 */
#include "ThreadPoolBlocker.h"

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

#include <atomic>
#include <thread>

namespace {
constexpr int kPoolWaitMs = 20000;
}

ThreadPoolBlocker::ThreadPoolBlocker() : m_blockers(Platform::workPool()->maxThreadCount())
{
    QThreadPool* pool = Platform::workPool();
    // Work left over from an earlier test would hold a thread and keep the blockers from all starting.
    pool->waitForDone(kPoolWaitMs);
    for (int i = 0; i < m_blockers; ++i) {
        PoolHandOff::startDetached(pool, [gates = m_gates] {
            gates->started.release();
            gates->open.acquire();
        });
    }
    m_blocking = m_gates->started.tryAcquire(m_blockers, kPoolWaitMs);
}

ThreadPoolBlocker::~ThreadPoolBlocker()
{
    release();
}

void ThreadPoolBlocker::release()
{
    // The destructor calls this again, and a second round would leave permits in `open` that no
    // run takes.
    if (m_released)
        return;
    m_released = true;
    m_gates->open.release(m_blockers);
}

bool ThreadPoolBlocker::endsWithoutThePool(const std::function<void()>& call, int limitMs)
{
    QSemaphore ended;
    std::atomic<bool> freed = false;
    std::thread watchdog([&] {
        if (!ended.tryAcquire(1, limitMs)) {
            freed = true;
            release();
        }
    });
    call();
    ended.release();
    // Joined before `freed` is read, so a release() on the watchdog thread is over before this
    // returns.
    watchdog.join();
    return !freed;
}
