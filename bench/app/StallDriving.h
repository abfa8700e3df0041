#pragma once

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/WorkPool.h"
#include "support/PoolAtRest.h"
#include "support/StallMeter.h"
#include "support/TurnUntil.h"
#include "tasks/Task.h"

// How the stall benchmark drives the launcher from the main thread: steps run from the event loop as clicks
// are, bounded waits that keep the loop turning, and the window a flow's stall is measured in.
// The benchmark's own notes (a flow that did not complete); the launcher's log is off unless QT_LOGGING_RULES
// says otherwise.
Q_DECLARE_LOGGING_CATEGORY(stallBench)

namespace StallBench {
// The bound of any one wait of a flow.
inline constexpr int g_waitMs = 60000;

// Returns to the event loop until `done` holds or the time is up; false on the time.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = g_waitMs)
{
    return turnUntil(done, timeoutMs, 5);
}

// Lets the event loop turn for `ms`. QTest::qWait sleeps up to 10 ms between its passes over the events, which a
// stall meter running meanwhile counts as stalls of the launcher.
inline void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `action` from the event loop, as a click does, and lets the loop turn a little after it.
inline void step(const std::function<void()>& action)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        QTimer::singleShot(3, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

inline bool runTask(Task& task)
{
    bool ended = false;
    QObject::connect(&task, &Task::finished, &task, [&ended] { ended = true; });
    step([&task] { task.start(); });
    if (!waitFor([&ended] { return ended; })) {
        qCWarning(stallBench) << "timed out";
        return false;
    }
    if (!task.wasSuccessful())
        qCWarning(stallBench).noquote() << task.failReason();
    return task.wasSuccessful();
}

// The longest stall from its making until the flow's work has landed, pool work the flow queued included:
// its results come back through the event loop. None when that work did not land in time: the flow did not end.
class StallWindow
{
public:
    StallWindow() : m_meter(1, Qt::PreciseTimer) { m_meter.start(); }
    std::optional<qint64> close()
    {
        // At rest on two looks in a row: one look may fall between a result handed back and the work it starts.
        const bool landed = runUntilPoolAtRest(*Platform::workPool(), 20000);
        turnFor(20);
        const qint64 longest = m_meter.stop();
        if (!landed) {
            qCWarning(stallBench) << "the flow's pool work did not end in time";
            return std::nullopt;
        }
        return longest;
    }

private:
    StallMeter m_meter;
};

inline QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace StallBench
