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
    // Work handed back to this thread may start more on the pool: its events run before each look, and the pool
    // counts as at rest only when two looks in a row find it idle.
    int idleLooks = 0;
    while (idleLooks < 2) {
        QCoreApplication::processEvents();
        idleLooks = pool.activeThreadCount() > 0 ? 0 : idleLooks + 1;
        if (idleLooks == 2)
            break;
        if (waited.elapsed() > timeoutMs)
            return false;
        // A busy pool is looked at again after long enough that the waiting thread takes no core from the work it
        // waits for; an idle one at once, after this thread's events, so that the clock ends with the work.
        if (idleLooks == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return true;
}
