#pragma once

#include <QSemaphore>
#include <QThreadPool>

// Occupies every thread of the global pool until released, so work queued meanwhile has provably not
// started yet (abort-before-start cases).
class ThreadPoolBlocker
{
public:
    ThreadPoolBlocker();
    ~ThreadPoolBlocker();
    void release();

private:
    int m_previousMax;
    int m_blockers;
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
};
