#pragma once

#include <QCoreApplication>

#include "tasks/SerialPoolQueue.h"

// Waits, at most `timeoutMs` per round, until every queued disk change has been made and its end has run on this
// thread, with the changes those ends asked for in turn. An end is handed back before its change counts as made, so
// a change that a delivered end asked for and that ended at once would otherwise look settled with its own end still
// undelivered. False when a wait ran out.
inline bool diskQueuesSettled(int timeoutMs = 10000)
{
    for (;;) {
        const quint64 asked = SerialPoolQueue::changesAsked();
        if (!SerialPoolQueue::waitForAll(timeoutMs))
            return false;
        // Folder watches come as socket events: let them in as well as the handed-back ends.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (SerialPoolQueue::changesAsked() == asked)
            return true;
    }
}
