#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <chrono>
#include <thread>

// Runs the event loop until no work runs on `pool`, `timeoutMs` at most; false when the time ran out. The pool
// keeps its threads: QThreadPool::waitForDone() ends and joins every one of them once the work is done, and the
// next round would make them again, neither of which is the work being timed.
inline bool runUntilPoolAtRest(QThreadPool& pool, qint64 timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (pool.activeThreadCount() > 0) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        // Long enough that the waiting thread takes no core from the work it waits for.
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return true;
}
