#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <memory>

#include "tasks/Task.h"

// Runs its sub-tasks with at most `limit` of them at once, then succeeds, or fails when any of them failed.
// Sub-task progress reaches listeners as one TaskStepProgress record per step.
class ConcurrentTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConcurrentTask)
public:
    using Ptr = shared_qobject_ptr<ConcurrentTask>;

    explicit ConcurrentTask(QString name = "", int limit = 6);
    ~ConcurrentTask() override;

    bool isMultiStep() const override { return totalSize() > 1; }
    bool canAbort() const override { return true; }
    TaskStepProgressList getStepProgress() const override;

    // Sub-tasks are normally added before start(); one added later is picked up by a later scheduling step.
    void addTask(Task::Ptr task);

public Q_SLOTS:
    bool abort() override;
    // Readies a composite that is not running for a new batch; the progress total is left as it is.
    void clear();

protected Q_SLOTS:
    void executeTask() override;

    virtual void executeNextSubTask();

    void subTaskSucceeded(Task::Ptr task);
    virtual void subTaskFailed(Task::Ptr task, const QString& msg);
    void subTaskFinished(Task::Ptr task, TaskStepState state);
    void subTaskStatus(Task::Ptr task, const QString& msg);
    void subTaskDetails(Task::Ptr task, const QString& msg);
    void subTaskProgress(Task::Ptr task, qint64 current, qint64 total);

protected:
    void startSubTask(Task::Ptr next);
    virtual void updateState();

    int totalSize() const { return m_doing.size() + m_done.size() + m_queue.size(); }
    // Whether some step failed and the player had answered every failure of them.
    bool allFailuresAnswered() const;

    QList<Task::Ptr> m_queue;
    QHash<Task*, Task::Ptr> m_doing;
    QHash<Task*, Task::Ptr> m_done;
    QHash<Task*, Task::Ptr> m_failed;
    QHash<QUuid, std::shared_ptr<TaskStepProgress>> m_taskProgress;
    int m_limit;
};
