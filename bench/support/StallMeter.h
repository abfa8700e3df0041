#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

#include "StallTrace.h"

// The longest gap between the ticks of a timer (5 ms unless told) while it runs: how long the event loop was held.
class StallMeter
{
public:
    explicit StallMeter(int intervalMs = 5, Qt::TimerType type = Qt::CoarseTimer)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(type);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_sinceTick.restart();
            m_longest = std::max(m_longest, gap);
            StallTrace::tellTickGap(gap);
        });
    }
    Q_DISABLE_COPY_MOVE(StallMeter)

    void start()
    {
        m_longest = 0;
        m_sinceTick.start();
        m_timer.start();
        StallTrace::setArmed(true);
    }
    // The longest gap so far, counting the one still open.
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }
    qint64 stop()
    {
        m_timer.stop();
        StallTrace::setArmed(false);
        return longestMs();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// A stall meter that runs while it lives.
class StallProbe final : public StallMeter
{
public:
    StallProbe() { start(); }
};
