#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include "resources/ResourceFolderModel.h"

// Loads the folder and turns the event loop until every resource in it is parsed, at most 10 s for each. A load
// that runs already is followed by this one.
inline bool resourcesParsed(ResourceFolderModel& model)
{
    QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
    model.update();
    if (!finished.wait(10000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (model.hasPendingParseTasks() && !deadline.hasExpired())
        QTest::qWait(10);
    QCoreApplication::processEvents();
    return !model.hasPendingParseTasks();
}
