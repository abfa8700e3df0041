#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

#include "GameCreationFixture.h"
#include "filesystem/FileIO.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "net/DownloadBaselines.h"

namespace {
constexpr int s_files = 20000;
constexpr qint64 s_totalBytes = 1LL << 30;
constexpr int s_folders = 200;
}  // namespace

// An FTB App instance of 20,000 files (1 GiB in all) imported, against `cp -r` of the same folder. The import
// leaves its files to the system to write, as `cp -r` does: at most 1.1 times that copy, and the event loop never
// held for 100 ms. The copies that keep their files (the file system synced at the end, or each file) are printed
// beside it.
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

        const auto timeCp = [&](std::optional<KeepBy> keep) -> qint64 {
            QTemporaryDir target;
            QProcess cp;
            QElapsedTimer timer;
            timer.start();
            cp.start("cp", {"-r", source.path(), target.filePath("copy")});
            cp.waitForFinished(600000);
            if (cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0)
                return -1;
            if (keep && !keepFolder(target.filePath("copy"), *keep))
                return -1;
            return timer.elapsed();
        };
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();
        FTBImportAPP::Modpack pack;
        pack.path = source.path();
        pack.name = "Bench";
        pack.mcVersion = "1.20.1";
        const auto importOnce = [&](qint64* stall) -> qint64 {
            QTemporaryDir staging;
            FTBImportAPP::PackInstallTask task(services, pack);
            task.setName(InstanceName("Bench", QString()));
            task.setGlobalSettings(launcher.globalSettings());
            task.setStagingPath(staging.path());
            task.setIconKey("default");
            return timeTaskRun(task, stall);
        };

        QList<qint64> cpRuns, keptWholeRuns, keptEachRuns, ourRuns;
        qint64 stall = 0;
        // The first copy also warms the page cache for both.
        for (int round = 0; round < 2; ++round) {
            const qint64 cp = timeCp(std::nullopt);
            const qint64 keptWhole = timeCp(KeepBy::FileSystem);
            const qint64 keptEach = timeCp(KeepBy::EachFile);
            QVERIFY(cp >= 0 && keptWhole >= 0 && keptEach >= 0);
            cpRuns << cp;
            keptWholeRuns << keptWhole;
            keptEachRuns << keptEach;
            qint64 roundStall = 0;
            const qint64 ours = importOnce(&roundStall);
            QVERIFY(ours >= 0);
            ourRuns << ours;
            stall = std::max(stall, roundStall);
        }
        // The better of two for both: the machine is shared, and its noise only ever adds.
        const auto best = [](const QList<qint64>& runs) {
            return double(*std::min_element(runs.cbegin(), runs.cend()));
        };
        const double cp = best(cpRuns), ours = best(ourRuns);
        const double keptWhole = best(keptWholeRuns), keptEach = best(keptEachRuns);
        const double kept = std::min(keptWhole, keptEach);
        qInfo().noquote() << QString(
                                 "%1 files, %2 MiB, best of 2: import %3 ms: %4x cp -r as it comes (%5 ms; goal at "
                                 "most %6x); %7x the faster cp -r keeping its files (syncing the file system %8 ms, "
                                 "syncing each file %9 ms); longest event-loop stall %10 ms")
                                 .arg(s_files)
                                 .arg(s_totalBytes >> 20)
                                 .arg(ours)
                                 .arg(ours / std::max(cp, 1.0), 0, 'f', 2)
                                 .arg(cp)
                                 .arg(DownloadBaselines::keepingGoal, 0, 'f', 1)
                                 .arg(ours / std::max(kept, 1.0), 0, 'f', 2)
                                 .arg(keptWhole)
                                 .arg(keptEach)
                                 .arg(stall);
        QVERIFY(ours <= cp * DownloadBaselines::keepingGoal);
        QVERIFY(stall < 100);
    }
};

// Copying a gigabyte several times outlasts Qt Test's five minutes per function on a busy machine.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    QCoreApplication application(argc, argv);
    FTBAppImportBench bench;
    return QTest::qExec(&bench, argc, argv);
}
#include "FTBAppImportBench.moc"
