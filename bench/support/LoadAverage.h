#pragma once

#include <QFile>
#include <QString>

// The machine's load while a benchmark measured: the three load averages, as uptime prints them.
inline QString loadAverage()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}
