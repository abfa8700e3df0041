#pragma once

#include <functional>

#include "tasks/TaskStepProgress.h"

class QObject;
class Task;

namespace ExportStepProgress {
// Reports a sub-task's progress, status and end as one step record through `report`, for as long as
// `context` lives.
void follow(Task* step, QObject* context, std::function<void(const TaskStepProgress&)> report);
}  // namespace ExportStepProgress
