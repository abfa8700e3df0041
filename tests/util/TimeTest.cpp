/*
 * Fixes the exact output, padding included, of the two duration formatters in Time.
 * prettifyDuration takes whole seconds, while humanReadableDuration takes a double and so also has
 * to cope with fractions, NaN and values too large for an integer.
 */
#include <QTest>

#include <cmath>
#include <limits>

#include "TestRegistry.h"
#include "util/Time.h"

class TimeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prettify_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("noDays");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << false << "0min 0s";
        QTest::newRow("seconds") << qint64(59) << false << "0min 59s";
        // 3725 is 1 h, 2 min and 5 s; once there are hours, the seconds are dropped.
        QTest::newRow("hours") << qint64(3725) << false << "1h 2min";
        QTest::newRow("days") << qint64(90061) << false << "1d 1h 1min";
        QTest::newRow("days folded") << qint64(90061) << true << "25h 1min";
        // The sign shows up in both parts, as C++ division gives it: -65 / 60 = -1 and -65 % 60 =
        // -5.
        QTest::newRow("negative") << qint64(-65) << false << "-1min -5s";
    }
    void prettify()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, noDays);
        QFETCH(QString, text);
        QCOMPARE(Time::prettifyDuration(seconds, noDays), text);
    }

    void humanReadable_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << 0 << "0ms";
        // Milliseconds appear despite precision 0, since nothing larger is left to show.
        QTest::newRow("quarter") << 0.25 << 0 << "250ms";
        QTest::newRow("five") << 5.0 << 0 << " 5 s";
        QTest::newRow("fraction dropped") << 5.5 << 0 << " 5 s";
        QTest::newRow("fraction kept") << 5.5 << 1 << " 5 s  500ms";
        QTest::newRow("minute") << 65.0 << 0 << " 1 m   5 s";
        QTest::newRow("whole minutes") << 120.0 << 0 << " 2 m   0 s";
        // Zero minutes are skipped but zero seconds are printed.
        QTest::newRow("hour") << 3600.0 << 0 << " 1 h   0 s";
        QTest::newRow("hour minutes seconds") << 3725.0 << 0 << " 1 h   2 m   5 s";
        QTest::newRow("two digit fields") << 45296.0 << 0 << "12 h  34 m  56 s";
        QTest::newRow("day") << 86400.0 << 0 << "1days  0 s";
        QTest::newRow("day and more") << 90061.0 << 0 << "1days  1 h   1 m   1 s";
        // Unlike prettifyDuration, one minus stands in front of the whole text.
        QTest::newRow("negative") << -65.0 << 0 << "- 1 m   5 s";
        QTest::newRow("not a number") << std::nan("") << 0 << "unknown";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0 << "unknown";
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << 0 << "unknown";
        // 8e23 / 86400 is about 9.26e18 days, above the 64-bit maximum of about 9.22e18;
        // converting such a double to an integer is undefined in C++.
        QTest::newRow("days beyond 64 bits") << 8e23 << 0 << "unknown";
        QTest::newRow("negative days beyond 64 bits") << -8e23 << 0 << "unknown";
        // This product is exact in a double, so no stray seconds remain.
        QTest::newRow("days just inside 64 bits") << 86400.0 * 1e18 << 0 << "1000000000000000000days  0 s";
    }
    void humanReadable()
    {
        QFETCH(double, seconds);
        QFETCH(int, precision);
        QFETCH(QString, text);
        QCOMPARE(Time::humanReadableDuration(seconds, precision), text);
    }
};

QUILL_TEST(TimeTest)
#include "TimeTest.moc"
