#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/PlatformRegistry.h"
#include "net/DownloadBaselines.h"
#include "net/HttpMetaCache.h"
#include "support/DiskPhases.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"
#include "support/LongBenchMain.h"
#include "tasks/DurableWrites.h"

// Installing a CurseForge pack of 300 mods (64 KiB to 1 MiB each, as mods come) with their metadata records, as a
// player's install writes them, from the loopback server against a plain parallel download of the same files at the
// same width that keeps them, in rounds that take turns, on a quiet and on a busy disk. The install downloads the
// pack's archive and imports it, staged and committed into the instance list, as the platform page does it, and is
// timed to the commit's end; the baselines fetch the archive too. Targets on
// each disk: at most 1.1 times that, exactly 2 CurseForge requests, and no event-loop stall of 100 ms or more.
namespace {
constexpr int g_files = 300;
// The pack's files go to disk, whose time for them swings from round to round: the median needs a few.
constexpr int g_rounds = 11;

using Response = LoopbackHttpServer::Response;
}  // namespace

class CurseForgePackBench : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    QList<QUrl> m_urls;
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();

    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }
    // The requests in flight of the launcher's download jobs, for the plain Qt loop.
    int downloadWidth() const
    {
        const int width = m_launcher->services().net()->numberOfConcurrentDownloads();
        return width > 0 ? width : 6;
    }

    // The whole pack installed as the platform page does it: its archive downloaded, imported, staged and committed
    // into the list; its time in ms to the end of the commit, or -1. The instance is deleted again afterwards.
    qint64 timePack(const QUrl& archive, qint64* stall)
    {
        InstanceList& instances = *m_launcher->instances();
        const QStringList kept = instanceIds(instances);
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata()};
        services.instances = &instances;
        services.totalRamMiB = [] { return quint64(16384); };
        // As a player's install has them: each mod gets its metadata record.
        services.platforms = &m_platforms;
        auto* task = new InstanceImportTask(services, archive, true, {});
        task->setName(InstanceName("Pack", "1"));
        task->setIconKey("default");
        task->setGlobalSettings(m_launcher->globalSettings());
        qint64 runStall = 0;
        const qint64 ms = timeStagedRun(instances, task, &runStall);
        // The archive's cache entry reaches the disk with the cache's save, off the install's path: landed here, it
        // is paid for outside any measurement.
        m_launcher->services().net()->metacache()->SaveNow();
        DurableWrites::waitForAll(60000);
        *stall = std::max(*stall, runStall);
        const QString game = newGameRoot(instances, kept);
        const qsizetype mods = QDir(game + "/mods").entryList(QDir::Files).size();
        const qsizetype records = QDir(game + "/mods/.index").entryList({"*.pw.toml"}, QDir::Files).size();
        if (!removeInstancesBut(instances, kept) || ms < 0 || game.isEmpty())
            return -1;
        if (mods != g_files || records != g_files) {
            qWarning() << "the pack has" << mods << "mods and" << records << "metadata records, not" << g_files;
            return -1;
        }
        return ms;
    }

private Q_SLOTS:
    void initTestCase()
    {
        startAsTheLauncherDoes();
        hideDebugOutput();
    }

    void packAgainstPlainDownload()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*server(), "/curseforge/v1");
        m_curseForge->install(*m_launcher->services().net(), nullptr);
        // Where a downloaded pack archive lands: the download cache.
        m_launcher->services().net()->metacache()->addBase("general",
                                                           m_launcher->instancesPath() + "/../cache/general");

        QRandomGenerator generator(7);
        QJsonArray records;
        QJsonArray projects;
        QJsonArray entries;
        qint64 totalBytes = 0;
        for (int i = 0; i < g_files; ++i) {
            const int fileId = 1000 + i;
            const int projectId = 1 + i;
            const int size = (64 + i * 37 % 961) * 1024;
            totalBytes += size;
            QByteArray bytes(size, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
            const QString path = QString("/dl/%1/mod%1.jar").arg(fileId);
            server()->route("GET", path, Response::ok(bytes));
            m_urls << server()->url(path);
            QJsonObject record =
                CurseForgeFixtures::file(fileId, projectId, "2024-01-10", {"1.20.1"}, QString("mod%1.jar").arg(fileId));
            record.insert("downloadUrl", server()->url(path).toString());
            record.insert("hashes",
                          QJsonArray{QJsonObject{
                              {"value", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())},
                              {"algo", 1}}});
            records << record;
            QJsonObject project = CurseForgeFixtures::project(projectId, QString("mod-%1").arg(projectId), "Mod");
            project.insert("classId", 6);
            projects << project;
            entries << QJsonObject{{"projectID", projectId}, {"fileID", fileId}, {"required", true}};
        }
        m_curseForge->serveData("POST", "/mods/files", records);
        m_curseForge->serveData("POST", "/mods", projects);
        const QByteArray manifest = QJsonDocument(QJsonObject{{"manifestType", "minecraftModpack"},
                                                              {"manifestVersion", 1},
                                                              {"minecraft", QJsonObject{{"version", "1.20.1"}}},
                                                              {"name", "Bench"},
                                                              {"files", entries}})
                                        .toJson();
        // The pack's archive, as CurseForge hands it out: the baselines fetch it too, and keep it as the launcher's
        // download cache does, unsynced.
        QTemporaryDir packs;
        QVERIFY(ArchiveFixture::write(packs.filePath("pack-1.zip"), {ArchiveFixture::file("manifest.json", manifest)}));
        server()->route("GET", "/packs/pack-1.zip", Response::ok(readFixtureFile(packs.filePath("pack-1.zip"))));
        const QUrl archive = server()->url("/packs/pack-1.zip");
        const QList<QUrl> baselineUrls = m_urls + QList<QUrl>{archive};
        const QSet<int> archiveUnsynced{int(m_urls.size())};

        QTemporaryDir scratch;
        DiskPhases phases(scratch.path());
        std::array<PackFigures, 2> figures;
        QList<qint64> floors;
        int requestsPerPack = -1;
        for (int round = 0; round < g_rounds; ++round) {
            phases.round(round, [&](bool busy) {
                PackFigures& phase = figures[busy];
                DownloadBaselines::inTurns(
                    round, {[&] {
                                const int before = m_curseForge->requestCount();
                                phase.ours << timePack(archive, &phase.stall);
                                requestsPerPack = m_curseForge->requestCount() - before;
                            },
                            [&] { phase.plain << DownloadBaselines::timePlainQt(baselineUrls, downloadWidth()); },
                            [&] { phase.keeping.measure(baselineUrls, downloadWidth(), {}, archiveUnsynced); }});
                if (!busy)
                    floors << DownloadBaselines::diskFloorMs(totalBytes);
            });
            QVERIFY(figures[0].lastSucceeded() && (!phases.haveBusy() || figures[1].lastSucceeded()) &&
                    floors.last() > 0);
            QCOMPARE(requestsPerPack, 2);
        }
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty())
                qInfo().noquote() << figures[busy].summary(QString("%1 files, %2 MiB, %3, medians of %4 rounds: pack")
                                                               .arg(g_files)
                                                               .arg(totalBytes >> 20)
                                                               .arg(DiskPhases::name(busy))
                                                               .arg(g_rounds));
        qInfo().noquote() << DownloadBaselines::againstDiskFloor(totalBytes, medianOf(floors),
                                                                 medianOf(figures[0].ours))
                          << "on the quiet disk;" << requestsPerPack << "CurseForge requests; load" << loadAverage();
        for (const bool busy : {false, true})
            if (!figures[busy].ours.isEmpty()) {
                QVERIFY2(figures[busy].meetsKeepingGoal(),
                         qPrintable("more than 1.1 times the plain download that keeps its files, " +
                                    DiskPhases::name(busy)));
                QVERIFY2(figures[busy].stall < 100, "the event loop stalled for 100 ms or more");
            }
        m_curseForge.reset();
        m_launcher.reset();
    }
};

QUILL_LONG_BENCH_GUILESS_MAIN(CurseForgePackBench)
#include "CurseForgePackBench.moc"
