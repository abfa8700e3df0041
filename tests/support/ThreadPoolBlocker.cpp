#include "ThreadPoolBlocker.h"

ThreadPoolBlocker::ThreadPoolBlocker()
    : m_previousMax(QThreadPool::globalInstance()->maxThreadCount()), m_blockers(m_previousMax)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < m_blockers; ++i) {
        pool->start([this] {
            m_started.release();
            m_gate.acquire();
        });
    }
    m_started.acquire(m_blockers);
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
    m_gate.release(m_blockers);
}
