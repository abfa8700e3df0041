#include "tasks/ConcurrentTask.h"

#include <QMetaObject>

ConcurrentTask::ConcurrentTask(QString name, int limit) : Task(true), m_limit(qMax(1, limit))
{
    setObjectName(name);
}

ConcurrentTask::~ConcurrentTask()
{
    // Running sub-tasks are let go, not aborted: their owner may still want their result.
    for (const auto& task : std::as_const(m_doing))
        disconnect(task.get(), nullptr, this, nullptr);
}

TaskStepProgressList ConcurrentTask::getStepProgress() const
{
    return m_taskProgress.values();
}

void ConcurrentTask::addTask(Task::Ptr task)
{
    m_queue.append(task);
}

bool ConcurrentTask::abort()
{
    if (!isRunning())
        return true;

    m_queue.clear();

    // Between two scheduling steps nothing runs: end through the normal path so the state says aborted
    // and finished() is emitted once.
    if (m_doing.isEmpty()) {
        emitAborted();
        return true;
    }

    bool allAborted = true;
    const QList<Task::Ptr> running = m_doing.values();
    for (const auto& task : running) {
        disconnect(task.get(), &Task::aborted, this, nullptr);
        // A sub-task whose queued start has not run yet never will (see startSubTask).
        if (task->isRunning())
            allAborted = task->abort() && allAborted;
    }

    // A sub-task that failed while stopping may already have ended this composite.
    if (!isRunning())
        return allAborted;
    if (allAborted)
        emitAborted();
    else
        emitFailed(tr("Failed to abort all running tasks."));
    return allAborted;
}

void ConcurrentTask::clear()
{
    m_done.clear();
    m_failed.clear();
    m_queue.clear();
    m_taskProgress.clear();
    m_progress = 0;
}

void ConcurrentTask::executeTask()
{
    for (int i = 0; i < m_limit; ++i)
        QMetaObject::invokeMethod(this, &ConcurrentTask::executeNextSubTask, Qt::QueuedConnection);
}

void ConcurrentTask::executeNextSubTask()
{
    if (!isRunning())
        return;
    if (m_doing.size() >= m_limit)
        return;
    if (!m_queue.isEmpty()) {
        startSubTask(m_queue.takeFirst());
        return;
    }
    if (!m_doing.isEmpty())
        return;

    if (m_failed.isEmpty()) {
        emitSucceeded();
        return;
    }
    setFailureAnswered(allFailuresAnswered());
    if (m_failed.size() == 1) {
        const QString reason = m_failed.begin().value()->failReason();
        emitFailed(reason.isEmpty() ? tr("Task failed") : reason);
        return;
    }
    QStringList reasons;
    for (const auto& task : std::as_const(m_failed)) {
        const QString reason = task->failReason();
        if (!reason.isEmpty())
            reasons.append(reason);
    }
    // Steps that failed alike (one host down for many files) say so once.
    reasons.removeDuplicates();
    if (reasons.isEmpty())
        emitFailed(tr("Multiple subtasks failed"));
    else
        emitFailed(tr("Multiple subtasks failed\n%1").arg(reasons.join("\n")));
}

bool ConcurrentTask::allFailuresAnswered() const
{
    if (m_failed.isEmpty())
        return false;
    for (const auto& task : std::as_const(m_failed))
        if (!task->failureAnswered())
            return false;
    return true;
}

void ConcurrentTask::startSubTask(Task::Ptr next)
{
    Task* raw = next.get();
    connect(raw, &Task::succeeded, this, [this, next] { subTaskSucceeded(next); });
    connect(raw, &Task::failed, this, [this, next](const QString& msg) { subTaskFailed(next, msg); });
    connect(raw, &Task::aborted, this, [this, next] { subTaskFailed(next, QStringLiteral("Aborted")); });
    connect(raw, &Task::status, this, [this, next](const QString& msg) { subTaskStatus(next, msg); });
    connect(raw, &Task::details, this, [this, next](const QString& msg) { subTaskDetails(next, msg); });
    // Records of nested composites pass through unchanged so the outermost listener sees every step.
    connect(raw, &Task::stepProgress, this, &Task::stepProgress);
    connect(raw, &Task::progress, this,
            [this, next](qint64 current, qint64 total) { subTaskProgress(next, current, total); });

    m_doing.insert(raw, next);
    m_taskProgress.insert(next->getUuid(), std::make_shared<TaskStepProgress>(next->getUuid()));
    updateState();

    // Scheduling steps already come from the event loop, so a further queued hop per step would only cost
    // time in bulk jobs; a step is never scheduled once the composite has ended, so no work begins after an
    // abort.
    next->start();
}

void ConcurrentTask::subTaskSucceeded(Task::Ptr task)
{
    subTaskFinished(task, TaskStepState::Succeeded);
}

void ConcurrentTask::subTaskFailed(Task::Ptr task, const QString& msg)
{
    Q_UNUSED(msg)  // read back from the sub-task when the composite ends
    subTaskFinished(task, TaskStepState::Failed);
}

void ConcurrentTask::subTaskFinished(Task::Ptr task, TaskStepState state)
{
    Task* raw = task.get();
    m_done.insert(raw, task);
    if (state == TaskStepState::Failed)
        m_failed.insert(raw, task);
    m_doing.remove(raw);

    const auto record = m_taskProgress.take(task->getUuid());
    TaskStepProgress last = record ? *record : TaskStepProgress(task->getUuid());
    last.state = state;

    disconnect(raw, nullptr, this, nullptr);

    emit stepProgress(last);
    updateState();
    QMetaObject::invokeMethod(this, &ConcurrentTask::executeNextSubTask, Qt::QueuedConnection);
}

void ConcurrentTask::subTaskStatus(Task::Ptr task, const QString& msg)
{
    const auto record = m_taskProgress.value(task->getUuid());
    if (!record)
        return;
    record->status = msg;
    record->state = TaskStepState::Running;
    emit stepProgress(*record);
    if (totalSize() == 1)
        setStatus(msg);
}

void ConcurrentTask::subTaskDetails(Task::Ptr task, const QString& msg)
{
    const auto record = m_taskProgress.value(task->getUuid());
    if (!record)
        return;
    record->details = msg;
    record->state = TaskStepState::Running;
    emit stepProgress(*record);
    if (totalSize() == 1)
        setDetails(msg);
}

void ConcurrentTask::subTaskProgress(Task::Ptr task, qint64 current, qint64 total)
{
    const auto record = m_taskProgress.value(task->getUuid());
    if (!record)
        return;
    record->previousCurrent = record->current;
    record->previousTotal = record->total;
    record->current = current;
    record->total = total;
    record->state = TaskStepState::Running;
    emit stepProgress(*record);
    // The composite's own figures count whole steps; they change when a step starts or ends, not here.
    if (totalSize() == 1)
        setProgress(current, total);
}

void ConcurrentTask::updateState()
{
    const int total = totalSize();
    if (total < 2) {
        QString text = tr("Please wait...");
        if (!m_queue.isEmpty())
            text = tr("Waiting for a task to start...");
        else if (m_doing.size() == 1)
            text = tr("Executing 1 task:");
        else if (m_done.size() == 1)
            text = tr("Task finished.");
        setStatus(text);
        return;
    }
    setProgress(m_done.size(), total);
    setStatus(tr("Executing %1 task(s) (%2 out of %3 are done)")
                  .arg(QString::number(m_doing.size()), QString::number(m_done.size()), QString::number(total)));
}
