#pragma once

#include <functional>

#include "tasks/Task.h"

// A task the test ends by hand; counts how often its work was started.
class ControlledTask : public Task
{
    Q_OBJECT
public:
    explicit ControlledTask(bool logStateChanges = true) : Task(logStateChanges) {}

    int executions = 0;
    // Runs inside executeTask(), after the execution was counted.
    std::function<void(ControlledTask*)> onExecute;

    State currentState() const { return m_state; }
    void succeed() { emitSucceeded(); }
    void fail(const QString& reason) { emitFailed(reason); }
    void abortSelf() { emitAborted(); }
    using Task::emitFailed;
    using Task::emitSucceeded;

protected:
    void executeTask() override
    {
        ++executions;
        if (onExecute)
            onExecute(this);
    }
};

// A task that refuses to be aborted although it claims it can be.
class StubbornTask : public ControlledTask
{
    Q_OBJECT
public:
    bool canAbort() const override { return true; }
    bool abort() override { return false; }
};
