#pragma once

#include "tasks/ConcurrentTask.h"

// Runs the update checks of the platforms at the same time: each asks its own service, so neither has to wait
// for the other. It ends as a run of them one after the other would: the first check that fails or is aborted
// stops the others and fails the run with its reason.
class UpdateChecksTask final : public ConcurrentTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecksTask)
public:
    // `checks`: how many checks are added, all of which run at once.
    UpdateChecksTask(QString name, int checks);

protected Q_SLOTS:
    void subTaskFailed(Task::Ptr task, const QString& msg) override;
};
