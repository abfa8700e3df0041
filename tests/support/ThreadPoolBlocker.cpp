#include "ThreadPoolBlocker.h"

namespace {
constexpr int kPoolWaitMs = 20000;
}

ThreadPoolBlocker::ThreadPoolBlocker() : m_blockers(QThreadPool::globalInstance()->maxThreadCount())
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Work left over from an earlier test would hold a thread and keep the blockers from all starting.
    pool->waitForDone(kPoolWaitMs);
    for (int i = 0; i < m_blockers; ++i) {
        pool->start([gates = m_gates] {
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
    if (m_released)
        return;
    m_released = true;
    m_gates->open.release(m_blockers);
}
