#pragma once

#include <QCoreApplication>
#include <QThreadPool>

#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"

// Waits, at most 10 s each, until the pool's work has ended, what it handed back to the main thread has run, and
// every durable write asked for by then has landed: for a check of a file whose bytes wait for a step on the pool
// (a settings file whose secrets wait for the key to be read or made). False when some wait ran out.
inline bool writesSettled()
{
    const bool poolDone = Platform::workPool()->waitForDone(10000);
    QCoreApplication::sendPostedEvents();
    return DurableWrites::waitForAll(10000) && poolDone;
}
