#pragma once

#include <QList>

#include <algorithm>

// The middle of the measured values (the upper one of an even count).
inline double medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}
