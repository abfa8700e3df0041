#pragma once

#include "launch/LaunchStep.h"
#include "tasks/ChildSlot.h"

// Runs an ordinary task as a launch step. The launch pauses so its progress can be shown; the task starts
// with the go.
class TaskStepWrapper final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskStepWrapper)
public:
    TaskStepWrapper(LaunchTask* parent, Task::Ptr task);
    ~TaskStepWrapper() override = default;

    bool canAbort() const override;
    // Null once the task has finished.
    Task* wrappedTask() const { return m_task.get(); }

public Q_SLOTS:
    bool abort() override;
    void proceed() override;

protected:
    void executeTask() override;

private Q_SLOTS:
    void updateFinished();

private:
    // Until it has finished.
    Task::ChildSlot m_task{this};
    bool m_taskAborted = false;
};
