/*
 * Builds a game folder on disk, times the two command-line tools over it, then runs the export
 * task on the same folder and holds its time, memory and responsiveness against limits. The tools
 * run first because the sum of their times is the yardstick for the export's ratio. While the
 * export runs in the event loop, a 10 ms timer in the same thread samples the gap since its last
 * tick and the resident memory, so one timer yields both peaks. All figures are printed before the
 * first limit is checked, so a failed run still shows them.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "export/ModrinthPackExportTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "platform/FileFacts.h"
#include "support/Turns.h"

// A Modrinth pack export of 300 jars (1 GiB) and 5,000 small files, against the standard tools doing the same
// work in the same run: sha512sum over the jars plus a bsdtar zip of the game folder.
// Target: at most 1.5 times their time; memory grows by less than the largest file plus 64 MiB; the event
// loop never stalls for more than 100 ms.
namespace {
constexpr int g_jarCount = 300;
// Integer division gives 3,579,139 bytes a jar, so the 300 jars come to 124 bytes less than 1 GiB.
constexpr qint64 g_jarSize = (qint64(1) << 30) / g_jarCount;
constexpr int g_smallFiles = 5000;

// Wall time of one tool run, process start included, or -1 when it exits with a code other than 0.
// An empty working folder leaves the tool in this process's own.
qint64 timeToolMs(const QString& tool, const QStringList& args, const QString& workingDir = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    // The output is dropped by the system, so reading it here adds nothing to the measured time.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(tool, args);
    process.waitForFinished(600000);
    return process.exitCode() == 0 ? timer.elapsed() : -1;
}

// Flushes a file that another process wrote. The sync works on the file, not on what this handle
// wrote, so opening it for reading is enough.
bool syncedToDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && Platform::syncFileData(file.handle());
}

// Resident memory of this process from the Linux status file. A line such as "VmRSS:   20480 kB"
// loses its first six characters and surrounding blanks, then the part before the space gives
// 20480. Without the file or the line the result is 0.
qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
}  // namespace

class PackExportBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modrinthPackOfAGiB()
    {
        // Checked before the costly data is generated, so a machine without the tools skips at
        // once.
        if (QStandardPaths::findExecutable("sha512sum").isEmpty() || QStandardPaths::findExecutable("bsdtar").isEmpty())
            QSKIP("sha512sum or bsdtar not installed");
        NetTestFixture net;
        QVERIFY(net.start());
        // The hash lookup gets an empty JSON object from the local server, so it names no version
        // for any jar.
        net.server()->route("POST", "/v2/version_files", LoopbackHttpServer::Response::ok("{}"));
        // Names under .invalid never resolve, so only the loopback address can answer.
        Modrinth::registerHosts(
            *net.context(), nullptr,
            {net.server()->url("/v2").toString(), "https://staging.invalid", "https://cdn.modrinth.invalid"});
        GameFixture games;
        games.makeInstance("big", {{"InstanceType", "OneSix"}, {"name", "Big"}});
        auto instance = games.open("big", {{"InstanceType", "OneSix"}, {"name", "Big"}});
        const QString root = instance->gameRoot();
        QVERIFY(QDir().mkpath(root + "/mods") && QDir().mkpath(root + "/config"));

        QStringList jars;
        QByteArray block(1 << 20, Qt::Uninitialized);
        // A fixed seed gives the same bytes in every run, and random bytes leave compression next
        // to nothing to gain.
        QRandomGenerator generator(11);
        for (int i = 0; i < g_jarCount; ++i) {
            const QString path = QString("%1/mods/mod%2.jar").arg(root).arg(i);
            QFile jar(path);
            QVERIFY(jar.open(QIODevice::WriteOnly));
            // The counter moves by whole blocks and the write is cut to what remains: three blocks
            // of 1 MiB, then 433,411 bytes.
            for (qint64 written = 0; written < g_jarSize; written += block.size()) {
                generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                jar.write(block.constData(), std::min<qint64>(block.size(), g_jarSize - written));
            }
            jars << path;
        }
        // The files spread over 50 folders of 100 each, with sizes from 512 to 1,535 bytes. File
        // 1030 goes to f30 and has 518 bytes, since 1030 % 1024 is 6.
        for (int i = 0; i < g_smallFiles; ++i) {
            QFile small(QString("%1/config/f%2/c%3.cfg").arg(root).arg(i % 50).arg(i));
            QDir().mkpath(QFileInfo(small).absolutePath());
            QVERIFY(small.open(QIODevice::WriteOnly));
            small.write(QByteArray(512 + i % 1024, char('a' + i % 26)));
        }

        const QString toolZip = net.dir()->filePath("tool.zip");
        // Each run starts once what was written before it is on disk.
        BenchTurns::settleDisk();
        const qint64 shaMs = timeToolMs("sha512sum", jars);
        BenchTurns::settleDisk();
        // A separate clock, because the time from timeToolMs ends with the tool and would leave
        // out the sync that follows.
        QElapsedTimer zipClock;
        zipClock.start();
        // The export ends with its pack on disk; the tool's zip is timed to the same point.
        const bool zipped =
            timeToolMs("bsdtar", {"--format", "zip", "-cf", toolZip, "."}, root) >= 0 && syncedToDisk(toolZip);
        const qint64 zipMs = zipClock.elapsed();
        QVERIFY(shaMs >= 0 && zipped);
        QFile::remove(toolZip);
        BenchTurns::settleDisk();

        // Taken after the data is generated and the tools are done, so only what is added from
        // here on counts as growth.
        const qint64 before = residentKiB();
        qint64 peak = before;
        qint64 longestGapMs = 0;
        QElapsedTimer clock;
        // Starts at 0, the moment the clock starts, so the first gap includes whatever start()
        // does before the event loop runs.
        qint64 last = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            // The gap includes the timer's own 10 ms interval: ticks at 10 ms and 150 ms record
            // 140 ms, which is over the limit.
            longestGapMs = std::max(longestGapMs, clock.elapsed() - last);
            last = clock.elapsed();
            peak = std::max(peak, residentKiB());
        });
        ModrinthPackExportTask task("Big", "1", {}, true, instance.get(), net.dir()->filePath("pack.mrpack"), {},
                                    *net.context());
        QSignalSpy finished(&task, &Task::finished);
        clock.start();
        // The ticker starts before the task, so work done inside start() delays the first tick and
        // is seen.
        ticker.start(10);
        task.start();
        // Waiting here runs the event loop, which both the task and the ticker need.
        QVERIFY(finished.wait(600000));
        const qint64 oursMs = clock.elapsed();
        ticker.stop();
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        // With 2,000 ms of hashing and 4,000 ms of zipping, the export may take up to 9,000 ms.
        const double ratio = double(oursMs) / double(shaMs + zipMs);
        const qint64 growthMiB = (peak - before) / 1024;
        qInfo() << "sha512sum" << shaMs << "ms + bsdtar" << zipMs << "ms; export" << oursMs << "ms, ratio" << ratio
                << "; memory growth" << growthMiB << "MiB; longest event-loop gap" << longestGapMs << "ms";
        QVERIFY2(ratio <= 1.5, "slower than 1.5 times the tools");
        // Both sides are whole MiB: the jar size rounds down to 3, so growth of up to 67 passes.
        QVERIFY2(growthMiB <= g_jarSize / (1 << 20) + 64, "memory grew beyond the largest file plus 64 MiB");
        QVERIFY2(longestGapMs <= 100, "the event loop stalled");
    }
};

QTEST_MAIN(PackExportBench)
#include "PackExportBench.moc"
