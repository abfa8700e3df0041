/*
 * Feeds queued jobs to a limited number of pool threads, each of which takes jobs until none wait.
 * start() queues a job and may wake a worker; drain() runs it and posts the answer to its
 * receiver. Workers share ownership of the state, so they can finish after the lane is gone.
 */
#include "PoolLane.h"

#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/WorkPool.h"
#include "platform/ThreadHandOff.h"

struct PoolLane::State
{
    struct Waiting
    {
        QObject* receiver = nullptr;
        PoolHandOff::Job job;
    };

    // At least 1, or start() would never wake a worker.
    State(QThreadPool* pool, int mostThreads) : pool(pool), mostThreads(std::max(mostThreads, 1)) {}

    QThreadPool* const pool;
    const int mostThreads;
    std::mutex mutex;
    std::deque<Waiting> waiting;
    int running = 0;

    // On a pool thread: runs the waiting jobs until none is left.
    void drain()
    {
        while (true) {
            Waiting next;
            {
                const std::lock_guard lock(mutex);
                if (waiting.empty()) {
                    // Counted down under the lock that saw the queue empty; otherwise start()
                    // could rely on a worker that is already leaving, and its job would stay
                    // queued.
                    --running;
                    return;
                }
                next = std::move(waiting.front());
                waiting.pop_front();
            }
            std::function<void()> then = next.job();
            // What the job captured goes on this thread, before its answer is handed over.
            next.job = nullptr;
            QMetaObject::invokeMethod(next.receiver, ThreadHandOff::queued(std::move(then)), Qt::QueuedConnection);
        }
    }
};

PoolLane::PoolLane(QThreadPool* pool, int mostThreads) : m_state(std::make_shared<State>(pool, mostThreads)) {}

void PoolLane::start(QObject* receiver, PoolHandOff::Job job)
{
    bool wake = false;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back({receiver, std::move(job)});
        // With 2 running, a second waiting job wakes nobody, while a third wakes another worker if
        // the limit allows.
        wake =
            m_state->running < m_state->mostThreads && qsizetype(m_state->waiting.size()) > qsizetype(m_state->running);
        if (wake)
            ++m_state->running;
    }
    if (wake)
        PoolHandOff::startDetached(m_state->pool, [state = m_state] { state->drain(); });
}

PoolLane& smallJobLane()
{
    // Never deleted, so it outlasts the destruction of statics.
    static PoolLane* const lane = new PoolLane(Platform::workPool(), QThread::idealThreadCount());
    return *lane;
}
