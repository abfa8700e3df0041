/*
 * Runs alternatives through ConcurrentTask and decides before each next one whether to go on: the
 * first success ends the whole task, and it fails only when nothing is queued or running.
 */
#include "tasks/MultipleOptionsTask.h"

#include <QDebug>

MultipleOptionsTask::MultipleOptionsTask(const QString& name) : ConcurrentTask(name, 1) {}

void MultipleOptionsTask::executeNextSubTask()
{
    // A step posted before an abort or an earlier end finds nothing left to decide.
    if (!isRunning())
        return;
    // Failed sub-tasks count as done too: 3 done with 2 failed means one succeeded.
    if (m_done.size() != m_failed.size()) {
        emitSucceeded();
        return;
    }
    if (!m_queue.isEmpty() || !m_doing.isEmpty()) {
        ConcurrentTask::executeNextSubTask();
        return;
    }
    setFailureAnswered(allFailuresAnswered());
    emitFailed(tr("All attempts have failed!"));
    qWarning() << "All attempts have failed!";
}

void MultipleOptionsTask::updateState()
{
    const int total = totalSize();
    setProgress(m_done.size(), total);
    setStatus(tr("Attempting task %1 out of %2").arg(m_doing.size() + m_done.size()).arg(total));
}
