#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <functional>
#include <memory>

// Occupies every thread of the work pool until released, so work queued meanwhile has provably not
// started yet (abort-before-start cases). Every wait is bounded: check isBlocking() before relying on it.
class ThreadPoolBlocker
{
public:
    ThreadPoolBlocker();
    ~ThreadPoolBlocker();
    void release();
    bool isBlocking() const { return m_blocking; }
    // Runs `call` here while the pool stays taken. A call that waits for the pool gets it after `limitMs`, so
    // that it ends; true when it ended without that.
    bool endsWithoutThePool(const std::function<void()>& call, int limitMs);

private:
    // Shared with the blocking runs: they may still be waking up after this object is gone.
    struct Gates
    {
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    int m_blockers;
    bool m_blocking = false;
    bool m_released = false;
};
