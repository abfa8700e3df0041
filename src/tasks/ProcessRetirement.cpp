/*
 * Stops a process and hands it to Retirement, whose check holds back the deletion while the
 * process still runs.
 */
#include "ProcessRetirement.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "tasks/Retirement.h"

namespace ProcessRetirement {
void retire(QProcess* process, int killAfterMs)
{
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        Retirement::retire(process);
        return;
    }
    // A running process must not be deleted along with its former parent.
    process->setParent(QCoreApplication::instance());
    Retirement::retire(process, [watched = QPointer<QProcess>(process)] {
        return watched && watched->state() != QProcess::NotRunning;
    });
    if (killAfterMs <= 0) {
        process->kill();
        return;
    }
    // As the process's child, the timer goes with it and cannot fire on a deleted process.
    auto* killTimer = new QTimer(process);
    killTimer->setSingleShot(true);
    QObject::connect(killTimer, &QTimer::timeout, process, &QProcess::kill);
    process->terminate();
    killTimer->start(killAfterMs);
}
}  // namespace ProcessRetirement
