#include "TaskStepWrapper.h"

TaskStepWrapper::TaskStepWrapper(LaunchTask* parent, Task::Ptr task) : LaunchStep(parent), m_task(std::move(task)) {}

void TaskStepWrapper::executeTask()
{
    connect(m_task.get(), &Task::aborted, this, [this] { m_taskAborted = true; });
    connect(m_task.get(), &Task::finished, this, &TaskStepWrapper::updateFinished);
    propagateFromOther(m_task.get());
    emit progressReportingRequest();
}

void TaskStepWrapper::proceed()
{
    if (m_task)
        m_task->start();
}

void TaskStepWrapper::updateFinished()
{
    // The wrapped task goes as soon as it is done; it may hold much (downloads, file lists).
    if (m_task->wasSuccessful()) {
        m_task.reset();
        emitSucceeded();
        return;
    }
    // A player who stopped the update asked for it; that is no failure to report.
    if (m_taskAborted) {
        m_task.reset();
        emitAborted();
        return;
    }
    const QString reason = tr("Instance update failed because: %1\n\n").arg(m_task->failReason());
    m_task.reset();
    emit logLine(reason, MessageLevel::Fatal);
    emitFailed(reason);
}

bool TaskStepWrapper::canAbort() const
{
    return m_task ? m_task->canAbort() : true;
}

bool TaskStepWrapper::abort()
{
    if (m_task && m_task->canAbort())
        return m_task->abort();
    return Task::abort();
}
