#pragma once

#include <QCoreApplication>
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

    void succeed() { emitSucceeded(); }
    void fail(const QString& reason) { emitFailed(reason); }
    // Fails as a job does whose player, asked whether to try again, said no.
    void failAnswered(const QString& reason)
    {
        setFailureAnswered(true);
        emitFailed(reason);
    }
    void abortSelf() { emitAborted(); }
    // "ok", "abort", or "fail:" or "answered:" followed by the reason.
    void endWith(const QString& outcome)
    {
        if (outcome == "ok")
            succeed();
        else if (outcome == "abort")
            abortSelf();
        else if (outcome.startsWith("answered:"))
            failAnswered(outcome.mid(int(qstrlen("answered:"))));
        else
            fail(outcome.mid(int(qstrlen("fail:"))));
    }
    // Ends the task with `outcome` as soon as it starts.
    static shared_qobject_ptr<ControlledTask> endingWith(const QString& outcome)
    {
        auto task = makeShared<ControlledTask>();
        task->onExecute = [outcome](ControlledTask* self) { self->endWith(outcome); };
        return task;
    }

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

// Reads any task's state; the state is protected in Task.
struct TaskStateReader : Task
{
    static State of(const Task* task) { return task->*(&TaskStateReader::m_state); }
};
inline Task::State stateOf(const Task* task)
{
    return TaskStateReader::of(task);
}

// Runs queued calls, and the calls they queue in turn, a bounded number of rounds deep.
inline void settleQueuedCalls()
{
    for (int round = 0; round < 20; ++round)
        QCoreApplication::sendPostedEvents();
}
