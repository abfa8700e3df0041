/*
 * Serves randomly filled files and a manifest that lists them from a loopback server, then times a
 * pack install against plain downloads of the same URLs. The server has to be started first,
 * because its set-up callback fills in the base address from which both the download list and the
 * API override are built. Each round adds its times to one set of figures per disk state, and a
 * failed round ends the test. Medians are printed for each disk state that ran before either is
 * held to the goal.
 */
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
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"

namespace {
constexpr int s_files = 200;
constexpr int s_fileSize = 100 * 1024;
// An odd count, so the median is a time that was really measured.
constexpr int s_rounds = 7;
}  // namespace

// A 200-file FTB pack version (100 KiB each, every file's SHA-1 checked) installed one file at a time,
// staged and committed into the instance list as the new-instance dialog does it and timed to the commit's end,
// against the plain sequential QNetworkAccessManager loop over the same files that keeps them, in rounds that
// take turns, on a quiet and on a busy disk: at most 1.1 times that on each.
class FTBPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test function.
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

    void installKeepsPaceWithPlainSequentialDownload()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        // The fixed seed gives every run of the benchmark the same file contents.
        QRandomGenerator random(70);
        // The map iterates in key order (mod-0, mod-1, mod-10, mod-100, ...), so the manifest and
        // the URL list below name the files in the same sequence.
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
                // The size is read before the append, so the entries are numbered from 0 to 199.
                entries.append(ftbBenchFile(int(entries.size()), it.key(), served.url("/files/" + it.key()).toString(),
                                            it.value()));
            }
            const QJsonObject manifest = ftbBenchVersion(entries);
            // The "/ftb" prefix must match the one in the API override set below, or the install
            // would not find its manifest here.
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
        InstanceList& instances = *launcher.instances();
        // Taken before the first install, so that removing every other instance after a run brings
        // the list back to this state.
        const QStringList kept = instanceIds(instances);
        const auto installOnce = [&](qint64* stall) -> qint64 {
            auto* task = new FTB::PackInstallTask(services, nullptr, settings, pack, "1");
            task->setName(InstanceName("Bench", "1"));
            task->setIconKey("default");
            // Made before the run starts, so it is there to follow the task from its first stage.
            const TaskStageTimes times(*task);
            const qint64 elapsed = timeStagedRun(instances, task, stall);
            stages << times.summary();
            // The clean-up comes after the time is taken and so is not counted in it. If it fails,
            // the run is recorded as -1, since a leftover instance would change what later rounds
            // start from.
            return removeInstancesBut(instances, kept) ? elapsed : -1;
        };

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        // Indexed by the busy flag: 0 holds the quiet disk's figures, 1 the busy disk's.
        std::array<PackFigures, 2> figures;
        for (int round = 0; round < s_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(round, {[&] { phase.ours << installOnce(&phase.stall); },
                                                   [&] { phase.plain << DownloadBaselines::timePlainQt(urls, 1); },
                                                   [&] { phase.keeping.measure(urls, 1); }});
            });
            // Checked here and not in the lambdas, where a failing QVERIFY would return only from
            // the lambda and let the rounds go on.
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()));
        }
        qInfo().noquote() << "stages of each install: " + stages.join("; ");
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                qInfo().noquote() << figures[busy].summary(
                    QString("%1 files of %2 KiB one at a time, %3, medians of %4 rounds: install")
                        .arg(s_files)
                        .arg(s_fileSize / 1024)
                        .arg(DiskPhases::name(busy))
                        .arg(s_rounds));
        qInfo().noquote() << "load:" << loadAverage();
        // A second loop, because QVERIFY2 leaves the function on failure: a miss on the quiet disk
        // would otherwise hide the busy disk's figures.
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                QVERIFY2(figures[busy].meetsKeepingGoal(), qPrintable(DiskPhases::name(busy)));
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(FTBPackBench)
#include "FTBPackBench.moc"
