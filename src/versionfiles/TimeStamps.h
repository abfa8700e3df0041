#pragma once

#include <QDateTime>
#include <QString>

// The date-time text of version files and runtime metadata: ISO 8601 with a numeric offset.
QDateTime timeFromS3Time(const QString& text);
// Wall-clock time in the value's own offset, then "+hh:mm" or "-hh:mm"; seconds of the offset are dropped.
QString timeToS3Time(const QDateTime& time);
