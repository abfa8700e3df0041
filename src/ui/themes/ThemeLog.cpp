/*
 * Each stream is tagged here, so callers append just their message.
 */
#include "ThemeLog.h"

QDebug themeWarningLog()
{
    QDebug stream = qWarning();
    stream << "[Theme]";
    return stream;
}

QDebug themeDebugLog()
{
    QDebug stream = qDebug();
    stream << "[Theme]";
    return stream;
}
