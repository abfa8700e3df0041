#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "FakeGameJar.h"
#include "FakeGameRelease.h"
#include "FakeMetaServer.h"
#include "LauncherProcess.h"
#include "LoopbackHttpServer.h"
#include "TestFiles.h"
#include "TestRegistry.h"

namespace {
const QByteArray notYet = "this launcher build cannot start games yet";

// How one run of the launcher went: whether the game recorded its arguments, and what the launcher said.
struct Run
{
    QStringList gameArguments;
    int exitCode = -1;
    bool refused = false;
    QByteArray errors;
};
}  // namespace

// The real launcher program starting a game end to end: metadata, libraries, assets and the game jar come
// from a loopback server, the game is a fake whose main class records its arguments.
class GameLaunchProgramTest : public QObject
{
    Q_OBJECT

    FakeGameRelease::Setup m_setup;

    QString gameFolder() const { return m_setup.gameFolder(); }

    // Starts the launcher with the arguments and serves it until it has ended (bounded).
    Run launch(const QStringList& arguments)
    {
        Run run;
        const QString argsFile = gameFolder() + "/fake-game-args.txt";
        QFile::remove(argsFile);
        LauncherProcess launcher(m_setup.home, QStringList{"--dir", m_setup.data} + arguments);
        // Waiting through the event loop: the metadata server answers from this thread.
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            launcher.errors += launcher.process.readAllStandardError();
            if (launcher.errors.contains(notYet)) {
                run.refused = true;
                break;
            }
            if (!launcher.isRunning())
                break;
            QTest::qWait(50);
        }
        if (!run.refused) {
            run.exitCode = launcher.waitForExit(5000);
            run.gameArguments = QString::fromUtf8(readFile(argsFile)).split('\n');
        }
        run.errors = launcher.errors;
        return run;
    }

    // Requests for game files that could fetch a body: revalidations of a cached file (answered "not
    // modified" by the unchanged server) download nothing.
    int storeDownloads() const
    {
        int count = 0;
        for (const LoopbackHttpServer::Request& request : m_setup.http.requests())
            count += request.path.startsWith("/store/") && request.header("If-None-Match").isEmpty() ? 1 : 0;
        return count;
    }

    void verifyGameRan(const Run& run)
    {
        QVERIFY2(run.exitCode == 0, run.errors.right(4000).constData());
        const QStringList& args = run.gameArguments;
        const auto valueAfter = [&args](const QString& option) { return args.value(args.indexOf(option) + 1); };
        QVERIFY2(args.contains("--record-args"), qPrintable(args.join(' ') + '\n' + run.errors.right(4000)));
        QCOMPARE(valueAfter("--username"), "Alex");
        QCOMPARE(valueAfter("--version"), "1.20.1");
        QCOMPARE(valueAfter("--gameDir"), QDir(gameFolder()).absolutePath());
        QCOMPARE(valueAfter("--assetsDir"), QDir(m_setup.data).absoluteFilePath("assets"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo(launcherProgramPath()).isExecutable())
            QSKIP("the launcher program is not built");
        // A game version made of the fake game, one library and one asset.
        const QString failed = m_setup.start({"--record-args --username ${auth_player_name} --version ${version_name} "
                                              "--gameDir ${game_directory} --assetsDir ${assets_root} --accessToken "
                                              "${auth_access_token}",
                                              "org.example:e2e-lib:1.0",
                                              "org/example/e2e-lib/1.0/e2e-lib-1.0.jar",
                                              "e2e-assets",
                                              {{"quill/e2e.txt", "asset bytes"}}},
                                             "e2e", "E2E");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void launchesDownloadThenReuseThenPlayOffline()
    {
        const Run first = launch({"--launch", "e2e"});
        if (first.refused)
            QSKIP(notYet.constData());
        verifyGameRan(first);
        if (QTest::currentTestFailed())
            return;
        const int downloads = storeDownloads();
        QVERIFY(downloads >= 3);
        QCOMPARE(readFile(QDir(m_setup.data)
                              .filePath("assets/objects/" + FakeMetaServer::sha1("asset bytes").left(2) + "/" +
                                        FakeMetaServer::sha1("asset bytes"))),
                 "asset bytes");

        // Everything is in place: the second launch downloads no game file.
        const int indexAsks = m_setup.http.requestCount("/translations/index_v2.json");
        const Run second = launch({"--launch", "e2e"});
        verifyGameRan(second);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storeDownloads(), downloads);
        // Without a window there is no look to set up before the game starts.
        for (const char* themeWork : {"[Theme] Applied", "[Theme] CatPacks"})
            QVERIFY2(!second.errors.contains(themeWork), second.errors.right(4000).constData());

        const Run offline = launch({"--launch", "e2e", "--offline", "Alex"});
        verifyGameRan(offline);
        QCOMPARE(storeDownloads(), downloads);
        // Nor a language list to fill.
        QCOMPARE(m_setup.http.requestCount("/translations/index_v2.json"), indexAsks);
    }

    // With everything in place from the launches above, a launch waits for no server: the metadata index is
    // asked alongside (held back here far longer than the whole launch may take) and the asset index, which
    // the cached file already holds, is not asked for at all.
    void launchWithEverythingInPlaceWaitsForNoServer()
    {
        const Run earlier = launch({"--launch", "e2e"});
        if (earlier.refused)
            QSKIP(notYet.constData());
        verifyGameRan(earlier);
        if (QTest::currentTestFailed())
            return;
        m_setup.http.route("GET", "/v1/index.json",
                           LoopbackHttpServer::Response::ok(m_setup.meta->indexFile()).delayed(60000));
        m_setup.http.clearLog();
        QElapsedTimer clock;
        clock.start();
        const Run cached = launch({"--launch", "e2e"});
        const qint64 elapsed = clock.elapsed();
        m_setup.meta->publish();
        verifyGameRan(cached);
        QVERIFY2(elapsed < 60000, qPrintable(QString("the launch took %1 ms").arg(elapsed)));
        QStringList asked;
        for (const LoopbackHttpServer::Request& request : m_setup.http.requests()) {
            if (!request.path.startsWith("/translations/"))
                asked.append(request.path);
        }
        QCOMPARE(asked, QStringList{"/v1/index.json"});
    }
};

QUILL_TEST(GameLaunchProgramTest)
#include "GameLaunchProgramTest.moc"
