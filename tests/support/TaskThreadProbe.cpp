/*
 * Counts signals on whichever thread emits them, hence the atomic counters, while a timer that
 * runs from the task's start to its finish reads the task on the probe's own thread.
 */
#include "TaskThreadProbe.h"

#include <QThread>

#include "tasks/Task.h"

TaskThreadProbe::TaskThreadProbe(Task* task)
{
    QThread* owner = task->thread();
    const auto count = [this, owner] {
        ++m_changes;
        if (QThread::currentThread() != owner)
            ++m_foreignChanges;
    };
    // Direct: the count must run on the thread that sent the signal.
    connect(task, &Task::status, this, count, Qt::DirectConnection);
    connect(task, &Task::details, this, count, Qt::DirectConnection);
    connect(task, &Task::progress, this, count, Qt::DirectConnection);

    connect(&m_poll, &QTimer::timeout, this, [this, task] {
        ++m_polls;
        m_lastStatus = task->getStatusText() + task->getDetailsText();
        m_lastProgress = task->getProgressValue() + task->getProgressTotal();
    });
    connect(task, &Task::started, &m_poll, qOverload<>(&QTimer::start));
    connect(task, &Task::finished, &m_poll, &QTimer::stop);
    // Zero fires on each turn of the event loop, so a task that blocks this loop gets no polls.
    m_poll.setInterval(0);
}
