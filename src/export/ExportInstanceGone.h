#pragma once

#include <QString>

#include "tasks/Task.h"

class QObject;

// What a pack export does when the instance it writes is deleted while it runs: it ends failed, with nothing
// written.
namespace ExportInstanceGone {
// The reason the export fails with.
QString reason();
// Aborts the running step without `listener` hearing from it again.
void stopUnheard(Task::Ptr& step, QObject* listener);
}  // namespace ExportInstanceGone
