/*
 * Runs LegacyFMLLibrariesTask against the fake store and checks its end text, its status messages,
 * the requests it sends and what lies in the instance's "lib" folder afterwards. Tests that need
 * components set the store override and write the patches through setComponents() before they
 * build the task. Most pass the small table from servedTable(), whose files the store can deliver;
 * one leaves the table out and so meets the real list. The abort tests call start() themselves
 * instead of GameFilesFixture::run(), because they have to act while the task is still going.
 */
#include <QTest>

#include "DroppedStagingRun.h"
#include "GameFilesFixture.h"
#include "TestRegistry.h"
#include "gamefiles/LegacyFMLLibrariesTask.h"

namespace {
// Without the "legacyFML" trait the task ends as "ok" before it reports any status, so the flag
// lets a test switch that one condition off.
QJsonObject game(const QString& version, bool legacyFml = true)
{
    QJsonObject patch{{"uid", "net.minecraft"}, {"name", "Minecraft"}, {"version", version}};
    if (legacyFml)
        patch.insert("+traits", QJsonArray{"legacyFML"});
    return patch;
}

// Shared by the tests unchanged: setComponents() adds "formatVersion" to its own copy of each
// patch.
const QJsonObject g_forge{{"uid", "net.minecraftforge"}, {"name", "Forge"}, {"version", "7.8.1"}};
}  // namespace

// Old Forge's side libraries: fetched into the cache from the side-library store and copied into "lib".
class LegacyFMLLibrariesTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameFilesFixture> m_files;

    // Serves made-up jars under the override base (which has no trailing slash) and returns their table.
    LegacyFMLLibrariesTask::LibraryTable servedTable(const QString& version)
    {
        // The file name is appended directly to this base: ".../store/fml-" and "argo-test.jar"
        // give "/store/fml-argo-test.jar", the path the abort test routes.
        m_files->settings()->set("LegacyFMLLibsURLOverride", m_files->meta()->storeUrl("fml-").toString());
        QList<FMLlib> libraries;
        // The checksum in the table is the one of the bytes served, so these downloads pass
        // verification. The bytes contain the file's name, which lets a test tell from a copy in
        // "lib" which file it came from.
        for (const QString name : {"argo-test.jar", "guava-test.jar"})
            libraries.append({name, m_files->meta()->serveStoreFile("fml-" + name, name.toUtf8() + " bytes").sha1});
        return {{version, libraries}};
    }
    // Has to match libDir() of the fixture, which is where the task copies to.
    QString inLib(const QString& name) const { return m_files->path("instance/minecraft/lib/" + name); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // cache, the request log or the "lib" folder of another.
    void init()
    {
        m_files = std::make_unique<GameFilesFixture>();
        QVERIFY(m_files->isValid());
    }
    // The old fixture has to go before init() builds the next one. Otherwise the new one would be
    // constructed first, and the old destructor would then move the current folder away from the
    // new data folder.
    void cleanup() { m_files.reset(); }

    // The real table's files for 1.5.2, asked for by name below the override; the store's bytes are the
    // test's own, so their checksums fail.
    void asksForTheTablesFilesOfTheGameVersion()
    {
        m_files->settings()->set("LegacyFMLLibsURLOverride", m_files->meta()->storeUrl("fmllibs/").toString());
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        LegacyFMLLibrariesTask task(m_files.get());
        const QString result = GameFilesFixture::run(task);
        QVERIFY2(result.startsWith("Failed to download the following files:\n"), qPrintable(result));
        QStringList asked;
        // Each logged request is taken, so one outside "/store/fmllibs/" would leave a mangled
        // name here and fail the comparison.
        for (const auto& request : m_files->http()->requests())
            asked.append(request.path.mid(QString("/store/fmllibs/").size()));
        // Only the set of names matters, not how often or in which order they were asked for.
        asked.removeDuplicates();
        QStringList expected;
        for (const FMLlib& library : g_VersionFilterData.legacyFmlLibraries.value("1.5.2"))
            expected.append(library.filename);
        asked.sort();
        expected.sort();
        QCOMPARE(asked, expected);
        // A failed download leaves not even an empty "lib" folder behind.
        QVERIFY(!QFile::exists(m_files->path("instance/minecraft/lib")));
    }

    void fetchesAndCopiesMissingLibrariesOnce()
    {
        const auto table = servedTable("1.5.2");
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        LegacyFMLLibrariesTask first(m_files.get(), table);
        QSignalSpy statuses(&first, &Task::status);
        QCOMPARE(GameFilesFixture::run(first), QString("ok"));
        QCOMPARE(GameFilesFixture::readFile(inLib("argo-test.jar")), QByteArray("argo-test.jar bytes"));
        QCOMPARE(GameFilesFixture::readFile(inLib("guava-test.jar")), QByteArray("guava-test.jar bytes"));
        QCOMPARE(m_files->meta()->storeRequestCount("fml-argo-test.jar"), 1);
        QCOMPARE(statuses.last().first().toString(), QString("Copying FML libraries into the instance..."));

        // The log is not cleared again below, so the zero after the third run covers the second
        // run too.
        m_files->http()->clearLog();
        LegacyFMLLibrariesTask second(m_files.get(), table);
        QCOMPARE(GameFilesFixture::run(second), QString("ok"));
        QCOMPARE(m_files->http()->requests().size(), 0);

        // Missing from the instance but still in the cache: copied without a transfer.
        QVERIFY(QFile::remove(inLib("argo-test.jar")));
        LegacyFMLLibrariesTask third(m_files.get(), table);
        QCOMPARE(GameFilesFixture::run(third), QString("ok"));
        QCOMPARE(m_files->http()->requests().size(), 0);
        QCOMPARE(GameFilesFixture::readFile(inLib("argo-test.jar")), QByteArray("argo-test.jar bytes"));
    }

    // A failure names every file it could not bring, one a line, and says why.
    void failuresNameTheFiles_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<QString>("start");
        // True: the text is the start and the names, nothing more.
        QTest::addColumn<bool>("whole");
        QTest::newRow("no download cache")
            << false << "Could not download the following files, because there is no download cache:\n"
            << true;
        QTest::newRow("store does not have them") << true << "Failed to download the following files:\n" << false;
    }
    void failuresNameTheFiles()
    {
        QFETCH(bool, withCache);
        QFETCH(QString, start);
        QFETCH(bool, whole);
        m_files->settings()->set("LegacyFMLLibsURLOverride", m_files->meta()->storeUrl("fml-").toString());
        const QStringList names{"argo-test.jar", "guava-test.jar"};
        // The store has neither file, so the checksums only fill the table and are not compared
        // with any content.
        const LegacyFMLLibrariesTask::LibraryTable table{
            {"1.5.2", {{names[0], FakeMetaServer::sha1("a")}, {names[1], FakeMetaServer::sha1("g")}}}};
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        // The task reaches the network through gameFilesNetwork(), which returns this same context
        // object, so it finds no cache there.
        if (!withCache)
            m_files->netContext()->cache = nullptr;
        LegacyFMLLibrariesTask task(m_files.get(), table);
        const QString result = GameFilesFixture::run(task);
        QVERIFY2(result.startsWith(start), qPrintable(result));
        if (whole)
            QCOMPARE(result, start + names.join('\n'));
        // By name alone: the addresses are for the log.
        const QStringList lines = result.split('\n');
        // The list lookup matches a whole line, so a name that appears only as the end of an
        // address does not count.
        for (const QString& name : names)
            QVERIFY2(lines.contains(name), qPrintable(name + " not named in:\n" + result));
        QVERIFY2(!result.contains(m_files->meta()->storeUrl().host() + ':'), qPrintable(result));
    }

    void stepsThatDoNotApply_data()
    {
        QTest::addColumn<QJsonObject>("minecraft");
        QTest::addColumn<bool>("withForge");
        QTest::addColumn<QStringList>("expectedStatuses");
        QTest::newRow("no trait") << game("1.5.2", false) << true << QStringList();
        QTest::newRow("version not in the table") << game("1.6.4") << true << QStringList();
        // The trait and the table are checked before the first status is sent and Forge after it,
        // which is why this row alone sees one.
        QTest::newRow("no Forge") << game("1.5.2") << false << QStringList{"Checking for FML libraries..."};
    }
    void stepsThatDoNotApply()
    {
        QFETCH(QJsonObject, minecraft);
        QFETCH(bool, withForge);
        QFETCH(QStringList, expectedStatuses);
        const auto table = servedTable("1.5.2");
        QVERIFY(
            m_files->setComponents(withForge ? QList<QJsonObject>{minecraft, g_forge} : QList<QJsonObject>{minecraft}));
        LegacyFMLLibrariesTask task(m_files.get(), table);
        QSignalSpy statuses(&task, &Task::status);
        QCOMPARE(GameFilesFixture::run(task), QString("ok"));
        QStringList seen;
        for (const auto& status : statuses)
            seen.append(status.first().toString());
        QCOMPARE(seen, expectedStatuses);
        QCOMPARE(m_files->http()->requests().size(), 0);
    }

    // Whatever has the name in "lib" counts as present: a damaged file or a folder.
    void presentNamesAreNotFetched()
    {
        const auto table = servedTable("1.5.2");
        QVERIFY(GameFilesFixture::writeFile(inLib("argo-test.jar"), "damaged"));
        QVERIFY(QDir().mkpath(inLib("guava-test.jar")));
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        LegacyFMLLibrariesTask task(m_files.get(), table);
        QCOMPARE(GameFilesFixture::run(task), QString("ok"));
        QCOMPARE(m_files->http()->requests().size(), 0);
        QCOMPARE(GameFilesFixture::readFile(inLib("argo-test.jar")), QByteArray("damaged"));
    }

    void failedFolderCreationStops()
    {
        // Both libraries can be downloaded, so the run gets as far as creating the folder.
        const auto table = servedTable("1.5.2");
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        // "lib" is a file, so nothing can be created inside it.
        QVERIFY(GameFilesFixture::writeFile(m_files->path("instance/minecraft/lib"), "in the way"));
        LegacyFMLLibrariesTask task(m_files.get(), table);
        QCOMPARE(GameFilesFixture::run(task), QString("Failed creating FML library folder inside the instance."));
    }

    // Stopped while a library is on its way: one aborted end, no failure, nothing copied.
    void abortDuringTheDownload()
    {
        const auto table = servedTable("1.5.2");
        // Set after servedTable(), which serves the same path without a delay. The bytes still
        // match the table's checksum, so only the abort keeps this run from succeeding.
        m_files->http()->route("GET", "/store/fml-argo-test.jar",
                               LoopbackHttpServer::Response::ok("argo-test.jar bytes").delayed(5000));
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        LegacyFMLLibrariesTask task(m_files.get(), table);
        QSignalSpy aborted(&task, &Task::aborted);
        QSignalSpy failed(&task, &Task::failed);
        task.start();
        // Waits until the store has seen the request; an earlier abort would not hit a running
        // transfer.
        QTRY_VERIFY_WITH_TIMEOUT(m_files->meta()->storeRequestCount("fml-argo-test.jar") == 1, 5000);
        QVERIFY(task.abort());
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 5000);
        // Delivers signals that are still queued, so a second end would show up in the counts
        // below.
        QCoreApplication::processEvents();
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(failed.size(), 0);
        QVERIFY(!QFile::exists(inLib("argo-test.jar")));
    }

    // Stopped while the libraries are copied into "lib": the task ends as aborted only once the copy no longer
    // writes there, whether it went through or failed.
    void abortDuringTheCopyEndsOnceTheCopyHas_data()
    {
        QTest::addColumn<bool>("libInTheWay");
        QTest::newRow("copy goes through") << false;
        QTest::newRow("copy fails") << true;
    }
    void abortDuringTheCopyEndsOnceTheCopyHas()
    {
        QFETCH(bool, libInTheWay);
        const auto table = servedTable("1.5.2");
        QVERIFY(m_files->setComponents({game("1.5.2"), g_forge}));
        if (libInTheWay)
            QVERIFY(GameFilesFixture::writeFile(m_files->path("instance/minecraft/lib"), "in the way"));
        LegacyFMLLibrariesTask task(m_files.get(), table);
        HeldPoolRun run;
        // The copy stops inside this hook until run.release(), which fixes the moment of the abort
        // instead of leaving it to timing.
        task.setCopyingHook([point = run.point()](const QString&) { point(); });
        QSignalSpy aborted(&task, &Task::aborted);
        QSignalSpy failed(&task, &Task::failed);
        QSignalSpy succeeded(&task, &Task::succeeded);
        task.start();
        QVERIFY(run.waitUntilHeld());
        QVERIFY(task.abort());
        // Keeps the event loop running, so an end signalled too early would reach the spy.
        QTest::qWait(200);
        QVERIFY2(aborted.isEmpty(), "the task ended while its copy could still write into lib");
        QVERIFY(task.isRunning());
        run.release();
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(aborted.size(), 1);
        // Holds for the "copy fails" row too: once the abort is accepted, the folder error is not
        // reported as a failure.
        QCOMPARE(failed.size(), 0);
        QCOMPARE(succeeded.size(), 0);
    }

    void abortBeforeStartOnlyLogs()
    {
        LegacyFMLLibrariesTask task(m_files.get());
        // Has to come before abort(). Qt Test also fails the test if the announced message never
        // arrives, so this checks the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, "Prematurely aborted LegacyFMLLibrariesTask");
        QVERIFY(task.abort());
        // The task stays unstarted: abort() returns true here but does not bring it to an end.
        QVERIFY(!task.isRunning() && !task.isFinished());
    }
};

QUILL_TEST(LegacyFMLLibrariesTaskTest)
#include "LegacyFMLLibrariesTaskTest.moc"
