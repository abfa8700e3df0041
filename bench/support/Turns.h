#pragma once

#include <QDebug>
#include <QList>
#include <QRandomGenerator>
#include <QTest>
#include <functional>

#include <unistd.h>

#include "platform/WorkPool.h"
#include "support/PoolAtRest.h"
#include "support/SyncingWriter.h"

// Measurements that take turns round after round, each starting once what the one before left is behind it.
namespace BenchTurns {
// Puts behind what the last measurement left (work still running on the pool, files it left to the system to
// write, the removal of its folders) before the next one starts, outside both clocks. Beside a busy disk's
// writer the next one then starts at a point of the writer's cycle of its own, so that none keeps meeting the
// same part of it round after round.
inline void settleDisk()
{
    if (!runUntilPoolAtRest(*Platform::workPool(), 60000))
        qWarning() << "The work pool was still busy a minute after a measurement";
    ::sync();
    if (const qint64 cycle = BackgroundWriter::runningCycleMs())
        QTest::qWait(int(QRandomGenerator::global()->bounded(cycle)));
}

// Runs each measurement once, each round starting with the next one, each after the leftovers of the one before
// are settled: turning the list keeps its order, so without that each would pay for the same neighbour in every
// round.
inline void inTurns(int round, const QList<std::function<void()>>& measurements)
{
    for (qsizetype i = 0; i < measurements.size(); ++i) {
        settleDisk();
        measurements[(round + i) % measurements.size()]();
    }
}
}  // namespace BenchTurns
