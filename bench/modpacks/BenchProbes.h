#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "filesystem/FileIO.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "net/DownloadBaselines.h"
#include "platform/WorkPool.h"
#include "support/KeepFiles.h"
#include "support/Median.h"
#include "support/PoolAtRest.h"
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
// did not succeed. `stall` is raised to the longest event-loop stall meanwhile, so a slot handed to every round
// ends with the worst of them.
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
    *stall = std::max(*stall, stalls.longestMs());
    if (!task.wasSuccessful()) {
        qWarning() << task.failReason();
        return -1;
    }
    return timer.elapsed();
}

// Runs `task` as the player's road does: staged by `instances` through InstanceList::wrapInstanceTask, which
// takes it, and committed into the list. `prepare` lays out what the task finds in its staging folder (an
// extracted pack's manifest) as the task starts, once the staging folder is made; its own time is not counted.
// The clock stops once the commit has ended and the pool has done what the task left it (the replaced files'
// removal): its time in ms, or -1 when it did not succeed or `prepare` failed. `stall` is raised to the longest
// event-loop stall meanwhile, as by timeTaskRun(); `innerMs`, when given, when the task itself ended, so the commit's
// share can be told apart.
inline qint64 timeStagedRun(InstanceList& instances,
                            InstanceTask* task,
                            qint64* stall,
                            const std::function<bool(const QString& staging)>& prepare = {},
                            qint64* innerMs = nullptr)
{
    const std::unique_ptr<InstanceStaging> staging(instances.wrapInstanceTask(task));
    // What the set-up left for the event loop is not the task's.
    QTest::qWait(100);
    QElapsedTimer timer;
    timer.start();
    qint64 preparedMs = 0;
    bool prepared = true;
    if (prepare)
        QObject::connect(task, &Task::started, staging.get(), [&] {
            QElapsedTimer preparing;
            preparing.start();
            prepared = prepare(task->stagingPath());
            preparedMs = preparing.elapsed();
        });
    if (innerMs)
        QObject::connect(task, &Task::succeeded, staging.get(),
                         [&timer, &preparedMs, innerMs] { *innerMs = timer.elapsed() - preparedMs; });
    const qint64 ran = timeTaskRun(*staging, stall);
    if (ran < 0 || !prepared)
        return -1;
    // The event loop keeps running meanwhile, as the player's does: a pool wait that held it would count as a
    // stall of the install's.
    const PackStallProbe stalls;
    const bool atRest = runUntilPoolAtRest(*Platform::workPool(), 600000);
    *stall = std::max(*stall, stalls.longestMs());
    if (!atRest)
        return -1;
    return timer.elapsed() - preparedMs;
}

// The ids of the instances the list holds.
inline QStringList instanceIds(const InstanceList& instances)
{
    QStringList ids;
    for (int row = 0; row < instances.count(); ++row)
        ids << instances.at(row)->id();
    return ids;
}

// The game folder of the one instance the list holds that is not in `kept`; empty when there is not exactly one.
inline QString newGameRoot(const InstanceList& instances, const QStringList& kept)
{
    QStringList roots;
    for (int row = 0; row < instances.count(); ++row)
        if (!kept.contains(instances.at(row)->id()))
            roots << instances.at(row)->gameRoot();
    return roots.size() == 1 ? roots.first() : QString();
}

// Deletes the instances the list holds that are not in `kept`, as the instance list deletes them, and waits
// (five minutes at most) until they are gone: each round's install starts from the same list and the disk does
// not fill up. False when one stayed.
inline bool removeInstancesBut(InstanceList& instances, const QStringList& kept)
{
    QStringList gone;
    for (const QString& id : instanceIds(instances))
        if (!kept.contains(id))
            gone << id;
    bool deleted = true;
    const auto connection =
        QObject::connect(&instances, &InstanceList::instanceDeleted, [&](const QString& id, bool done) {
            gone.removeAll(id);
            deleted = deleted && done;
        });
    for (const QString& id : QStringList(gone))
        instances.deleteInstance(id);
    // The list's watcher takes the rows away after the folders.
    const bool ended = QTest::qWaitFor(
        [&] {
            const QStringList listed = instanceIds(instances);
            return gone.isEmpty() &&
                   std::all_of(listed.cbegin(), listed.cend(), [&](const QString& id) { return kept.contains(id); });
        },
        300000);
    QObject::disconnect(connection);
    if (!ended || !deleted)
        qWarning() << "Instances not deleted:" << gone << "listed:" << instanceIds(instances);
    return ended && deleted;
}

// One disk's figures of a pack benchmark: the pack's own runs against the plain loop over its files that does
// not keep them and the two that do, and the longest event-loop stall of its runs.
struct PackFigures
{
    QList<qint64> ours, plain;
    DownloadBaselines::KeepingLoops keeping;
    qint64 stall = 0;

    bool lastSucceeded() const
    {
        return !ours.isEmpty() && ours.last() >= 0 && !plain.isEmpty() && plain.last() >= 0 && keeping.lastSucceeded();
    }
    bool meetsKeepingGoal() const { return DownloadBaselines::meetsKeepingGoal(medianOf(ours), keeping); }
    // The figure against the keeping loops, which the goal is measured by, and the longest stall.
    QString summary(const QString& figure) const
    {
        return DownloadBaselines::againstKeepingLoop(figure, medianOf(ours), keeping, medianOf(plain)) +
               QString("; longest event-loop stall %1 ms").arg(stall);
    }
};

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
