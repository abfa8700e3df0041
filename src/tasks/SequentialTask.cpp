#include "tasks/SequentialTask.h"

#include <QDebug>

SequentialTask::SequentialTask(QString name) : ConcurrentTask(std::move(name), 1) {}

void SequentialTask::subTaskFailed(Task::Ptr task, const QString& msg)
{
    qWarning().noquote() << msg;
    ConcurrentTask::subTaskFailed(task, msg);
    // Ending here leaves the posted scheduling step nothing to do, so the rest of the queue never starts.
    emitFailedAfter(task.get(), msg);
}

void SequentialTask::updateState()
{
    const int total = totalSize();
    setProgress(m_done.size(), total);
    setStatus(tr("Executing task %1 out of %2").arg(m_doing.size() + m_done.size()).arg(total));
}
