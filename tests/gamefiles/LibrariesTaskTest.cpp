/*
 * Runs LibrariesTask against a fixture whose store serves files from memory and whose HTTP client
 * logs requests. A test builds a component list as JSON, hands it to the fixture with
 * setComponents, runs the task and compares the result string, the cached files and the request
 * log. The local-file and main-jar tests expect an empty log, so those checks have to come before
 * the first download. The later tests drive start and abort by hand, because there the order of
 * events matters.
 */
#include <QTest>

#include "GameFilesFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "gamefiles/LibrariesTask.h"

namespace {
// Takes the url and sha1 from what the store served, so changing file.sha1 beforehand yields an
// entry whose download can't match. The size is 1 whatever the content is: "lib" has three bytes
// and still gets 1.
QJsonObject artifact(const QString& name, const QString& path, const FakeMetaServer::StoreFile& file)
{
    return {
        {"name", name},
        {"downloads",
         QJsonObject{{"artifact",
                      QJsonObject{{"path", path}, {"url", file.url.toString()}, {"sha1", file.sha1}, {"size", 1}}}}}};
}
}  // namespace

// Every library file of the launch profile fetched into the cache in one job, local files checked first.
class LibrariesTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameFilesFixture> m_files;

    // A library, a Maven file, an agent and the main jar, each served by the store.
    QJsonObject servedGame()
    {
        // Serving and describing happen together: serveStoreFile registers the content and returns
        // the url and hash that artifact writes into the JSON. Tests then replace or remove single
        // keys of the returned object.
        FakeMetaServer* store = m_files->meta();
        const QString lib = "org/example/lib/1.0/lib-1.0.jar";
        const QString maven = "org/example/extra/2/extra-2.pom";
        const QString agent = "org/example/agent/3/agent-3.jar";
        const QString jar = "com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar";
        return {
            {"uid", "net.minecraft"},
            {"version", "1.20.1"},
            {"libraries", QJsonArray{artifact("org.example:lib:1.0", lib, store->serveStoreFile(lib, "lib"))}},
            {"mavenFiles", QJsonArray{artifact("org.example:extra:2@pom", maven, store->serveStoreFile(maven, "pom"))}},
            {"+agents", QJsonArray{artifact("org.example:agent:3", agent, store->serveStoreFile(agent, "agent"))}},
            {"mainJar", artifact("com.mojang:minecraft:1.20.1:client", jar, store->serveStoreFile(jar, "main jar"))}};
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so the cache and the
        // request log start fresh every time.
        m_files = std::make_unique<GameFilesFixture>();
        QVERIFY(m_files->isValid());
    }
    void cleanup() { m_files.reset(); }

    void fetchesEveryFileOnceIntoTheCache()
    {
        QVERIFY(m_files->setComponents({servedGame()}));
        LibrariesTask first(m_files.get());
        // The spy must exist before the run, as it records just the signals sent after it was
        // made.
        QSignalSpy statuses(&first, &Task::status);
        QCOMPARE(GameFilesFixture::run(first), QString("ok"));
        QCOMPARE(statuses.first().first().toString(), QString("Downloading required library files..."));
        // One request for each of the four files: library, Maven file, agent and main jar.
        QCOMPARE(m_files->meta()->totalStoreRequests(), 4);
        const QList<QPair<QString, QByteArray>> expected{
            {"org/example/lib/1.0/lib-1.0.jar", "lib"},
            {"org/example/extra/2/extra-2.pom", "pom"},
            {"org/example/agent/3/agent-3.jar", "agent"},
            {"com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar", "main jar"}};
        for (const auto& [path, bytes] : expected)
            QCOMPARE(GameFilesFixture::readFile(m_files->path("libraries/" + path)), bytes);

        // The first run left four entries in the log. Without clearing it, the check for zero
        // requests below would count those too.
        m_files->http()->clearLog();
        LibrariesTask second(m_files.get());
        QCOMPARE(GameFilesFixture::run(second), QString("ok"));
        QCOMPARE(m_files->http()->requests().size(), 0);
    }

    void mismatchingLibraryFails()
    {
        QJsonObject game = servedGame();
        const QString path = "org/example/bad/1/bad-1.jar";
        auto served = m_files->meta()->serveStoreFile(path, "delivered");
        // The store goes on delivering "delivered", while the profile now promises the hash of
        // "promised". The download itself succeeds and the checksum is what fails.
        served.sha1 = FakeMetaServer::sha1("promised");
        // insert replaces the whole "libraries" value, so the library from servedGame is no longer
        // part of the profile.
        game.insert("libraries", QJsonArray{artifact("org.example:bad:1", path, served)});
        QVERIFY(m_files->setComponents({game}));
        LibrariesTask task(m_files.get());
        const QString result = GameFilesFixture::run(task);
        // Just the start is compared, since the reason that follows the prefix is worded
        // elsewhere. The actual text is printed on failure.
        QVERIFY2(result.startsWith("Game update failed: it was impossible to fetch the required libraries.\nReason:\n"),
                 qPrintable(result));
        // Content with the wrong hash must not stay at the cache path, where a later run would
        // find it.
        QVERIFY(!QFile::exists(m_files->path("libraries/" + path)));
    }

    void missingLocalFilesStopBeforeAnyRequest()
    {
        QJsonObject game = servedGame();
        // The expected paths show how a local name becomes a file: "org.local:first:1" is looked
        // for as first-1.jar in the instance's libraries folder.
        game.insert("libraries", QJsonArray{QJsonObject{{"name", "org.local:first:1"}, {"OVX-hint", "local"}},
                                            QJsonObject{{"name", "org.local:second:2"}, {"OVX-hint", "local"}}});
        game.insert("+jarMods", QJsonArray{QJsonObject{{"name", "mod.jar"}}});
        QVERIFY(m_files->setComponents({game}));
        // The one present local file is not listed.
        QVERIFY(GameFilesFixture::writeFile(m_files->path("instance/libraries/second-2.jar"), "here"));

        LibrariesTask task(m_files.get());
        const QString expected =
            "Some artifacts marked as 'local' are missing their files:\n" +
            m_files->path("instance/libraries/first-1.jar") + "\n" + m_files->path("instance/jarmods/mod.jar") +
            "\n\nYou need to either add the files, or removed the packages that require them.\nYou'll have to "
            "correct this problem manually.";
        QCOMPARE(GameFilesFixture::run(task), expected);
        // The Maven file, the agent and the main jar could still be fetched, yet the absent local
        // files end the task first.
        QCOMPARE(m_files->http()->requests().size(), 0);
    }

    void profileWithoutMainJarFails()
    {
        QJsonObject game = servedGame();
        game.remove("mainJar");
        QVERIFY(m_files->setComponents({game}));
        LibrariesTask task(m_files.get());
        QCOMPARE(GameFilesFixture::run(task), QString("Null jar is specified in the metadata, aborting."));
        QCOMPARE(m_files->http()->requests().size(), 0);
    }

    // The component list copies a jar mod it was just given on the pool, right before its file names it: the
    // local files are looked for once that has landed, and an abort meanwhile ends the task.
    void jarModsJustGivenAreLookedForOnceTheirCopyHasLanded_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("found once copied") << false;
        QTest::newRow("aborted while the copy waits") << true;
    }
    void jarModsJustGivenAreLookedForOnceTheirCopyHasLanded()
    {
        QFETCH(bool, abort);
        QVERIFY(m_files->setComponents({servedGame()}));
        const QString source = m_files->path("j.jar");
        QVERIFY(GameFilesFixture::writeFile(source, "jar mod"));
        LibrariesTask task(m_files.get());
        QSignalSpy finished(&task, &Task::finished);
        QSignalSpy aborted(&task, &Task::aborted);
        {
            // While this object lives the pool is occupied, so the jar mod's copy stays queued.
            // The closing brace of the block frees the pool and lets the copy run.
            ThreadPoolBlocker pool;
            QVERIFY(pool.isBlocking());
            m_files->getPackProfile()->installJarMods({source});
            task.start();
            // Gives queued events a chance to run; a task that did not wait for the copy could
            // finish here, and the next check would show it.
            QCoreApplication::processEvents();
            QVERIFY2(finished.isEmpty(), qPrintable(task.failReason()));
            if (abort) {
                QVERIFY(task.abort());
                QCOMPARE(aborted.size(), 1);
            }
        }
        // In the abort row the signal may already have arrived inside the block. Waiting for
        // another one would then run into the timeout, so the recorded signals are looked at
        // first.
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(task.wasSuccessful(), !abort);
        QCOMPARE(aborted.size(), abort ? 1 : 0);
        // The aborted row must have sent no request and the other row at least one, which proves
        // that it went on to the downloads.
        QCOMPARE(m_files->http()->requests().isEmpty(), abort);
    }

    void abortBeforeStartOnlyLogs()
    {
        LibrariesTask task(m_files.get());
        // Has to be set before the call that logs. Qt Test also fails the test if the announced
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Prematurely aborted LibrariesTask");
        QVERIFY(task.abort());
        // Aborting a task that was not started returns true but leaves it neither running nor
        // finished.
        QVERIFY(!task.isRunning() && !task.isFinished());
    }
};

QUILL_TEST(LibrariesTaskTest)
#include "LibrariesTaskTest.moc"
