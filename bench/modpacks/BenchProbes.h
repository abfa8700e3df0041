#pragma once

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#include "support/Median.h"
#include "support/StallMeter.h"
#include "tasks/Task.h"

// The pack benchmarks' stall probe.
using PackStallProbe = StallProbe;

// Starts `task` and runs the event loop until it finished (ten minutes at most): its time in ms, or -1 when it
// did not succeed. `stall` gets the longest event-loop stall meanwhile.
inline qint64 timeTaskRun(Task& task, qint64* stall)
{
    QEventLoop loop;
    QObject::connect(&task, &Task::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const PackStallProbe stalls;
    task.start();
    loop.exec();
    *stall = stalls.longestMs();
    if (!task.wasSuccessful()) {
        qWarning() << task.failReason();
        return -1;
    }
    return timer.elapsed();
}

// `bsdtar -xf archive` in `folder`; its time in ms, or -1 when it failed.
inline qint64 timeBsdtar(const QString& archive, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start("bsdtar", {"-xf", archive});
    process.waitForFinished(600000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? timer.elapsed() : -1;
}

inline void warmPageCache(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) {
        }
}
