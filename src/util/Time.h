#pragma once

#include <QString>

// Durations as short texts for the user.
namespace Time {

// Days, hours and minutes (or minutes and seconds); `noDays` folds days into hours.
QString prettifyDuration(qint64 seconds, bool noDays = false);
// Days down to milliseconds, numbers right-aligned in two columns, e.g. " 1 h   2 m   5 s".
QString humanReadableDuration(double seconds, int precision = 0);

}  // namespace Time
