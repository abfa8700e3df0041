#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "GameCreationFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"

namespace {
constexpr int s_files = 200;
constexpr int s_fileSize = 100 * 1024;
}  // namespace

// A 200-file FTB pack version (100 KiB each, every file's SHA-1 checked) installed one file at a time,
// against a plain sequential QNetworkAccessManager loop over the same files: at most 1.3 times that.
class FTBPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installKeepsPaceWithPlainSequentialDownload()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        QRandomGenerator random(70);
        QMap<QString, QByteArray> files;
        for (int i = 0; i < s_files; ++i) {
            QByteArray bytes(s_fileSize, Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.generate());
            files.insert(QString("mod-%1.jar").arg(i), bytes);
        }

        BenchServerThread server;
        QString base;
        QVERIFY(server.start([&](LoopbackHttpServer& served) {
            base = served.url("").toString();
            QJsonArray entries;
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                served.route("GET", "/files/" + it.key(), LoopbackHttpServer::Response::ok(it.value()));
                entries.append(ftbBenchFile(int(entries.size()), it.key(), served.url("/files/" + it.key()).toString(),
                                            it.value()));
            }
            const QJsonObject manifest = ftbBenchVersion(entries);
            served.route("GET", "/ftb/modpack/1/2",
                         LoopbackHttpServer::Response::ok(QJsonDocument(manifest).toJson(QJsonDocument::Compact)));
        }));
        QList<QUrl> urls;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            urls << QUrl(base + "/files/" + it.key());

        SettingsObject* settings = launcher.globalSettings();
        FTB::apiUrlOverride.registerOn(*settings);
        FTB::apiUrlOverride.set(*settings, base + "/ftb");
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();
        const FTB::Modpack pack = ftbBenchPack("Bench");

        QStringList stages;
        const auto installOnce = [&](qint64* stall) -> qint64 {
            QTemporaryDir staging;
            FTB::PackInstallTask task(services, nullptr, settings, pack, "1");
            task.setName(InstanceName("Bench", "1"));
            task.setGlobalSettings(settings);
            task.setStagingPath(staging.path());
            const TaskStageTimes times(task);
            const qint64 elapsed = timeTaskRun(task, stall);
            stages << times.summary();
            return elapsed;
        };

        QList<qint64> plainRuns;
        QList<qint64> alongsideRuns;
        QList<qint64> ourRuns;
        qint64 stall = 0;
        for (int round = 0; round < 3; ++round) {
            const qint64 plain = DownloadBaselines::timePlainQt(urls, 1);
            QVERIFY(plain >= 0);
            plainRuns << plain;
            qint64 roundStall = 0;
            const qint64 ours = installOnce(&roundStall);
            QVERIFY(ours >= 0);
            ourRuns << ours;
            stall = std::max(stall, roundStall);
        }
        // After every install, so their syncs leave no less for the installs to do.
        QList<qint64> syncedRuns;
        for (int round = 0; round < 3; ++round) {
            const qint64 synced = DownloadBaselines::timePlainQtSynced(urls, 1);
            QVERIFY(synced >= 0);
            syncedRuns << synced;
            const qint64 alongside = DownloadBaselines::timePlainQtSyncedAlongside(urls, 1);
            QVERIFY(alongside >= 0);
            alongsideRuns << alongside;
        }
        const double plain = medianOf(plainRuns);
        const double ours = medianOf(ourRuns);
        const double synced = medianOf(syncedRuns);
        const double alongside = medianOf(alongsideRuns);
        qInfo().noquote() << "stages of each install: " + stages.join("; ");
        qInfo().noquote() << QString("plain sequential loop with every file synced %1 ms (install %2x of that)")
                                 .arg(synced)
                                 .arg(ours / std::max(synced, 1.0), 0, 'f', 2);
        // What keeping the files costs this disk and machine, done the plainest way: the floor for the install.
        qInfo().noquote() << QString(
                                 "plain sequential loop with its files synced alongside, 16 at a time, %1 ms "
                                 "(%2x the plain loop; install %3x of that)")
                                 .arg(alongside)
                                 .arg(alongside / std::max(plain, 1.0), 0, 'f', 2)
                                 .arg(ours / std::max(alongside, 1.0), 0, 'f', 2);
        qInfo().noquote() << QString(
                                 "%1 files of %2 KiB one at a time: install %3 ms, plain sequential loop %4 ms "
                                 "(%5x, median of 3); longest event-loop stall %6 ms")
                                 .arg(s_files)
                                 .arg(s_fileSize / 1024)
                                 .arg(ours)
                                 .arg(plain)
                                 .arg(ours / std::max(plain, 1.0), 0, 'f', 2)
                                 .arg(stall);
        QVERIFY(ours <= plain * 1.3);
    }
};

QTEST_GUILESS_MAIN(FTBPackBench)
#include "FTBPackBench.moc"
