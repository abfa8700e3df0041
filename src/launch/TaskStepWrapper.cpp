#include "TaskStepWrapper.h"

TaskStepWrapper::TaskStepWrapper(LaunchTask* parent, Task::Ptr task) : LaunchStep(parent)
{
    m_task.set(std::move(task), Task::ChildSlot::Forward::Nothing);
}

void TaskStepWrapper::executeTask()
{
    Task* task = m_task.get();
    connect(task, &Task::aborted, this, [this] { m_taskAborted = true; });
    connect(task, &Task::finished, this, &TaskStepWrapper::updateFinished);
    propagateFromOther(task);
    emit progressReportingRequest();
}

void TaskStepWrapper::proceed()
{
    if (Task* task = m_task.get())
        task->start();
}

void TaskStepWrapper::updateFinished()
{
    // The wrapped task goes as soon as it is done; it may hold much (downloads, file lists).
    const Task::Ptr task = m_task.take();
    if (task->wasSuccessful()) {
        emitSucceeded();
        return;
    }
    // A player who stopped the update asked for it; that is no failure to report.
    if (m_taskAborted) {
        emitAborted();
        return;
    }
    const QString reason = tr("Instance update failed because: %1\n\n").arg(task->failReason());
    emit logLine(reason, MessageLevel::Fatal);
    emitFailedAfter(task.get(), reason);
}

bool TaskStepWrapper::canAbort() const
{
    const Task* task = m_task.get();
    return task ? task->canAbort() : true;
}

bool TaskStepWrapper::abort()
{
    // The wrapped task's end ends the step.
    if (const Task* task = m_task.get(); task && task->canAbort())
        return *m_task.abortAndAwaitEnd();
    return Task::abort();
}
