/*
 * Runs Technic::SingleZipPackInstallTask end to end against a loopback HTTP server and checks what
 * it leaves on disk. A test sets up a route, builds a task with makeTask, runs it through outcome,
 * which folds the result into one string, and then looks at the staging folder, the cache or the
 * server's request log. The fixtures are shared members rebuilt around each test function. Tests
 * that install twice replace only the staging folder, so the second task starts with an empty
 * target but the same cache.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "NetTestFixture.h"
#include "PackSyncProbe.h"
#include "TechnicPackFixture.h"
#include "TestRegistry.h"
#include "modpacks/PackFiles.h"
#include "modpacks/technic/SingleZipPackInstallTask.h"
#include "tasks/DurableWrites.h"

using Response = LoopbackHttpServer::Response;
using namespace TechnicPackFixture;

// A Technic pack served as one archive: downloaded through the cache, extracted into the game folder,
// processed into components.
class SingleZipPackInstallTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<GameFixture> m_games;
    // Both makeTask and game read this path when they are called. A test that swaps the folder
    // must do so before it makes the next task, or the task and the checks would use different
    // folders.
    std::unique_ptr<QTemporaryDir> m_staging;

    // Returns a configured task that has not been started. The address is passed on unchecked, so
    // a test can hand the task an address it must refuse.
    std::unique_ptr<Technic::SingleZipPackInstallTask> makeTask(const QUrl& url, const QString& game = "1.12.2")
    {
        auto task =
            std::make_unique<Technic::SingleZipPackInstallTask>(*m_net->context(), m_games->metadata(), url, game);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("technic_pack.png");
        task->setGlobalSettings(m_games->globalSettings());
        task->setStagingPath(m_staging->path());
        return task;
    }
    // Gives "ok", the task's own fail reason, or "timed out". Comparing this string instead of a
    // bool makes a failed QCOMPARE print why the install failed.
    QString outcome(Task* task)
    {
        if (!runToEnd(task, 20000))
            return "timed out";
        return task->wasSuccessful() ? QString("ok") : task->failReason();
    }
    QString game(const QString& relative) const { return m_staging->path() + "/minecraft/" + relative; }
    // Serves at /packs/pack.zip a pack of the game 1.12.2 with Forge and `entries`.
    void serveForgePack(const QList<ArchiveFixture::Entry>& entries)
    {
        // The component versions expected by installsTheArchiveAsAnInstance come from this
        // description: 1.12.2 for the game and 14.23.5.2860 from the end of the Forge coordinate.
        QList<ArchiveFixture::Entry> pack{ArchiveFixture::file(
            "bin/version.json", forgeDescription("1.12.2", "net.minecraftforge:forge:1.12.2-14.23.5.2860"))};
        pack << entries;
        m_net->server()->route("GET", "/packs/pack.zip", Response::ok(zipBytes(pack)));
    }

private Q_SLOTS:
    // Qt Test calls this before each data row as well as each plain test, so request counts and
    // the cache start afresh for every row.
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("general", m_net->dir()->filePath("cache/general"));
        m_games = std::make_unique<GameFixture>();
        m_staging = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Teardown runs in the reverse order of init. The tasks are locals or temporaries of the
        // test functions, so they are gone before the network context they were built with.
        m_staging.reset();
        m_games.reset();
        m_net.reset();
    }

    void installsTheArchiveAsAnInstance()
    {
        ArchiveFixture::Entry locked = ArchiveFixture::file("config/locked.cfg", "secret=1");
        // The entry carries no permission bits at all. The extracted file must still be readable
        // and writable by the user, which is checked below.
        locked.perm = 0;
        serveForgePack({ArchiveFixture::file("mods/a.jar", "jar"), locked});
        auto task = makeTask(m_net->server()->url("/packs/pack.zip"));
        QStringList statuses;
        // Connected before the run, because the test also checks the very first status.
        connect(task.get(), &Task::status, this, [&statuses](const QString& status) { statuses << status; });
        QCOMPARE(outcome(task.get()), QString("ok"));
        QCOMPARE(statuses.first(), "Downloading modpack:\n" + m_net->server()->url("/packs/pack.zip").toString());
        QVERIFY(statuses.contains("Extracting modpack"));
        QCOMPARE(readFile(game("mods/a.jar")), QByteArray("jar"));
        QVERIFY(QFileInfo(game("config/locked.cfg")).permissions().testFlags(QFile::ReadUser | QFile::WriteUser));
        QCOMPARE(packComponents(m_staging->path()),
                 (QStringList{"net.minecraft 1.12.2 important", "net.minecraftforge 14.23.5.2860"}));
        // The archive stays in the cache under the whole address.
        const QUrl address = m_net->server()->url("/packs/pack.zip");
        QVERIFY(QFileInfo::exists(m_net->dir()->filePath("cache/general/" + PackFiles::cacheKeyOf(address))));
    }

    // A server that answers "not modified" to every conditional request must not bring back another address's
    // pack: two addresses that differ only in their query are two packs.
    void eachAddressKeepsItsOwnCachedArchive_data()
    {
        QTest::addColumn<QString>("firstQuery");
        QTest::addColumn<QString>("secondQuery");
        // Whether the second install's request must carry If-None-Match: only when both addresses
        // are the same.
        QTest::addColumn<bool>("conditional");
        QTest::newRow("the same address again") << "id=1"
                                                << "id=1" << true;
        QTest::newRow("another query") << "id=1"
                                       << "id=2" << false;
        QTest::newRow("a query added") << ""
                                       << "id=2" << false;
    }
    void eachAddressKeepsItsOwnCachedArchive()
    {
        QFETCH(QString, firstQuery);
        QFETCH(QString, secondQuery);
        QFETCH(bool, conditional);
        // The same ETag is used for every query, and the body repeats the query. If the install of
        // id=2 sent the tag stored for id=1, it would get a 304 and unpack a pack.txt that says
        // "id=1", so the content check below would fail.
        m_net->server()->route("GET", "/get", [](const LoopbackHttpServer::Request& request) {
            if (request.header("If-None-Match") == "\"one\"")
                return Response::withStatus(304).header("ETag", "\"one\"");
            return Response::ok(zipBytes({ArchiveFixture::file("pack.txt", request.query.toUtf8())}))
                .header("ETag", "\"one\"");
        });
        QUrl address = m_net->server()->url("/get");
        address.setQuery(firstQuery);
        QCOMPARE(outcome(makeTask(address).get()), QString("ok"));

        // An empty folder makes sure the pack.txt read below was written by the second install and
        // not left over from the first.
        m_staging = std::make_unique<QTemporaryDir>();
        address.setQuery(secondQuery);
        QCOMPARE(outcome(makeTask(address).get()), QString("ok"));
        QCOMPARE(readFile(game("pack.txt")), secondQuery.toUtf8());
        QCOMPARE(m_net->server()->requests().last().hasHeader("If-None-Match"), conditional);
    }

    // The instance is moved into place once the task succeeds: every extracted file is on disk by then, and a
    // file that cannot be put there fails the install before the instance is made.
    void extractedFilesAreOnDiskBeforeSuccess_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("result");
        QTest::newRow("synced") << false << "ok";
        QTest::newRow("sync refused") << true << "Failed to put the pack's files on disk.";
    }
    void extractedFilesAreOnDiskBeforeSuccess()
    {
        QFETCH(bool, refused);
        QFETCH(QString, result);
        serveForgePack({ArchiveFixture::file("mods/a.jar", "jar"), ArchiveFixture::file("config/deep/b.cfg", "b")});
        auto task = makeTask(m_net->server()->url("/packs/pack.zip"));
        const PackSyncProbe probe(refused ? PackSyncProbe::Answer::Refuse : PackSyncProbe::Answer::Sync);
        task->setFileSync(probe.sync());
        QSet<QString> syncedAtSuccess;
        // Takes the set at the moment of success, so a file synced only afterwards would be
        // missing from it. In the refused row the signal does not fire and the set stays empty,
        // which is what the loop below expects there.
        connect(task.get(), &Task::succeeded, this, [&] { syncedAtSuccess = probe.synced(); });
        QCOMPARE(outcome(task.get()), result);
        for (const QString& file : QStringList{"bin/version.json", "mods/a.jar", "config/deep/b.cfg"})
            QVERIFY2(syncedAtSuccess.contains(QFileInfo(game(file)).canonicalFilePath()) == !refused, qPrintable(file));
        // The component list lands on the pool.
        QVERIFY(DurableWrites::waitForAll(10000));
        // Having waited for pending writes, the refused row can also rely on the file's absence:
        // it is not merely late.
        QCOMPARE(QFileInfo::exists(m_staging->path() + "/ovx-pack.json"), !refused);
    }

    // The second install must ask the server again, hence two requests, and must offer the stored
    // ETag. This pack has no bin/version.json and still installs.
    void aSecondInstallRevalidatesTheCachedArchive()
    {
        m_net->server()->route(
            "GET", "/packs/pack.zip",
            Response::ok(zipBytes({ArchiveFixture::file("readme.txt", "hi")})).header("ETag", "\"v1\""));
        QCOMPARE(outcome(makeTask(m_net->server()->url("/packs/pack.zip")).get()), QString("ok"));
        m_staging = std::make_unique<QTemporaryDir>();
        QCOMPARE(outcome(makeTask(m_net->server()->url("/packs/pack.zip")).get()), QString("ok"));
        QCOMPARE(m_net->server()->requestCount("/packs/pack.zip"), 2);
        QCOMPARE(m_net->server()->requests().last().header("If-None-Match"), QByteArray("\"v1\""));
        QCOMPARE(readFile(game("readme.txt")), QByteArray("hi"));
    }

    void anEntryLeavingTheGameFolderFailsTheExtraction()
    {
        m_net->server()->route("GET", "/packs/evil.zip",
                               Response::ok(zipBytes({ArchiveFixture::file("readme.txt", "hi"),
                                                      ArchiveFixture::file("../evil", "evil")})));
        QCOMPARE(outcome(makeTask(m_net->server()->url("/packs/evil.zip")).get()),
                 QString("Failed to extract modpack"));
        // Extraction goes into the minecraft folder, so "../evil" would land directly in the
        // staging folder. The next check covers the folder above, where it would land if resolved
        // against the staging folder itself.
        QVERIFY(!QFileInfo::exists(m_staging->path() + "/evil"));
        QVERIFY(!QFileInfo::exists(QFileInfo(m_staging->path()).absolutePath() + "/evil"));
        QVERIFY(!QFileInfo::exists(m_staging->path() + "/ovx-pack.json"));
    }

    // A link stays below the game folder in the archive's tree and still leads wherever the player's own links
    // in the instance go later: none is extracted.
    void linkEntriesFailTheExtraction_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder inside") << "mods"
                                         << "config";
        QTest::newRow("a file inside") << "config/a.cfg"
                                       << "../bin/version.json";
        // Seen from minecraft/options.txt, two steps up leave the staging folder altogether, while
        // "../bin/version.json" seen from config/a.cfg stays within minecraft. Both must fail
        // alike.
        QTest::newRow("a file outside") << "options.txt"
                                        << "../../instance.cfg";
    }
    void linkEntriesFailTheExtraction()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        serveForgePack({ArchiveFixture::file("config/b.cfg", "b"), ArchiveFixture::symlink(link, target)});
        QCOMPARE(outcome(makeTask(m_net->server()->url("/packs/pack.zip")).get()),
                 QString("Failed to extract modpack"));
        // isSymLink looks at the link itself. An exists check would follow it and miss a link
        // whose target is absent.
        QVERIFY(!QFileInfo(game(link)).isSymLink());
        // This ordinary entry precedes the link in the archive, so its absence shows that a
        // refused archive leaves no earlier entries behind either.
        QVERIFY(!QFileInfo::exists(game("config/b.cfg")));
        QVERIFY(!QFileInfo::exists(m_staging->path() + "/ovx-pack.json"));
    }

    void addressesThatAreNotHttpFailBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("ftp") << "ftp://127.0.0.1/pack.zip";
        QTest::newRow("file") << "file:///etc/passwd";
        // The scheme is acceptable here, so this row fails only if the host is checked too.
        QTest::newRow("no host") << "https:///pack.zip";
    }
    void addressesThatAreNotHttpFailBeforeAnyRequest()
    {
        QFETCH(QString, address);
        const QString result = outcome(makeTask(QUrl(address)).get());
        QVERIFY2(result.contains("is not an http(s) address"), qPrintable(result));
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    void aFailedDownloadFailsWithTheJobsReason()
    {
        m_net->server()->route("GET", "/packs/gone.zip", Response::withStatus(404));
        auto task = makeTask(m_net->server()->url("/packs/gone.zip"));
        const QString result = outcome(task.get());
        QVERIFY(result != "ok" && !result.isEmpty());
        QVERIFY(!QFileInfo::exists(m_staging->path() + "/instance.cfg"));
    }

    void progressStaysInTheFirstHalf()
    {
        const QByteArray archive = zipBytes({ArchiveFixture::file("big.bin", QByteArray(256 * 1024, 'x'))});
        m_net->server()->route("GET", "/packs/pack.zip", Response::ok(archive).slow(32 * 1024, 5));
        auto task = makeTask(m_net->server()->url("/packs/pack.zip"));
        QSignalSpy progress(task.get(), &Task::progress);
        QCOMPARE(outcome(task.get()), QString("ok"));
        QVERIFY(!progress.isEmpty());
        // Each report holds the current value and then the total: 50 of 100 passes, 51 of 100
        // fails because 102 exceeds 100.
        for (const QList<QVariant>& report : progress)
            QVERIFY2(report.at(0).toLongLong() * 2 <= report.at(1).toLongLong(),
                     qPrintable(report.at(0).toString() + " of " + report.at(1).toString()));
    }

    void abortIsRefusedUntilTheDownloadReportsProgress()
    {
        const QByteArray archive = zipBytes({ArchiveFixture::file("big.bin", QByteArray(64 * 1024, 'x'))});
        // The delay leaves a stretch after start without progress, for the refused abort. The slow
        // body keeps the download unfinished when the second abort comes.
        m_net->server()->route("GET", "/packs/pack.zip", Response::ok(archive).delayed(400).slow(1024, 50));
        auto task = makeTask(m_net->server()->url("/packs/pack.zip"));
        QSignalSpy progress(task.get(), &Task::progress);
        QSignalSpy aborted(task.get(), &Task::aborted);
        // Started directly instead of through outcome, since the test has to act while the task is
        // running.
        task->start();
        QVERIFY(!task->abort());
        QVERIFY(task->isRunning());
        QVERIFY(progress.wait(10000));
        QVERIFY(task->abort());
        // The signal may already have been emitted inside abort. Waiting alone would then look for
        // a further emission and time out, so the spy is checked first.
        QVERIFY(!aborted.isEmpty() || aborted.wait(10000));
        QVERIFY(!task->wasSuccessful());
    }
};

QUILL_TEST(SingleZipPackInstallTaskTest)
#include "SingleZipPackInstallTaskTest.moc"
