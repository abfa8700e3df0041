#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include "resources/ResourceFolderModel.h"

// Turns the event loop until the renames the folder model was asked for have landed in its rows, at most 10 s.
inline bool togglesLanded(const ResourceFolderModel& model)
{
    const QDeadlineTimer deadline(10000);
    while (model.hasPendingToggles() && !deadline.hasExpired())
        QTest::qWait(5);
    return !model.hasPendingToggles();
}
