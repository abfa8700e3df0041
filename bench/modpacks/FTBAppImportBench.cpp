#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "GameCreationFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"

namespace {
constexpr int s_files = 20000;
constexpr qint64 s_totalBytes = 1LL << 30;
constexpr int s_folders = 200;
}  // namespace

// An FTB App instance of 20,000 files (1 GiB in all) imported, against `cp -r` of the same folder: at most
// twice its time, and the event loop never held for 100 ms.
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

        const auto timeCp = [&]() -> qint64 {
            QTemporaryDir target;
            QProcess cp;
            QElapsedTimer timer;
            timer.start();
            cp.start("cp", {"-r", source.path(), target.filePath("copy")});
            cp.waitForFinished(600000);
            return cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0 ? timer.elapsed() : -1;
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

        QList<qint64> cpRuns;
        QList<qint64> ourRuns;
        qint64 stall = 0;
        // The first copy also warms the page cache for both.
        for (int round = 0; round < 2; ++round) {
            const qint64 cp = timeCp();
            QVERIFY(cp >= 0);
            cpRuns << cp;
            qint64 roundStall = 0;
            const qint64 ours = importOnce(&roundStall);
            QVERIFY(ours >= 0);
            ourRuns << ours;
            stall = std::max(stall, roundStall);
        }
        // The better of two for both: the machine is shared, and its noise only ever adds.
        const double cp = double(*std::min_element(cpRuns.cbegin(), cpRuns.cend()));
        const double ours = double(*std::min_element(ourRuns.cbegin(), ourRuns.cend()));
        qInfo().noquote() << QString(
                                 "%1 files, %2 MiB: import %3 ms, cp -r %4 ms (%5x, best of 2); longest "
                                 "event-loop stall %6 ms")
                                 .arg(s_files)
                                 .arg(s_totalBytes >> 20)
                                 .arg(ours)
                                 .arg(cp)
                                 .arg(ours / std::max(cp, 1.0), 0, 'f', 2)
                                 .arg(stall);
        QVERIFY(ours <= cp * 2);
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
