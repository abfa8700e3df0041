#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>

#include "ArchiveFixture.h"
#include "NetTestFixture.h"
#include "meta/MetaContext.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/import/InstanceImportTask.h"
#include "net/DownloadBaselines.h"

// Importing an exported instance of 5,000 entries and 200 MiB against `bsdtar -x` of the same archive, as it
// comes and keeping what it wrote (the folder's file system synced at its end, or each file it wrote), in the
// same run; and an archive of 20,000 small entries whose marker comes last, so recognition walks it all.
// Targets: at most 1.1 times the faster bsdtar that keeps its files, and no event-loop stall of 100 ms or more
// in either import.
namespace {
constexpr int g_entries = 5000;
constexpr qint64 g_totalBytes = 200LL * 1024 * 1024;
constexpr int g_walkEntries = 20000;
constexpr int g_rounds = 3;

// Imports the archive into a fresh staging folder; its time in ms and the longest stall, or -1 on failure.
qint64 timeImport(const QString& archive, const Net::Context& net, Meta::Context& metadata, qint64* stall)
{
    QTemporaryDir staging;
    InstanceImportTask task({&net, &metadata, nullptr, nullptr}, QUrl::fromLocalFile(archive), true);
    task.setName(InstanceName("Imported", QString()));
    task.setIconKey("grass");
    task.setStagingPath(staging.path());
    QElapsedTimer timer;
    timer.start();
    PackStallProbe probe;
    if (!runToEnd(&task, 600000) || !task.wasSuccessful()) {
        qWarning() << task.failReason();
        return -1;
    }
    *stall = std::max(*stall, probe.longestMs());
    return timer.elapsed();
}
}  // namespace

class PackImportBench : public QObject
{
    Q_OBJECT

    Net::Context m_net;
    Meta::Context m_metadata{m_net};

private Q_SLOTS:
    void exportedInstanceAgainstBsdtar()
    {
        if (QStandardPaths::findExecutable("bsdtar").isEmpty())
            QSKIP("needs bsdtar (libarchive-tools)");
        QTemporaryDir dir;
        QRandomGenerator generator(3);
        QList<ArchiveFixture::Entry> entries{ArchiveFixture::file("Pack/instance.cfg", "name=Pack\n")};
        const qint64 size = g_totalBytes / g_entries;
        for (int i = 1; i < g_entries; ++i) {
            QByteArray bytes(size, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
            entries << ArchiveFixture::file(QString("Pack/minecraft/f%1/file%2.bin").arg(i % 100).arg(i), bytes);
        }
        const QString archive = dir.filePath("pack.zip");
        QVERIFY(ArchiveFixture::write(archive, entries));
        entries.clear();
        warmPageCache(archive);

        QList<qint64> tool, keptWhole, keptEach, ours;
        qint64 stall = 0;
        for (int round = 0; round < g_rounds; ++round) {
            const QString out = dir.filePath(QString("bsdtar%1").arg(round));
            QVERIFY(QDir().mkpath(out));
            const qint64 toolMs = timeBsdtar(archive, out);
            QVERIFY(toolMs >= 0);
            tool << std::max<qint64>(toolMs, 1);
            QDir(out).removeRecursively();
            // Both ways of keeping the files, the first one taking turns.
            for (const KeepBy keep : round % 2 == 0 ? std::array{KeepBy::FileSystem, KeepBy::EachFile}
                                                    : std::array{KeepBy::EachFile, KeepBy::FileSystem}) {
                const qint64 keptMs = timeBsdtarEach({archive}, out, keep);
                QVERIFY(keptMs >= 0);
                (keep == KeepBy::FileSystem ? keptWhole : keptEach) << std::max<qint64>(keptMs, 1);
                QDir(out).removeRecursively();
            }
            const qint64 importMs = timeImport(archive, m_net, m_metadata, &stall);
            QVERIFY(importMs >= 0);
            ours << importMs;
        }
        const double import = medianOf(ours), plain = medianOf(tool);
        const double keptWholeMs = medianOf(keptWhole), keptEachMs = medianOf(keptEach);
        const double kept = std::min(keptWholeMs, keptEachMs);
        qInfo().noquote() << QString(
                                 "%1 entries, %2 MiB, medians of %3 rounds: import %4 ms: %5x the faster bsdtar "
                                 "keeping its files (goal at most %6x; syncing the file system %7 ms, syncing each "
                                 "file %8 ms), %9x bsdtar as it comes (%10 ms); longest event-loop stall %11 ms")
                                 .arg(g_entries)
                                 .arg(g_totalBytes >> 20)
                                 .arg(g_rounds)
                                 .arg(import)
                                 .arg(import / kept, 0, 'f', 2)
                                 .arg(DownloadBaselines::keepingGoal, 0, 'f', 1)
                                 .arg(keptWholeMs)
                                 .arg(keptEachMs)
                                 .arg(import / plain, 0, 'f', 2)
                                 .arg(plain)
                                 .arg(stall);
        QVERIFY2(import <= kept * DownloadBaselines::keepingGoal,
                 "more than 1.1 times the faster bsdtar keeping its files");
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
    }

    void recognitionWalkWithTheMarkerLast()
    {
        QTemporaryDir dir;
        QList<ArchiveFixture::Entry> entries;
        for (int i = 0; i < g_walkEntries; ++i)
            entries << ArchiveFixture::file(QString("Pack/f%1/e%2.txt").arg(i % 200).arg(i), "x");
        entries << ArchiveFixture::file("Pack/instance.cfg", "name=Pack\n");
        const QString archive = dir.filePath("walk.zip");
        QVERIFY(ArchiveFixture::write(archive, entries));
        warmPageCache(archive);
        qint64 stall = 0;
        const qint64 importMs = timeImport(archive, m_net, m_metadata, &stall);
        QVERIFY(importMs >= 0);
        qInfo().noquote() << QString("%1 entries, marker last: import %2 ms; longest event-loop stall %3 ms")
                                 .arg(g_walkEntries + 1)
                                 .arg(importMs)
                                 .arg(stall);
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
    }
};

QTEST_GUILESS_MAIN(PackImportBench)
#include "PackImportBench.moc"
