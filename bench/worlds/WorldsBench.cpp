/*
 * Compares WorldList with the least work its two jobs need: reading and unpacking each level.dat
 * for an update, and running du over the same tree for the sizes. Both tests build 200 worlds in a
 * temporary folder, keep one WorldList through their rounds and alternate the reference with the
 * list, so that both meet similar machine load. Medians are compared, and the figures are printed
 * before the limits are checked, so a failing run still shows them. The update test judges
 * processor time of the calling thread, the size test elapsed time.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <ctime>

#include "WorldFixture.h"
#include "archive/GZip.h"
#include "platform/WorkPool.h"
#include "support/StallMeter.h"
#include "support/TurnUntil.h"
#include "worlds/WorldList.h"

// The world list against the plain work it cannot avoid, in the same run.
// Targets: WorldList::update() of 200 worlds within 2 times a loop that reads and gunzips their level.dat;
// the sizes of 200 worlds of 500 files each within 1.5 times `du -sb`; no event-loop stall of 100 ms or more.
namespace {
constexpr int g_worlds = 200;
constexpr int g_filesPerWorld = 500;
constexpr int g_rounds = 15;

// Microseconds of processor time this thread has used: on a shared machine the other load stretches wall
// time, not this.
qint64 threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Takes its own copy, so sorting leaves the caller's list in round order. The list must not be
// empty; an even count would give the upper of the two middle values, but the 15 and 3 rounds used
// here have a true middle.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// A level.dat of the size real ones have: the usual tags and a few kilobytes of other data.
QByteArray realisticLevelDat(int index)
{
    using namespace NbtBytes;
    QByteArray padding;
    // The values depend on both the tag and the world, for example 2 * 7919 + 5 = 15843 for tag t2
    // of world 5, so no two worlds share the same padding.
    for (int i = 0; i < 600; ++i)
        padding += longTag("t" + QByteArray::number(i), qint64(i) * 7919 + index);
    return WorldFixture::levelDat(WorldFixture::dataMembers("World " + QByteArray::number(index)) +
                                  compoundTag("Player", padding));
}
}  // namespace

class WorldsBench : public QObject
{
    Q_OBJECT
private slots:
    void updateAgainstGunzipLoop()
    {
        QTemporaryDir dir;
        const QString saves = dir.filePath("saves");
        for (int i = 0; i < g_worlds; ++i)
            writeFile(QStringLiteral("%1/w%2/level.dat").arg(saves).arg(i), realisticLevelDat(i));

        QList<qint64> plain;
        QList<qint64> ours;
        QList<qint64> plainWall;
        QList<qint64> oursWall;
        WorldList list(saves, dir.path());
        for (int round = 0; round < g_rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            qint64 cpu = threadCpuUs();
            qint64 total = 0;
            const QStringList folders = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& folder : folders) {
                QFile file(saves + '/' + folder + "/level.dat");
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                QByteArray inflated;
                GZip::unzip(file.readAll(), inflated);
                // Adding up the unpacked sizes lets the check after the clock show that the
                // reference loop really unpacked something.
                total += inflated.size();
            }
            plain.append(threadCpuUs() - cpu);
            plainWall.append(timer.nsecsElapsed() / 1000);
            QVERIFY(total > 0);

            timer.start();
            cpu = threadCpuUs();
            QSignalSpy rebuilt(&list, &WorldList::rebuilt);
            list.update();
            // QSignalSpy::wait() counts only signals that arrive while it waits, so this relies on
            // rebuilt() coming out of the event loop and not from within update().
            QVERIFY(rebuilt.wait(120000));
            ours.append(threadCpuUs() - cpu);
            oursWall.append(timer.nsecsElapsed() / 1000);
            QCOMPARE(list.rowCount(), g_worlds);
            // The sizes measured in the background are not part of this figure.
            Platform::workPool()->waitForDone();
            // Events the finished pool jobs posted to this thread are handled here, outside both
            // clocks, and do not spill into the next round.
            QCoreApplication::processEvents();
        }
        const double ratio = median(ours) / median(plain);
        qInfo().noquote() << QString(
                                 "update() of %1 worlds, medians of %2 rounds, processor time: gunzip loop %3 us, "
                                 "update %4 us, %5x (wall time: %6 us and %7 us)")
                                 .arg(g_worlds)
                                 .arg(g_rounds)
                                 .arg(median(plain))
                                 .arg(median(ours))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(median(plainWall))
                                 .arg(median(oursWall));
        QVERIFY2(ratio <= 2.0, "more than 2 times the gunzip loop");
    }

    void sizesAgainstDu()
    {
        const QString du = QStandardPaths::findExecutable("du");
        if (du.isEmpty())
            QSKIP("du not installed");
        QTemporaryDir dir;
        const QString saves = dir.filePath("saves");
        for (int i = 0; i < g_worlds; ++i) {
            const QString world = QStringLiteral("%1/w%2").arg(saves).arg(i);
            writeFile(world + "/level.dat", WorldFixture::levelDat(WorldFixture::dataMembers("W")));
            QDir().mkpath(world + "/region");
            // Starts at 1 because level.dat is the first of the 500 files: 499 region files and
            // it, 100,000 files over the 200 worlds.
            for (int f = 1; f < g_filesPerWorld; ++f) {
                QFile file(QStringLiteral("%1/region/r.%2.mca").arg(world).arg(f));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("x");
            }
        }

        QList<qint64> theirs;
        QList<qint64> ours;
        qint64 longestStall = 0;
        WorldList list(saves, dir.path());
        for (int round = 0; round < 3; ++round) {
            QProcess process;
            QElapsedTimer timer;
            // Started before the process, so launching du is part of its time.
            timer.start();
            process.start(du, {"-sb", saves});
            QVERIFY(process.waitForFinished(120000));
            theirs.append(timer.elapsed());

            // Sizes only: the rows read again change in place first.
            int sizes = 0;
            // Taken with the last size: the wait below looks only every so often.
            qint64 sized = -1;
            // Counts signals, not rows: the target of 200 is met when each world's size is
            // announced by a dataChanged of its own. Signals without SizeRole leave the counter
            // alone, since the increment is evaluated only after the role test has passed.
            const QMetaObject::Connection measured =
                connect(&list, &QAbstractItemModel::dataChanged, &list,
                        [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                            if (roles.contains(WorldList::SizeRole) && ++sizes == g_worlds)
                                sized = timer.elapsed();
                        });
            // Created after du has finished, because the blocking wait for that process would
            // otherwise show up as a stall.
            StallProbe probe;
            timer.start();
            QSignalSpy rebuilt(&list, &WorldList::rebuilt);
            list.update();
            QVERIFY(rebuilt.wait(120000));
            // The list is already filled from the second round on, yet each round still expects
            // 200 size announcements; if fewer come, the wait ends after 120 seconds and the test
            // fails.
            QVERIFY(turnUntil([&] { return sizes == g_worlds; }, 120000, 1));
            ours.append(sized);
            // The lambda holds references to this round's counter, time and timer, so it must not
            // still be connected when they go out of scope.
            disconnect(measured);
            // The worst stall of the three rounds is kept, not a median, so a single long one is
            // enough to fail the test.
            longestStall = std::max(longestStall, probe.longestMs());
        }
        const double ratio = median(ours) / median(theirs);
        qInfo().noquote() << QString(
                                 "sizes of %1 worlds of %2 files, medians of 3 rounds: du -sb %3 ms, world list %4 ms, "
                                 "%5x; longest event-loop stall %6 ms")
                                 .arg(g_worlds)
                                 .arg(g_filesPerWorld)
                                 .arg(median(theirs))
                                 .arg(median(ours))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(longestStall);
        QVERIFY2(ratio <= 1.5, "more than 1.5 times du -sb");
        QVERIFY2(longestStall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_GUILESS_MAIN(WorldsBench)
#include "WorldsBench.moc"
