#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "InstancesLoadedHere.h"
#include "TestFiles.h"
#include "instances/InstanceList.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/DownloadBaselines.h"
#include "net/HttpMetaCache.h"
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"
#include "tasks/DurableWrites.h"

namespace {
constexpr int s_packFiles = 300;
constexpr int s_updateFiles = 5000;
// Of the update's files, this many have new bytes and this many moved.
constexpr int s_changed = 50;
constexpr int s_moved = 50;
// The pack job's width: the launcher's default number of concurrent downloads.
constexpr int s_parallel = 6;
// The install puts its files on disk, whose time for them swings from round to round: the median needs a few.
constexpr int s_rounds = 11;
// The update of 5,000 files is judged on its worst round.
constexpr int s_updateRounds = 5;

QByteArray mrpackBenchBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.generate());
    return bytes;
}

QJsonObject mrpackBenchEntry(const QString& path, const QByteArray& bytes, const QString& url)
{
    return {{"path", path},
            {"hashes",
             QJsonObject{
                 {"sha512", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex())}}},
            {"downloads", QJsonArray{url}}};
}

QByteArray mrpackBenchIndex(const QString& version, const QJsonArray& files)
{
    return QJsonDocument(QJsonObject{{"formatVersion", 1},
                                     {"game", "minecraft"},
                                     {"name", "Bench"},
                                     {"versionId", version},
                                     {"files", files},
                                     {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

// A 300-file Modrinth pack (64 KiB to 1 MiB each) installed from the loopback server as the platform page does it
// (its archive downloaded and imported, staged and committed) against the plain parallel download of the same files
// and the archive at the same width that keeps them, in rounds that take turns: at most 1.1 times that. An
// update of a 5,000-file pack against its 5,000-file predecessor never holds the event loop for 100 ms.
class ModrinthPackBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

    void installKeepsPaceWithPlainDownload()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        QRandomGenerator random(65);
        QMap<QString, QByteArray> files;
        for (int i = 0; i < s_packFiles; ++i)
            files.insert(QString("mod-%1.jar").arg(i),
                         mrpackBenchBytes(random, int(64 * 1024 + random.bounded(960 * 1024))));

        BenchServerThread server;
        QString base;
        // The pack's archive names the files' addresses, known once the server listens: it is served from here.
        struct Archive
        {
            QMutex mutex;
            QByteArray bytes;
        };
        const auto archive = std::make_shared<Archive>();
        QVERIFY(server.start([&](LoopbackHttpServer& served) {
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                served.route("GET", "/data/bench/" + it.key(), LoopbackHttpServer::Response::ok(it.value()));
            served.route("GET", "/packs/bench-v1.mrpack", [archive](const LoopbackHttpServer::Request&) {
                const QMutexLocker locked(&archive->mutex);
                return LoopbackHttpServer::Response::ok(archive->bytes);
            });
            // Modrinth knows none of the files: the metadata step asks once and writes nothing.
            served.route("POST", "/api/version_files", LoopbackHttpServer::Response::ok("{}"));
            base = served.url("/").toString();
        }));
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = base + "api";
        hosts.files = base;
        Modrinth::registerHosts(*launcher.services().net(), nullptr, hosts);

        QList<QUrl> urls;
        QJsonArray entries;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            urls << QUrl(base + "data/bench/" + it.key());
            entries.append(mrpackBenchEntry("mods/" + it.key(), it.value(), urls.last().toString()));
        }
        const QByteArray index = mrpackBenchIndex("v1", entries);
        QTemporaryDir packs;
        QVERIFY(ArchiveFixture::write(packs.filePath("bench-v1.mrpack"),
                                      {ArchiveFixture::file("modrinth.index.json", index)}));
        {
            const QMutexLocker locked(&archive->mutex);
            archive->bytes = readFixtureFile(packs.filePath("bench-v1.mrpack"));
        }
        const QUrl archiveUrl(base + "packs/bench-v1.mrpack");
        // The baselines fetch the archive too, and keep it as the launcher's download cache does, unsynced.
        const QList<QUrl> baselineUrls = urls + QList<QUrl>{archiveUrl};
        const QSet<int> archiveUnsynced{int(urls.size())};

        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();
        services.platforms = launcher.services().platforms();
        services.instances = launcher.instances();
        // Where a downloaded pack archive lands: the download cache.
        launcher.services().net()->metacache()->addBase("general", launcher.instancesPath() + "/../cache/general");
        const QStringList kept = instanceIds(*launcher.instances());
        const auto installOnce = [&](qint64* stall) -> qint64 {
            auto* task = new InstanceImportTask(services, archiveUrl, true, {});
            task->setName(InstanceName("Bench", "v1"));
            task->setIconKey("default");
            task->setGlobalSettings(launcher.globalSettings());
            const qint64 ms = timeStagedRun(*launcher.instances(), task, stall);
            // The archive's cache entry reaches the disk with the cache's save, off the install's path: landed here,
            // it is paid for outside any measurement.
            launcher.services().net()->metacache()->SaveNow();
            DurableWrites::waitForAll(60000);
            return removeInstancesBut(*launcher.instances(), kept) ? ms : -1;
        };
        qint64 packBytes = 0;
        for (const QByteArray& bytes : std::as_const(files))
            packBytes += bytes.size();
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        QList<qint64> floors;
        for (int round = 0; round < s_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] {
                                qint64 roundStall = 0;
                                phase.ours << installOnce(&roundStall);
                                phase.stall = std::max(phase.stall, roundStall);
                            },
                            [&] { phase.plain << DownloadBaselines::timePlainQt(baselineUrls, s_parallel); },
                            [&] { phase.keeping.measure(baselineUrls, s_parallel, {}, archiveUnsynced); }});
                if (!busy)
                    floors << DownloadBaselines::diskFloorMs(packBytes);
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()) &&
                    floors.last() > 0);
        }
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                qInfo().noquote() << figures[busy].summary(QString("%1 files, %2, medians of %3 rounds: install")
                                                               .arg(s_packFiles)
                                                               .arg(DiskPhases::name(busy))
                                                               .arg(s_rounds));
        qInfo().noquote() << DownloadBaselines::againstDiskFloor(packBytes, medianOf(floors), medianOf(figures[0].ours))
                          << "on the quiet disk; load" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty()) {
                QVERIFY2(figures[busy].meetsKeepingGoal(), qPrintable(DiskPhases::name(busy)));
                QVERIFY(figures[busy].stall < 100);
            }
    }

    void updateDiffDoesNotStallTheEventLoop()
    {
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        // File i keeps its bytes and path, or has new bytes, or moved; the server holds what has to be fetched.
        const auto newPathOf = [](int i) {
            return QString(i >= s_changed && i < s_changed + s_moved ? "mods/moved/m%1.jar" : "mods/m%1.jar").arg(i);
        };
        const auto bytesOf = [](int i, bool next) {
            return QByteArray("file ") + QByteArray::number(i) + (next && i < s_changed ? " changed" : "");
        };
        BenchServerThread server;
        QString base;
        QVERIFY(server.start([&](LoopbackHttpServer& http) {
            for (int i = 0; i < s_changed + s_moved; ++i)
                http.route("GET", "/" + newPathOf(i), LoopbackHttpServer::Response::ok(bytesOf(i, true)));
            http.route("POST", "/api/version_files", LoopbackHttpServer::Response::ok("{}"));
            base = http.url("/").toString();
        }));
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = base + "api";
        hosts.files = base;
        Modrinth::registerHosts(*launcher.services().net(), nullptr, hosts);
        QJsonArray oldEntries;
        QJsonArray newEntries;
        for (int i = 0; i < s_updateFiles; ++i) {
            const QString path = QString("mods/m%1.jar").arg(i);
            oldEntries.append(mrpackBenchEntry(path, bytesOf(i, false), base + path));
            newEntries.append(mrpackBenchEntry(newPathOf(i), bytesOf(i, true), base + newPathOf(i)));
        }

        // The installed predecessor: its settings, its kept index and its game folder.
        const QString old = launcher.instancesPath() + "/bench";
        writeFile(old + "/instance.cfg",
                  "[General]\nInstanceType=OneSix\nname=Bench v1\nManagedPack=true\nManagedPackType=modrinth\n"
                  "ManagedPackName=Bench\nManagedPackVersionName=v1\n");
        // Each round updates the same predecessor: its kept index and its game folder as the last round did not
        // leave them, on disk before the round's clock.
        const auto layOutPredecessor = [&] {
            writeFile(old + "/mrpack/modrinth.index.json", mrpackBenchIndex("v1", oldEntries));
            QDir(old + "/minecraft/mods").removeRecursively();
            // Every file the old index names is there, for the update to keep, replace or move.
            for (int i = 0; i < s_updateFiles; ++i)
                writeFile(QString("%1/minecraft/mods/m%2.jar").arg(old).arg(i), bytesOf(i, false));
            DownloadBaselines::settleDisk();
            return QFileInfo::exists(old + "/minecraft/mods/m0.jar");
        };
        QVERIFY(layOutPredecessor());
        loadInstancesHere(*launcher.instances());
        QCOMPARE(launcher.instances()->count(), 1);

        PackBenchAnswers answers;
        PackServices services;
        services.net = launcher.services().net();
        services.metadata = launcher.services().metadata();
        services.platforms = launcher.services().platforms();
        services.questions = &answers;
        services.instances = launcher.instances();
        // The goal holds for the worst round, on a quiet and on a busy disk.
        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        const std::optional<std::array<qint64, 2>> worst =
            phases.worstOver(s_updateRounds, [&](bool busy) -> std::optional<qint64> {
                if (!layOutPredecessor())
                    return std::nullopt;
                auto* task = new ModrinthCreationTask(services, QString(), launcher.globalSettings(), true, "bench");
                task->setName(InstanceName("Bench", "v2"));
                task->setIconKey("default");
                // Read as the task ends: the staging that takes it lets it go with the commit.
                qsizetype scheduled = -1;
                connect(task, &Task::succeeded, this, [&scheduled, task] { scheduled = task->filesToRemove().size(); });
                qint64 stall = 0;
                const qint64 ours = timeStagedRun(*launcher.instances(), task, &stall, [&](const QString& staging) {
                    writeFile(staging + "/modrinth.index.json", mrpackBenchIndex("v2", newEntries));
                    return true;
                });
                // Every file that changed or moved is fetched and laid over the instance, the moved ones' old copies
                // go, and each changed or moved file's old copy and its disabled twin were scheduled for removal.
                const int inMods = int(QDir(old + "/minecraft/mods").entryList(QDir::Files).size());
                const int moved = int(QDir(old + "/minecraft/mods/moved").entryList(QDir::Files).size());
                QFile changed(old + "/minecraft/mods/m0.jar");
                const bool laidOver = inMods == s_updateFiles - s_moved && moved == s_moved &&
                                      changed.open(QIODevice::ReadOnly) && changed.readAll() == bytesOf(0, true);
                qInfo().noquote() << QString(
                                         "%1 files against %1, staged and committed over the instance, %2: "
                                         "update %3 ms, %4 files in place (%5 moved), %6 scheduled for removal; "
                                         "longest event-loop stall %7 ms")
                                         .arg(s_updateFiles)
                                         .arg(DiskPhases::name(busy))
                                         .arg(ours)
                                         .arg(inMods + moved)
                                         .arg(moved)
                                         .arg(scheduled)
                                         .arg(stall);
                if (ours < 0 || !laidOver || scheduled != 2 * (s_changed + s_moved))
                    return std::nullopt;
                return stall;
            });
        QVERIFY(worst);
        qInfo().noquote() << QString("longest event-loop stall of %1 rounds: %2 ms quiet, %3 ms busy")
                                 .arg(s_updateRounds)
                                 .arg((*worst)[0])
                                 .arg((*worst)[1]);
        QVERIFY((*worst)[0] < 100 && (*worst)[1] < 100);
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(ModrinthPackBench)
#include "ModrinthPackBench.moc"
