#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "GameCreationFixture.h"
#include "modpacks/BenchProbes.h"
#include "modpacks/curseforge/FlameCreationTask.h"
#include "modplatform/PlatformRegistry.h"
#include "net/DownloadBaselines.h"
#include "support/LauncherStart.h"
#include "support/LoadAverage.h"

// Installing a CurseForge pack of 300 mods (64 KiB to 1 MiB each, as mods come) with their metadata records, as a
// player's install writes them, from the loopback server against a plain parallel download of the same files at the
// same width that keeps them, in rounds that take turns. Targets: at most 1.1 times that, exactly 2 CurseForge
// requests, and no event-loop stall of 100 ms or more.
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

    // The whole pack into a fresh staging folder; its time in ms, or -1.
    qint64 timePack(const QByteArray& manifest, qint64* stall)
    {
        QTemporaryDir staging;
        QFile file(staging.filePath("manifest.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(manifest) != manifest.size())
            return -1;
        file.close();
        PackServices services{m_launcher->services().net(), m_launcher->services().metadata()};
        services.totalRamMiB = [] { return quint64(16384); };
        // As a player's install has them: each mod gets its metadata record.
        services.platforms = &m_platforms;
        auto task = makeShared<FlameCreationTask>(services, staging.path(), m_launcher->globalSettings(), true,
                                                  QString(), QString());
        task->setName(InstanceName("Pack", "1"));
        task->setIconKey("default");
        qint64 runStall = 0;
        const qint64 ms = timeTaskRun(*task, &runStall);
        *stall = std::max(*stall, runStall);
        if (ms < 0)
            return -1;
        if (QDir(staging.filePath("minecraft/mods")).entryList(QDir::Files).size() != g_files)
            return -1;
        const QStringList records =
            QDir(staging.filePath("minecraft/mods/.index")).entryList({"*.pw.toml"}, QDir::Files);
        if (records.size() != g_files) {
            qWarning() << "the pack's mods have" << records.size() << "metadata records, not" << g_files;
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

        QList<qint64> plain, ours, floors;
        DownloadBaselines::KeepingLoops keeping;
        qint64 stall = 0;
        int requestsPerPack = -1;
        for (int round = 0; round < g_rounds; ++round) {
            DownloadBaselines::inTurns(round,
                                       {[&] {
                                            const int before = m_curseForge->requestCount();
                                            ours << timePack(manifest, &stall);
                                            requestsPerPack = m_curseForge->requestCount() - before;
                                        },
                                        [&] { plain << DownloadBaselines::timePlainQt(m_urls, downloadWidth()); },
                                        [&] { keeping.measure(m_urls, downloadWidth()); }});
            floors << DownloadBaselines::diskFloorMs(totalBytes);
            QVERIFY(ours.last() >= 0 && plain.last() >= 0 && keeping.lastSucceeded() && floors.last() > 0);
        }
        qInfo().noquote() << DownloadBaselines::againstKeepingLoop(
            QString("%1 files, %2 MiB, medians of %3 rounds: pack").arg(g_files).arg(totalBytes >> 20).arg(g_rounds),
            medianOf(ours), keeping, medianOf(plain));
        qInfo().noquote() << DownloadBaselines::againstDiskFloor(totalBytes, medianOf(floors), medianOf(ours));
        qInfo().noquote() << QString("%1 CurseForge requests; longest event-loop stall %2 ms; load %3")
                                 .arg(requestsPerPack)
                                 .arg(stall)
                                 .arg(loadAverage());
        QCOMPARE(requestsPerPack, 2);
        QVERIFY2(DownloadBaselines::meetsKeepingGoal(medianOf(ours), keeping),
                 "more than 1.1 times the plain download that keeps its files");
        QVERIFY2(stall < 100, "the event loop stalled for 100 ms or more");
        m_curseForge.reset();
        m_launcher.reset();
    }
};

QTEST_GUILESS_MAIN(CurseForgePackBench)
#include "CurseForgePackBench.moc"
