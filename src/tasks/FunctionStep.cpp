/*
 * Runs the stored body when the task starts and leaves the ending to it. Each way of ending checks
 * isRunning() first, so the first one counts and later ones do nothing.
 */
#include "tasks/FunctionStep.h"

FunctionStep::FunctionStep(Body body) : Task(false), m_body(std::move(body))
{
    setAbortable(true);
}

FunctionStep::~FunctionStep() = default;

void FunctionStep::succeed()
{
    if (isRunning())
        emitSucceeded();
}

void FunctionStep::fail(const QString& reason)
{
    if (isRunning())
        emitFailed(reason);
}

void FunctionStep::failAfter(const Task* cause, const QString& reason)
{
    if (isRunning())
        emitFailedAfter(cause, reason);
}

void FunctionStep::stop()
{
    if (isRunning())
        emitAborted();
}

void FunctionStep::endAs(Task& task)
{
    if (task.wasSuccessful()) {
        succeed();
    } else if (task.isFinished()) {
        if (task.wasAborted())
            stop();
        else
            failAfter(&task, task.failReason());
    } else {
        connect(&task, &Task::succeeded, this, &FunctionStep::succeed);
        connect(&task, &Task::failed, this, [this, &task](const QString& reason) { failAfter(&task, reason); });
        connect(&task, &Task::aborted, this, &FunctionStep::stop);
        // Started only after the connections are made, so a task that ends inside start() still
        // ends this step.
        if (!task.isRunning())
            task.start();
    }
}

// On false the step is left running, and the caller must still end it.
bool FunctionStep::endStoppedOrThrown(PoolEnd end, const QString& error)
{
    switch (end) {
        case PoolEnd::Returned:
            return false;
        case PoolEnd::Stopped:
            stop();
            return true;
        case PoolEnd::Threw:
            fail(error);
            return true;
    }
    // The switch has no default: a value that matches no case counts as not ended.
    return false;
}

void FunctionStep::executeTask()
{
    m_body(*this);
}
