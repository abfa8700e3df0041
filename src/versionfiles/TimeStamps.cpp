/*
 * Converts between QDateTime and date-time text.
 */
#include "TimeStamps.h"

QDateTime timeFromS3Time(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

QString timeToS3Time(const QDateTime& time)
{
    const int offsetSeconds = time.offsetFromUtc();
    const int absolute = qAbs(offsetSeconds);
    // The sign is split off first, so an offset of -12600 seconds becomes "-03:30".
    const QChar sign = offsetSeconds < 0 ? '-' : '+';
    return time.toString("yyyy-MM-ddTHH:mm:ss") + sign +
           QString("%1:%2").arg(absolute / 3600, 2, 10, QChar('0')).arg((absolute % 3600) / 60, 2, 10, QChar('0'));
}
