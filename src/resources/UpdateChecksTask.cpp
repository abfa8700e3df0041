#include "UpdateChecksTask.h"

#include <QDebug>

UpdateChecksTask::UpdateChecksTask(QString name, int checks) : ConcurrentTask(std::move(name), checks) {}

void UpdateChecksTask::subTaskFailed(Task::Ptr task, const QString& msg)
{
    qWarning().noquote() << msg;
    ConcurrentTask::subTaskFailed(task, msg);
    m_queue.clear();
    // The others' results would be dropped with the run, so their requests stop here.
    const QList<Task::Ptr> running = m_doing.values();
    m_doing.clear();
    for (const Task::Ptr& other : running) {
        disconnect(other.get(), nullptr, this, nullptr);
        if (other->isRunning())
            other->abort();
    }
    if (isRunning())
        emitFailed(msg);
}
