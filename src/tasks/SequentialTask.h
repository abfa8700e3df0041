#pragma once

#include "tasks/ConcurrentTask.h"

// Runs its sub-tasks one after another and fails at the first one that fails or is aborted.
class SequentialTask : public ConcurrentTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SequentialTask)
public:
    explicit SequentialTask(QString name = "");

protected Q_SLOTS:
    void subTaskFailed(Task::Ptr task, const QString& msg) override;

protected:
    void updateState() override;
};
