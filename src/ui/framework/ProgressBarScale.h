#pragma once

#include <QtGlobal>
#include <limits>
#include <utility>

// A 64-bit progress pair as (value, maximum) for a progress bar's int range: scaled down, never wrapped,
// so transfers beyond 2 GiB still show the right fraction.
inline std::pair<int, int> progressBarValues(qint64 current, qint64 total)
{
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    const qint64 largest = qMax(current, total);
    if (largest <= intMax)
        return {int(current), int(total)};
    const double scale = double(intMax) / double(largest);
    return {int(double(current) * scale), int(double(total) * scale)};
}
