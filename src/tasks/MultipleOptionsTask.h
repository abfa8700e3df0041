#pragma once

#include "tasks/ConcurrentTask.h"

// Tries its sub-tasks, which are alternatives, one at a time until one succeeds.
class MultipleOptionsTask : public ConcurrentTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultipleOptionsTask)
public:
    explicit MultipleOptionsTask(const QString& name);

private Q_SLOTS:
    void executeNextSubTask() override;
    void updateState() override;
};
