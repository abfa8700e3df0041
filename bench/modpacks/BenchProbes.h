#pragma once

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <unistd.h>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

#include "filesystem/FileIO.h"
#include "support/KeepFiles.h"
#include "support/Median.h"
#include "support/StallMeter.h"
#include "tasks/Task.h"

// Hundreds of debug lines a round would use up Qt Test's message limit before the figures are printed.
inline void hideDebugOutput()
{
    QLoggingCategory::setFilterRules("*.debug=false");
}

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

// `bsdtar -xf` on each archive in turn into `folder`, then, with `keep`, what the folder holds put on disk: the
// plain way to unpack them, and to keep what they hold. Its time in ms, or -1 when a step failed.
inline qint64 timeBsdtarEach(const QStringList& archives, const QString& folder, std::optional<KeepBy> keep)
{
    if (!QDir().mkpath(folder))
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (const QString& archive : archives)
        if (timeBsdtar(archive, folder) < 0)
            return -1;
    if (keep && !keepFolder(folder, *keep))
        return -1;
    return timer.elapsed();
}

inline void warmPageCache(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) {
        }
}

// Times a task's stages: each status text it shows, until the next one or its end. Connect before the start.
class TaskStageTimes
{
public:
    explicit TaskStageTimes(Task& task)
    {
        QObject::connect(&task, &Task::started, [this] {
            m_timer.start();
            m_stages = {{"before any status", 0}};
        });
        QObject::connect(&task, &Task::status, [this](const QString& status) {
            if (m_stages.isEmpty() || m_stages.last().first != status)
                m_stages.append({status, m_timer.elapsed()});
        });
        QObject::connect(&task, &Task::finished, [this] { m_end = m_timer.elapsed(); });
    }
    // "status N ms, status N ms, ...".
    QString summary() const
    {
        QStringList parts;
        for (qsizetype i = 0; i < m_stages.size(); ++i) {
            const qint64 until = i + 1 < m_stages.size() ? m_stages.at(i + 1).second : m_end;
            parts << QString("%1 %2 ms").arg(m_stages.at(i).first).arg(until - m_stages.at(i).second);
        }
        return parts.join(", ");
    }

private:
    QElapsedTimer m_timer;
    QList<std::pair<QString, qint64>> m_stages;
    qint64 m_end = 0;
};

// Writes `bytes` bytes of data into a file in `folder` and puts it on disk: the least time the disk needs for
// that much, in ms, or -1 when it failed.
inline qint64 timeDiskWrite(const QString& folder, qint64 bytes)
{
    QFile file(folder + "/disk-floor.bin");
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QByteArray chunk(1 << 20, 'x');
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = bytes; left > 0; left -= chunk.size())
        if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0)
            return -1;
    if (!file.flush() || ::fdatasync(file.handle()) != 0)
        return -1;
    const qint64 elapsed = timer.elapsed();
    file.remove();
    return elapsed;
}
