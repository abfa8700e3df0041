#include "Time.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cmath>

namespace Time {

QString prettifyDuration(qint64 seconds, bool noDays)
{
    const qint64 days = noDays ? 0 : seconds / 86400;
    const qint64 hours = seconds / 3600 - days * 24;
    const qint64 minutes = seconds / 60 - (seconds / 3600) * 60;
    const qint64 rest = seconds % 60;
    if (days || hours) {
        if (days)
            return QCoreApplication::translate("QObject", "%1d %2h %3min").arg(days).arg(hours).arg(minutes);
        return QCoreApplication::translate("QObject", "%1h %2min").arg(hours).arg(minutes);
    }
    return QCoreApplication::translate("QObject", "%1min %2s").arg(minutes).arg(rest);
}

QString humanReadableDuration(double seconds, int precision)
{
    // Beyond this many days the whole days no longer fit the 64-bit count; such estimates mean nothing anyway.
    constexpr double dayLimit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || std::abs(seconds) / 86400.0 >= dayLimit)
        return QCoreApplication::translate("QObject", "unknown");
    QString result;
    QTextStream os(&result);
    os.setFieldWidth(0);
    double d = seconds;
    if (d < 0) {
        os << '-';
        d = -d;
    }
    const auto days = static_cast<qint64>(d / 86400.0);
    d -= static_cast<double>(days) * 86400.0;
    const auto hours = static_cast<qint64>(d / 3600.0);
    if (days) {
        os << days << QCoreApplication::translate("QObject", "days");
        if (hours)
            os << ' ';
    }
    if (hours) {
        os.setFieldWidth(2);
        os << hours << QCoreApplication::translate("QObject", "h");
    }
    d -= static_cast<double>(hours) * 3600.0;
    const auto minutes = static_cast<qint64>(d / 60.0);
    if (minutes) {
        if (days || hours)
            os << ' ';
        os.setFieldWidth(2);
        os << minutes << QCoreApplication::translate("QObject", "m");
    }
    d -= static_cast<double>(minutes) * 60.0;
    const auto wholeSeconds = static_cast<qint64>(d);
    const auto millis = static_cast<qint64>((d - static_cast<double>(wholeSeconds)) * 1000.0);
    bool writeMillis = true;
    if (days || hours || minutes || wholeSeconds) {
        if (days || hours || minutes)
            os << ' ';
        os.setFieldWidth(2);
        os << wholeSeconds << QCoreApplication::translate("QObject", "s");
        writeMillis = precision > 0 && millis != 0;
        if (writeMillis)
            os << ' ';
    }
    if (writeMillis) {
        os.setFieldWidth(0);
        os.setRealNumberPrecision(precision);
        os << millis << QCoreApplication::translate("QObject", "ms");
    }
    os.flush();
    return result;
}

}  // namespace Time
