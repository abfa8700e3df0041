/*
 * Turns the signals of a running task into updates of one shared record and hands the whole record
 * to a callback after each change.
 */
#include "ExportStepProgress.h"

#include <memory>

#include "tasks/Task.h"

namespace ExportStepProgress {
void follow(Task* step, QObject* context, std::function<void(const TaskStepProgress&)> report)
{
    // The four handlers share this record and keep it alive, so a status text set earlier is still
    // there when progress arrives.
    auto record = std::make_shared<TaskStepProgress>();
    QObject::connect(step, &Task::progress, context, [record, report](qint64 current, qint64 total) {
        record->previousCurrent = record->current;
        record->previousTotal = record->total;
        record->current = current;
        record->total = total;
        record->state = TaskStepState::Running;
        report(*record);
    });
    QObject::connect(step, &Task::status, context, [record, report](const QString& text) {
        record->status = text;
        report(*record);
    });
    QObject::connect(step, &Task::failed, context, [record, report] {
        record->state = TaskStepState::Failed;
        report(*record);
    });
    QObject::connect(step, &Task::finished, context, [record, report] {
        // A finish that follows a failure must not overwrite it with success.
        if (record->state == TaskStepState::Failed)
            return;
        record->state = TaskStepState::Succeeded;
        report(*record);
    });
}
}  // namespace ExportStepProgress
