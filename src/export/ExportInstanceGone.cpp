/*
 * Supplies the translated failure text for an export whose instance disappears while it runs.
 */
#include "ExportInstanceGone.h"

#include <QCoreApplication>

namespace ExportInstanceGone {

QString reason()
{
    return QCoreApplication::translate("ExportInstanceGone", "The instance was deleted during the export.");
}

}  // namespace ExportInstanceGone
