#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <memory>

// Where one step of a composite task stands, as its listeners see it.
enum class TaskStepState { Waiting, Running, Failed, Succeeded };
Q_DECLARE_METATYPE(TaskStepState)

// Progress record of one sub-task, keyed by the sub-task's uid; copied through queued signals.
struct TaskStepProgress
{
    TaskStepProgress() = default;
    explicit TaskStepProgress(const QUuid& stepUid) : uid(stepUid) {}

    QUuid uid = QUuid::createUuid();
    qint64 current = 0;
    qint64 total = -1;
    qint64 previousCurrent = 0;
    qint64 previousTotal = -1;
    QString status;
    QString details;
    TaskStepState state = TaskStepState::Waiting;
};
Q_DECLARE_METATYPE(TaskStepProgress)

using TaskStepProgressList = QList<std::shared_ptr<TaskStepProgress>>;
