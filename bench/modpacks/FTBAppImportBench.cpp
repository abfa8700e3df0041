#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "GameCreationFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "net/DownloadBaselines.h"
#include "support/DiskPhases.h"
#include "support/KeepFiles.h"
#include "support/LongBenchMain.h"

namespace {
constexpr int s_files = 20000;
constexpr qint64 s_totalBytes = 1LL << 30;
constexpr int s_folders = 200;
// The import and the copies it is held to end in a sync of the file system, which also writes whatever the busy
// disk's writer holds at that moment: single runs move by a quarter either way with its cycle, and medians of five
// by more than a tenth.
constexpr int s_rounds = 9;
}  // namespace

// An FTB App instance of 20,000 files (1 GiB in all) imported, staged and committed into the instance list as the
// new-instance dialog does it and timed to the commit's end, against copies of the same folder from the page
// cache, in rounds that take turns on a quiet and on a busy disk. The import copies on every pool thread and puts
// its copies on disk before the commit names them, so it is measured against as many `cp -r` side by side whose
// copies are then put on disk, by a sync of the file system or of each file, whichever is faster: at most 1.1
// times that on each disk, and the event loop never held for 100 ms. One `cp -r`, and the copies side by side
// left to the system to write, are printed beside it.
class FTBAppImportBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importKeepsPaceWithCp()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        QTemporaryDir source;
        QRandomGenerator random(70);
        const int fileSize = int(s_totalBytes / s_files);
        QByteArray block(fileSize, Qt::Uninitialized);
        for (char& c : block)
            c = char(random.generate());
        for (int i = 0; i < s_files; ++i) {
            const QString folder = source.filePath(QString("mods/%1").arg(i % s_folders));
            QDir().mkpath(folder);
            QFile file(folder + QString("/file-%1.bin").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file differs, so nothing can share blocks.
            block[0] = char(i);
            block[1] = char(i >> 8);
            QCOMPARE(file.write(block), qint64(block.size()));
        }
        QFile instanceJson(source.filePath("instance.json"));
        QVERIFY(instanceJson.open(QIODevice::WriteOnly));
        instanceJson.write("{}");
        instanceJson.close();

        const auto timeCp = [&] {
            QTemporaryDir target;
            QProcess cp;
            QElapsedTimer timer;
            timer.start();
            cp.start("cp", {"-r", source.path(), target.filePath("copy")});
            cp.waitForFinished(600000);
            if (cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0)
                return timer.elapsed();
            qWarning() << "cp -r failed:" << cp.readAllStandardError();
            return qint64(-1);
        };
        // As many `cp -r` side by side as the pool has threads, each taking the next folder: the copy that uses
        // the machine as the import does.
        const auto timeParallelCp = [&](std::optional<KeepBy> keep) {
            QTemporaryDir target;
            const QString copy = target.filePath("copy");
            QStringList folders;
            for (int i = 0; i < s_folders; ++i)
                folders << source.filePath(QString("mods/%1").arg(i));
            QElapsedTimer timer;
            timer.start();
            if (!QDir().mkpath(copy + "/mods") ||
                !QFile::copy(source.filePath("instance.json"), copy + "/instance.json"))
                return qint64(-1);
            std::vector<std::unique_ptr<QProcess>> running;
            bool failed = false;
            const auto finishOne = [&] {
                QProcess& cp = *running.front();
                cp.waitForFinished(600000);
                if (cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0) {
                    qWarning() << "cp -r side by side failed:" << cp.readAllStandardError();
                    failed = true;
                }
                running.erase(running.begin());
            };
            for (const QString& folder : std::as_const(folders)) {
                if (int(running.size()) >= QThread::idealThreadCount())
                    finishOne();
                running.push_back(std::make_unique<QProcess>());
                running.back()->start("cp", {"-r", folder, copy + "/mods/"});
            }
            while (!running.empty())
                finishOne();
            if (keep && !keepFolder(copy, *keep))
                failed = true;
            return failed ? qint64(-1) : timer.elapsed();
        };
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();
        FTBImportAPP::Modpack pack;
        pack.path = source.path();
        pack.name = "Bench";
        pack.mcVersion = "1.20.1";
        InstanceList& instances = *launcher.instances();
        const QStringList kept = instanceIds(instances);
        const auto importOnce = [&](qint64* stall) -> qint64 {
            auto* task = new FTBImportAPP::PackInstallTask(services, pack);
            task->setName(InstanceName("Bench", QString()));
            task->setIconKey("default");
            const qint64 ms = timeStagedRun(instances, task, stall);
            return removeInstancesBut(instances, kept) ? ms : -1;
        };

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        struct Figures
        {
            QList<qint64> cp, parallelCp, keptWhole, keptEach, ours;
            qint64 stall = 0;
        };
        std::array<Figures, 2> figures;
        // The source is read once before, so every copy finds it in the page cache.
        QVERIFY(timeCp() >= 0);
        for (int round = 0; round < s_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                Figures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] { phase.cp << timeCp(); }, [&] { phase.parallelCp << timeParallelCp({}); },
                            [&] { phase.keptWhole << timeParallelCp(KeepBy::FileSystem); },
                            [&] { phase.keptEach << timeParallelCp(KeepBy::EachFile); },
                            [&] { phase.ours << importOnce(&phase.stall); }});
            });
            for (const Figures& phase : figures)
                for (const QList<qint64>* runs :
                     {&phase.cp, &phase.parallelCp, &phase.keptWhole, &phase.keptEach, &phase.ours})
                    QVERIFY(runs->isEmpty() || runs->last() >= 0);
        }
        for (const bool busy : {false, true}) {
            const Figures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            const double ours = medianOf(phase.ours), parallel = medianOf(phase.parallelCp), cp = medianOf(phase.cp);
            const double whole = medianOf(phase.keptWhole), each = medianOf(phase.keptEach);
            const double kept = std::min(whole, each);
            qInfo().noquote() << QString(
                                     "%1 files, %2 MiB, %3, medians of %4 rounds: import %5 ms: %6x %7 cp -r side by "
                                     "side that keep their copies (goal at most %8x; syncing the file system %9 ms, "
                                     "syncing each file %10 ms), %11x them left to the system to write (%12 ms), "
                                     "%13x one cp -r (%14 ms); longest event-loop stall %15 ms")
                                     .arg(s_files)
                                     .arg(s_totalBytes >> 20)
                                     .arg(DiskPhases::name(busy))
                                     .arg(s_rounds)
                                     .arg(ours)
                                     .arg(ours / std::max(kept, 1.0), 0, 'f', 2)
                                     .arg(QThread::idealThreadCount())
                                     .arg(DownloadBaselines::keepingGoal, 0, 'f', 1)
                                     .arg(whole)
                                     .arg(each)
                                     .arg(ours / std::max(parallel, 1.0), 0, 'f', 2)
                                     .arg(parallel)
                                     .arg(ours / std::max(cp, 1.0), 0, 'f', 2)
                                     .arg(cp)
                                     .arg(phase.stall);
        }
        for (const bool busy : {false, true}) {
            const Figures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            QVERIFY2(medianOf(phase.ours) <=
                         std::min(medianOf(phase.keptWhole), medianOf(phase.keptEach)) * DownloadBaselines::keepingGoal,
                     qPrintable("more than 1.1 times the copy side by side that keeps its copies, " +
                                DiskPhases::name(busy)));
            QVERIFY(phase.stall < 100);
        }
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(FTBAppImportBench)
#include "FTBAppImportBench.moc"
