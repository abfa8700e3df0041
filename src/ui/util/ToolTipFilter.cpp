/*
 * Stops tool tip events at the filter; others pass through.
 */
#include "ToolTipFilter.h"

#include <QEvent>

bool ToolTipFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return true;
    return QObject::eventFilter(watched, event);
}
