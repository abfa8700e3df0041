#pragma once

#include <QLoggingCategory>

// The default category, for qCDebug: per-entry debug lines are then formatted only when debug output is
// enabled, which matters when an archive holds thousands of entries.
inline const QLoggingCategory& archiveDefaultLog()
{
    return *QLoggingCategory::defaultCategory();
}
