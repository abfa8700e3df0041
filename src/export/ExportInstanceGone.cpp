#include "ExportInstanceGone.h"

#include <QCoreApplication>

namespace ExportInstanceGone {

QString reason()
{
    return QCoreApplication::translate("ExportInstanceGone", "The instance was deleted during the export.");
}

void stopUnheard(Task::Ptr& step, QObject* listener)
{
    if (!step)
        return;
    step->disconnect(listener);
    step->abort();
    step.reset();
}

}  // namespace ExportInstanceGone
