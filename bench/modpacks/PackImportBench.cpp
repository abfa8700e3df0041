#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "NetTestFixture.h"
#include "meta/MetaContext.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/import/InstanceImportTask.h"
#include "net/DownloadBaselines.h"
#include "support/DiskPhases.h"
#include "support/LongBenchMain.h"

// Importing an exported instance of 5,000 entries and 200 MiB against `bsdtar -x` of the same archive, as it
// comes and keeping what it wrote (the folder's file system synced at its end, or each file it wrote), in the
// same run, in rounds that take turns on a quiet and on a busy disk; and an archive of 20,000 small entries whose
// marker comes last, so recognition walks it all. Each import is staged and committed into the instance list as
// the new-instance dialog does it and timed to the commit's end. Targets: at most 1.1 times the faster bsdtar that
// keeps its files on each disk, and no event-loop stall of 100 ms or more in any import.
namespace {
constexpr int g_entries = 5000;
constexpr qint64 g_totalBytes = 200LL * 1024 * 1024;
constexpr int g_walkEntries = 20000;
constexpr int g_walkRounds = 5;
constexpr int g_rounds = 5;

// Imports the archive as the new-instance dialog does, staged and committed into `instances`, and deletes the
// instance again; its time in ms to the commit's end and the longest stall, or -1 on failure.
qint64 timeImport(const QString& archive,
                  InstanceList& instances,
                  const Net::Context& net,
                  Meta::Context& metadata,
                  qint64* stall)
{
    const QStringList kept = instanceIds(instances);
    auto* task = new InstanceImportTask({&net, &metadata, nullptr, nullptr}, QUrl::fromLocalFile(archive), true);
    task->setName(InstanceName("Imported", QString()));
    task->setIconKey("grass");
    qint64 runStall = 0;
    const qint64 ms = timeStagedRun(instances, task, &runStall);
    *stall = std::max(*stall, runStall);
    return removeInstancesBut(instances, kept) ? ms : -1;
}
}  // namespace

class PackImportBench : public QObject
{
    Q_OBJECT

    Net::Context m_net;
    Meta::Context m_metadata{m_net};
    // Its list receives the imports.
    GameCreationFixture m_launcher;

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

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        struct Figures
        {
            QList<qint64> tool, keptWhole, keptEach, ours;
            qint64 stall = 0;
        };
        std::array<Figures, 2> figures;
        for (int round = 0; round < g_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                Figures& phase = figures[busy];
                const QString out = dir.filePath("bsdtar");
                const auto tool = [&] {
                    QDir().mkpath(out);
                    phase.tool << std::max<qint64>(timeBsdtar(archive, out), 1);
                    QDir(out).removeRecursively();
                };
                const auto keeping = [&](KeepBy keep) {
                    const qint64 keptMs = timeBsdtarEach({archive}, out, keep);
                    (keep == KeepBy::FileSystem ? phase.keptWhole : phase.keptEach)
                        << (keptMs < 0 ? -1 : std::max<qint64>(keptMs, 1));
                    QDir(out).removeRecursively();
                };
                DownloadBaselines::inTurns(
                    round, {tool, [&] { keeping(KeepBy::FileSystem); }, [&] { keeping(KeepBy::EachFile); },
                            [&] {
                                phase.ours
                                    << timeImport(archive, *m_launcher.instances(), m_net, m_metadata, &phase.stall);
                            }});
            });
            for (const Figures& phase : figures)
                for (const QList<qint64>* runs : {&phase.tool, &phase.keptWhole, &phase.keptEach, &phase.ours})
                    QVERIFY(runs->isEmpty() || runs->last() >= 0);
        }
        for (const bool busy : {false, true}) {
            const Figures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            const double import = medianOf(phase.ours), plain = medianOf(phase.tool);
            const double keptWholeMs = medianOf(phase.keptWhole), keptEachMs = medianOf(phase.keptEach);
            const double kept = std::min(keptWholeMs, keptEachMs);
            qInfo().noquote() << QString(
                                     "%1 entries, %2 MiB, %3, medians of %4 rounds: import %5 ms: %6x the faster "
                                     "bsdtar keeping its files (goal at most %7x; syncing the file system %8 ms, "
                                     "syncing each file %9 ms), %10x bsdtar as it comes (%11 ms); longest event-loop "
                                     "stall %12 ms")
                                     .arg(g_entries)
                                     .arg(g_totalBytes >> 20)
                                     .arg(DiskPhases::name(busy))
                                     .arg(g_rounds)
                                     .arg(import)
                                     .arg(import / kept, 0, 'f', 2)
                                     .arg(DownloadBaselines::keepingGoal, 0, 'f', 1)
                                     .arg(keptWholeMs)
                                     .arg(keptEachMs)
                                     .arg(import / plain, 0, 'f', 2)
                                     .arg(plain)
                                     .arg(phase.stall);
        }
        for (const bool busy : {false, true}) {
            const Figures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            QVERIFY2(medianOf(phase.ours) <=
                         std::min(medianOf(phase.keptWhole), medianOf(phase.keptEach)) * DownloadBaselines::keepingGoal,
                     qPrintable("more than 1.1 times the faster bsdtar keeping its files, " + DiskPhases::name(busy)));
            QVERIFY2(phase.stall < 100, "the event loop stalled for 100 ms or more");
        }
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
        // The goal holds for the worst round, on a quiet and on a busy disk.
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        const std::optional<std::array<qint64, 2>> worst =
            phases.worstOver(g_walkRounds, [&](bool busy) -> std::optional<qint64> {
                warmPageCache(archive);
                qint64 stall = 0;
                const qint64 importMs = timeImport(archive, *m_launcher.instances(), m_net, m_metadata, &stall);
                qInfo().noquote() << QString(
                                         "%1 entries, marker last, %2: import %3 ms; longest event-loop stall %4 ms")
                                         .arg(g_walkEntries + 1)
                                         .arg(DiskPhases::name(busy))
                                         .arg(importMs)
                                         .arg(stall);
                return importMs >= 0 ? std::optional(stall) : std::nullopt;
            });
        QVERIFY(worst);
        QVERIFY2((*worst)[0] < 100 && (*worst)[1] < 100, "the event loop stalled for 100 ms or more");
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(PackImportBench)
#include "PackImportBench.moc"
