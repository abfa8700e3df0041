#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"
#include "net/HttpMetaCache.h"
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"
#include "tasks/DurableWrites.h"

namespace {
constexpr int s_mods = 200;
constexpr int s_extract = 10;
constexpr int s_decomp = 5;
// The mod job's width: NetJob's built-in limit.
constexpr int s_parallel = 6;
constexpr int s_rounds = 5;
// The installs that find the download cache filled.
constexpr int s_secondRounds = 5;

QByteArray atlBenchBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.generate());
    return bytes;
}
QByteArray atlBenchZip(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    return ArchiveFixture::write(path, entries) ? readFile(path) : QByteArray();
}
}  // namespace

// A 200-mod pack version (64 KiB to 1 MiB each; 10 archives to unpack, 5 to take one file from) installed
// end to end, against a plain parallel download of the same files at the same width plus bsdtar unpacking
// the archives, the loop that keeps its files, in rounds that take turns on a quiet and on a busy disk: staged and
// committed into the instance list as the new-instance dialog does it and timed to the commit's end, at most 1.1
// times that on each, the event loop never held for 100 ms, and a second install asks for everything
// conditionally.
class ATLPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

    void installKeepsPaceWithPlainDownloadAndUnpack()
    {
        const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
        if (bsdtar.isEmpty())
            QSKIP("bsdtar is not installed");
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());

        QRandomGenerator random(68);
        QMap<QString, QByteArray> files;
        QJsonArray mods;
        QStringList archives;
        // What the install itself must put on disk: the placed mods and what the archives hold; and what the
        // download cache keeps beside them, every file as it was served.
        qint64 mustReachDisk = 0;
        qint64 cacheKeeps = 0;
        for (int i = 0; i < s_mods; ++i) {
            const int size = int(64 * 1024 + random.bounded(960 * 1024));
            QString type = "mods";
            QString file = QString("mod-%1.jar").arg(i);
            QByteArray bytes;
            if (i < s_extract) {
                type = "extract";
                file = QString("pack-%1.zip").arg(i);
                bytes = atlBenchZip(
                    {ArchiveFixture::file(QString("config/pack-%1/a.bin").arg(i), atlBenchBytes(random, size))});
            } else if (i < s_extract + s_decomp) {
                type = "decomp";
                file = QString("decomp-%1.zip").arg(i);
                bytes =
                    atlBenchZip({ArchiveFixture::file(QString("inner-%1.jar").arg(i), atlBenchBytes(random, size))});
            } else {
                bytes = atlBenchBytes(random, size);
            }
            mustReachDisk += size;
            cacheKeeps += bytes.size();
            if (type != "mods")
                archives << file;
            files.insert(file, bytes);
            QJsonObject mod{{"name", file},
                            {"version", "1"},
                            {"url", "mods/" + file},
                            {"file", file},
                            {"md5", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())},
                            {"download", "server"},
                            {"type", type},
                            {"client", true}};
            if (type == "extract") {
                mod.insert("extractTo", "root");
                mod.insert("extractFolder", "/config");
            }
            if (type == "decomp") {
                mod.insert("decompType", "mods");
                mod.insert("decompFile", QString("inner-%1.jar").arg(i));
            }
            mods.append(mod);
        }
        const QByteArray manifest =
            QJsonDocument(QJsonObject{{"version", "1"}, {"minecraft", "1.20.1"}, {"noConfigs", true}, {"mods", mods}})
                .toJson(QJsonDocument::Compact);

        BenchServerThread server;
        QString base;
        std::shared_ptr<QList<LoopbackHttpServer::Request>> requests;
        LoopbackHttpServer* http = nullptr;
        QVERIFY(server.start([&](LoopbackHttpServer& served) {
            http = &served;
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                served.route(
                    "GET", "/atl/mods/" + it.key(),
                    LoopbackHttpServer::Response::ok(it.value())
                        .header("ETag",
                                '"' + QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex() + '"'));
            served.route("GET", "/atl/packs/Bench/versions/1/Configs.json", LoopbackHttpServer::Response::ok(manifest));
            base = served.url("/atl/").toString();
        }));
        QList<QUrl> urls;
        // The archives the install unpacks stay only in the download cache, which it leaves to the system: the
        // loop that syncs each file leaves them so too.
        QSet<int> onlyUnpacked;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (archives.contains(it.key()))
                onlyUnpacked.insert(int(urls.size()));
            urls << QUrl(base + "mods/" + it.key());
        }

        // The plain loops: the same files at the same width, then bsdtar unpacking the archives; the keeping ones
        // put the files on disk as they come and what bsdtar wrote at its end, each in its own way.
        QTemporaryDir plainDir;
        QStringList archivePaths;
        for (const QString& archive : std::as_const(archives)) {
            archivePaths << plainDir.filePath(archive);
            writeFile(archivePaths.last(), files.value(archive));
        }
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        std::array<QList<qint64>, 2> plainDownloads, unpackRuns;
        const auto unpack = [&](std::optional<KeepBy> keep) {
            const QString out = plainDir.filePath("out");
            const qint64 unpacked = timeBsdtarEach(archivePaths, out, keep);
            QDir(out).removeRecursively();
            return unpacked;
        };
        const auto timePlain = [&](bool busy) {
            const qint64 downloaded = DownloadBaselines::timePlainQt(urls, s_parallel);
            const qint64 unpacked = unpack(std::nullopt);
            plainDownloads[busy] << downloaded;
            unpackRuns[busy] << unpacked;
            figures[busy].plain << (downloaded < 0 || unpacked < 0 ? -1 : downloaded + unpacked);
        };

        SettingsObject* settings = launcher.globalSettings();
        settings->registerSetting(ATLauncher::downloadUrlOverride.name(), QString());
        settings->set(ATLauncher::downloadUrlOverride.name(), base);
        launcher.services().net()->metacache()->addBase("ATLauncherPacks",
                                                        launcher.games().dataPath() + "/cache/ATLauncherPacks");
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();

        InstanceList& instances = *launcher.instances();
        const QStringList kept = instanceIds(instances);
        const auto installOnce = [&](qint64* stall, QString* stages) -> qint64 {
            auto* task = new ATLauncher::PackInstallTask(services, new AtlBenchAnswers, nullptr, "Bench", "1",
                                                         ATLauncher::InstallMode::Install);
            task->setName(InstanceName("Bench", "1"));
            task->setIconKey("default");
            const TaskStageTimes times(*task);
            const qint64 elapsed = timeStagedRun(instances, task, stall);
            *stages = times.summary();
            return removeInstancesBut(instances, kept) ? elapsed : -1;
        };
        // Each install fills an empty cache; the last one finds it filled.
        HttpMetaCache* cache = launcher.services().net()->metacache();
        // The cache empties itself on the pool; the install starts once it has.
        const auto emptied = [cache] {
            std::optional<bool> cleared;
            QObject receiver;
            cache->evictAll(&receiver, [&cleared](bool done) { cleared = done; });
            if (!QTest::qWaitFor([&] { return cleared.has_value(); }, 60000) || !*cleared)
                return false;
            // The removal of the cached files is behind before the install's clock starts.
            DownloadBaselines::settleDisk();
            return true;
        };
        QString firstStages;
        for (int round = 0; round < s_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] {
                                phase.ours << (emptied() ? installOnce(&phase.stall, &firstStages) : -1);
                                // The cache's spare copies reach the disk with its save, off the install's path;
                                // landed here, they are paid for outside any measurement.
                                cache->SaveNow();
                                DurableWrites::waitForAll(60000);
                            },
                            [&] { timePlain(busy); },
                            [&] {
                                phase.keeping.measure(
                                    urls, s_parallel, [&](KeepBy keep) { return unpack(keep); }, onlyUnpacked);
                            }});
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()));
        }

        qsizetype firstRun = 0;
        QMetaObject::invokeMethod(
            http, [&] { firstRun = http->requests().size(); }, Qt::BlockingQueuedConnection);
        // The installs that find the cache filled, judged on their worst round, on a quiet and on a busy disk.
        std::array<qint64, 2> secondStall{0, 0};
        QList<qint64> seconds;
        QString secondStages;
        for (int round = 0; round < s_secondRounds; ++round) {
            phases.round(round, [&](bool busy) {
                QString stages;
                seconds << installOnce(&secondStall[busy], &stages);
                if (secondStages.isEmpty())
                    secondStages = stages;
            });
        }
        QVERIFY(!seconds.contains(-1));
        int conditional = 0;
        int modRequests = 0;
        QMetaObject::invokeMethod(
            http,
            [&] {
                const QList<LoopbackHttpServer::Request> all = http->requests();
                for (const LoopbackHttpServer::Request& request : all.mid(firstRun)) {
                    if (!request.path.startsWith("/atl/mods/"))
                        continue;
                    ++modRequests;
                    conditional += !request.header("If-None-Match").isEmpty();
                }
            },
            Qt::BlockingQueuedConnection);

        QTemporaryDir diskDir;
        const qint64 diskFloor = timeDiskWrite(diskDir.path(), mustReachDisk);
        const qint64 diskFloorWithCache = timeDiskWrite(diskDir.path(), mustReachDisk + cacheKeeps);
        QVERIFY(diskFloor >= 0 && diskFloorWithCache >= 0);
        qInfo().noquote() << QString(
                                 "stages: %1; second install: %2; the install puts %3 MiB on disk, which alone "
                                 "takes %4 ms in one file; with the download cache's own copy %5 MiB, %6 ms")
                                 .arg(firstStages, secondStages)
                                 .arg(double(mustReachDisk) / (1024 * 1024), 0, 'f', 1)
                                 .arg(diskFloor)
                                 .arg(double(mustReachDisk + cacheKeeps) / (1024 * 1024), 0, 'f', 1)
                                 .arg(diskFloorWithCache);
        for (const bool busy : {false, true}) {
            const PackFigures& phase = figures[busy];
            if (phase.ours.isEmpty())
                continue;
            qInfo().noquote() << phase.summary(QString("%1 mods (%2 extract, %3 decomp), %4, medians of %5 rounds: "
                                                       "install")
                                                   .arg(s_mods)
                                                   .arg(s_extract)
                                                   .arg(s_decomp)
                                                   .arg(DiskPhases::name(busy))
                                                   .arg(s_rounds));
            qInfo().noquote() << QString(
                                     "shares: the faster keeping loop %1; the plain loop download %2 ms + bsdtar "
                                     "%3 ms")
                                     .arg(phase.keeping.fasterShares("download", "bsdtar"))
                                     .arg(medianOf(plainDownloads[busy]))
                                     .arg(medianOf(unpackRuns[busy]));
        }
        qInfo().noquote() << QString(
                                 "second install, median of %1: %2 ms, %3 of %4 mod requests conditional, longest "
                                 "event-loop stall %5 ms quiet, %6 ms busy; load %7")
                                 .arg(seconds.size())
                                 .arg(medianOf(seconds))
                                 .arg(conditional)
                                 .arg(modRequests)
                                 .arg(secondStall[0])
                                 .arg(secondStall[1])
                                 .arg(loadAverage());
        QCOMPARE(modRequests, s_mods * int(seconds.size()));
        QCOMPARE(conditional, modRequests);
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty()) {
                QVERIFY2(figures[busy].meetsKeepingGoal(), qPrintable(DiskPhases::name(busy)));
                QVERIFY(figures[busy].stall < 100);
            }
        QVERIFY(secondStall[0] < 100 && secondStall[1] < 100);
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(ATLPackBench)
#include "ATLPackBench.moc"
