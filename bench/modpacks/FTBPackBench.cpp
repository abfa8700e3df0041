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
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"

namespace {
constexpr int s_files = 200;
constexpr int s_fileSize = 100 * 1024;
constexpr int s_rounds = 7;
}  // namespace

// A 200-file FTB pack version (100 KiB each, every file's SHA-1 checked) installed one file at a time,
// against the plain sequential QNetworkAccessManager loop over the same files that keeps them, in rounds that
// take turns: at most 1.1 times that.
class FTBPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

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
        DownloadBaselines::KeepingLoops keeping;
        QList<qint64> ourRuns;
        qint64 stall = 0;
        for (int round = 0; round < s_rounds; ++round) {
            DownloadBaselines::inTurns(round, {[&] {
                                                   qint64 roundStall = 0;
                                                   ourRuns << installOnce(&roundStall);
                                                   stall = std::max(stall, roundStall);
                                               },
                                               [&] { plainRuns << DownloadBaselines::timePlainQt(urls, 1); },
                                               [&] { keeping.measure(urls, 1); }});
            QVERIFY(ourRuns.last() >= 0 && plainRuns.last() >= 0 && keeping.lastSucceeded());
        }
        const double ours = medianOf(ourRuns);
        qInfo().noquote() << "stages of each install: " + stages.join("; ");
        qInfo().noquote() << DownloadBaselines::againstKeepingLoop(
            QString("%1 files of %2 KiB one at a time, medians of %3 rounds: install")
                .arg(s_files)
                .arg(s_fileSize / 1024)
                .arg(s_rounds),
            ours, keeping, medianOf(plainRuns));
        qInfo().noquote() << QString("longest event-loop stall %1 ms; load %2").arg(stall).arg(loadAverage());
        QVERIFY(DownloadBaselines::meetsKeepingGoal(ours, keeping));
    }
};

QTEST_GUILESS_MAIN(FTBPackBench)
#include "FTBPackBench.moc"
