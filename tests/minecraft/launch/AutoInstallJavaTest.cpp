/*
 * Drives the AutoInstallJava step inside a real LaunchTask against a loopback server that serves
 * the Java metadata, the file manifest and the runtime's one file. init() builds a fresh server
 * and game fixture and leaves the manifest's URL and hash in members for the tests to publish. A
 * test then calls publishJava(), which restarts the server environment and hands its contexts to
 * the game fixture, and only after that opens the instance with gameInstance(). Most tests pass it
 * to runStep(), and they judge the outcome by the step's log lines, the instance's config on disk,
 * the java folder and the requests the server counted.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "FakeMetaFixture.h"
#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "java/JavaInstallList.h"
#include "java/JavaUtils.h"
#include "launch/LaunchTask.h"
#include "minecraft/launch/AutoInstallJava.h"
#include "settings/SettingsObject.h"
#include "util/SysInfo.h"

namespace {
using Response = LoopbackHttpServer::Response;

// These bytes are served as the runtime's binary and their SHA-1 goes into the manifest, so a
// change here changes the manifest's own hash too; init() computes both.
const QByteArray g_java = "#!/bin/sh\necho fake-java\n";
const QString g_runtime = "java-runtime-gamma";

QString sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// The checksum belongs to whatever the URL serves, which is the manifest and not the Java binary.
// An empty platform means the one this machine reports; a fixed name such as "windows-x64" makes
// an entry for another platform.
QJsonObject runtime(const QString& name,
                    const QString& url,
                    const QString& sha1Hex,
                    const QString& platform = {},
                    const QString& downloadType = "manifest")
{
    // The version object says 17 even for entries published under "java21", so the tests tell the
    // majors apart by the version id given to publishJava().
    return {{"name", name},
            {"vendor", "mojang"},
            {"url", url},
            {"releaseTime", "2023-06-01T00:00:00+00:00"},
            {"downloadType", downloadType},
            {"packageType", "jre"},
            {"runtimeOS", platform.isEmpty() ? SysInfo::getSupportedJavaArchitecture() : platform},
            {"checksum", QJsonObject{{"type", "sha1"}, {"hash", sha1Hex}}},
            {"version", QJsonObject{{"major", 17}, {"security", 8}}}};
}

// A script that answers the Java probe as a runtime of that architecture and version.
QString addInstalledJava(const QString& path, const QString& arch, const QString& version)
{
    // The doubled backslashes reach the script as \n inside single quotes, where printf turns them
    // into line breaks. For "amd64" and "17.0.8" the script prints os.arch=amd64,
    // java.version=17.0.8 and java.vendor=Fake, each on its own line.
    writeFile(path, "#!/bin/sh\nprintf 'os.arch=" + arch.toUtf8() + "\\njava.version=" + version.toUtf8() +
                        "\\njava.vendor=Fake\\n'\n");
    // The probe has to run the script, so the owner's execute bit is added to the permissions the
    // file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// The level is kept beside the text because some tests check that the first line is a launcher
// message or a warning.
struct Line
{
    QString text;
    MessageLevel level;
};
}  // namespace

// The launch step that picks or downloads a compatible Java and writes it into the instance's settings.
class AutoInstallJavaTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;
    std::unique_ptr<GameFixture> m_game;
    // Filled by publishJava() from the environment of m_fake, so it holds nothing useful before
    // that call.
    TestNetContext m_net;
    QString m_manifestUrl;
    QString m_manifestSha1;

    LoopbackHttpServer* http() { return m_fake->http(); }
    QString javaDir() const { return m_game->dataPath() + "/java"; }
    // With the default name this is java/java-runtime-gamma/bin/java below the data folder, the
    // place a download ends up in as well.
    QString managedJava(const QString& name = g_runtime) const { return javaDir() + "/" + name + "/bin/java"; }

    // Each pair is a version id and its runtimes. An empty list still publishes the package and
    // hands over the contexts, which is why tests that expect no metadata request call it too. It
    // has to run before gameInstance().
    void publishJava(const QList<QPair<QString, QJsonArray>>& majors)
    {
        m_fake->meta()->addPackage("net.minecraft.java", "Java");
        for (const auto& [id, runtimes] : majors)
            m_fake->meta()->addVersion("net.minecraft.java", {id,
                                                              "release",
                                                              "2023-06-12T13:25:51+00:00",
                                                              false,
                                                              {},
                                                              QJsonObject{{"name", "Java"}, {"runtimes", runtimes}}});
        m_fake->meta()->publish();
        // The network manager, cache and context are fetched after the restart, so that the game
        // fixture gets those of the environment the step will talk to.
        m_fake->restart();
        m_net.manager = m_fake->env()->network();
        m_net.cache = m_fake->env()->cache();
        m_game->useContexts(m_net, *m_fake->env()->context());
    }

    // The order of the majors matters: {21, 17} makes the step look at Java 21 first. The instance
    // is opened as "game", the same name the tests use to read its config back from disk, and
    // values are settings it has from the start.
    std::unique_ptr<MinecraftInstance> gameInstance(const QList<int>& majors,
                                                    const QString& javaName,
                                                    const QVariantMap& values = {})
    {
        auto instance = m_game->open("game", values);
        auto file = std::make_shared<VersionFile>();
        file->uid = "net.minecraft";
        file->version = "1.20.4";
        file->compatibleJavaMajors = majors;
        file->compatibleJavaName = javaName;
        GameFixture::useVersionFile(*instance, file);
        return instance;
    }

    // The results are copied out of the step, because the launch and the step are gone once
    // runStep() returns.
    struct Run
    {
        bool finished = false;
        bool succeeded = false;
        QString failure;
        QList<Line> lines;
    };

    // The list of installed Javas is borrowed, so it must outlive the call. Tests that never get
    // as far as the installed Javas leave it null.
    static Run runStep(MinecraftInstance& instance, JavaInstallList* installed = nullptr)
    {
        Run run;
        auto launch = LaunchTask::create(&instance);
        auto step = makeShared<AutoInstallJava>(launch.get(), &instance, installed);
        // Listening to the step and not to the launch keeps lines the launch adds itself out of
        // the result, so tests can compare the complete list.
        QObject::connect(step.get(), &LaunchStep::logLine, step.get(), [&run](const QString& line, MessageLevel level) {
            run.lines.append({line, level});
        });
        launch->appendStep(step);
        // The spy is set up before start() because the step may finish within that call. Waiting
        // for a signal that has already come would run into the 15 seconds, hence the look at the
        // spy before the wait.
        QSignalSpy finished(step.get(), &Task::finished);
        launch->start();
        run.finished = !finished.isEmpty() || finished.wait(15000);
        run.succeeded = step->wasSuccessful();
        run.failure = step->failReason();
        return run;
    }

    // The keys the step may write, as "instance.cfg" holds them.
    QVariantMap javaKeysOnDisk() const
    {
        // A key that is absent from the file is left out and not entered as an empty value, so an
        // empty map proves that the step wrote none of the three.
        QVariantMap keys;
        const QVariantMap config = m_game->configOnDisk("game");
        for (const QString& key : {QString("OverrideJavaLocation"), QString("JavaPath"), QString("AutomaticJava")})
            if (config.contains(key))
                keys.insert(key, config.value(key));
        return keys;
    }

    static QStringList texts(const Run& run)
    {
        QStringList result;
        for (const Line& line : run.lines)
            result.append(line.text);
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeMetaFixture>();
        QVERIFY(m_fake->startServer());
        m_game = std::make_unique<GameFixture>();
        QVERIFY(m_game->isValid());
        SettingsObject* global = m_game->globalSettings();
        // A key the fixture has already registered is left as it is; the values are set explicitly
        // below, so the tests don't depend on any default.
        for (const QString& key : {QString("AutomaticJavaSwitch"), QString("AutomaticJavaDownload")})
            if (!global->contains(key))
                global->registerSetting(key, true);
        if (!global->contains("JavaDir"))
            global->registerSetting("JavaDir", QString("java"));
        global->set("AutomaticJavaSwitch", true);
        global->set("AutomaticJavaDownload", true);
        // Pointing the folder into the fixture's data keeps downloads out of the real launcher
        // folder and lets tests check that nothing was left there.
        global->set("JavaDir", javaDir());

        // The manifest names a single executable file, bin/java, so an installed runtime consists
        // of <name>/bin/java and nothing else the tests need to know about.
        const QJsonObject javaFile{
            {"type", "file"},
            {"executable", true},
            {"downloads", QJsonObject{{"raw", QJsonObject{{"url", http()->url("/files/java").toString()},
                                                          {"sha1", sha1(g_java)}}}}}};
        // The bytes are kept in a variable because the hash published in the metadata must match
        // exactly what the server sends.
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", QJsonObject{{"bin/java", javaFile}}}}).toJson();
        http()->route("GET", "/files/java", Response::ok(g_java));
        http()->route("GET", "/files/manifest.json", Response::ok(manifest));
        http()->route("GET", "/files/broken.json", Response::withStatus(500));
        m_manifestUrl = http()->url("/files/manifest.json").toString();
        m_manifestSha1 = sha1(manifest);
    }
    void cleanup()
    {
        m_fake.reset();
        m_game.reset();
    }

    // Java 21 is asked for first but has a build for another platform only, so the step moves on
    // to 17. There "other-name" fits the platform and comes first, yet the entry whose name equals
    // the profile's runtime name is the one expected, which the path in the settings shows.
    void downloadsTheFirstMajorWithABuildForThisMachine()
    {
        publishJava({{"java21", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1, "windows-x64")}},
                     {"java17", QJsonArray{runtime("other-name", m_manifestUrl, m_manifestSha1),
                                           runtime(g_runtime, m_manifestUrl, m_manifestSha1)}}});
        auto instance = gameInstance({21, 17}, g_runtime);
        const Run run = runStep(*instance);
        QVERIFY(run.finished);
        QVERIFY2(run.succeeded, qPrintable(run.failure));
        const QString java = QDir(javaDir()).absoluteFilePath(g_runtime + "/bin/java");
        QVERIFY(QFileInfo(java).isExecutable());
        const QVariantMap config = m_game->configOnDisk("game");
        QCOMPARE(config.value("OverrideJavaLocation").toString(), QString("true"));
        QCOMPARE(config.value("JavaPath").toString(), java);
        QCOMPARE(config.value("AutomaticJava").toString(), QString("true"));
        // Comparing the whole list also proves that passing over Java 21 logs nothing.
        QCOMPARE(texts(run), QStringList{"Compatible Java found at: " + java + "."});
        QCOMPARE(int(run.lines.first().level), int(MessageLevel::Launcher));

        // The next launch keeps the choice without asking the server.
        http()->clearLog();
        // The first run left an override that points to an existing file, which is enough for the
        // step to end at once. The server's log was cleared just before, so the count of zero
        // covers this run alone.
        const Run again = runStep(*instance);
        QVERIFY(again.succeeded);
        QCOMPARE(texts(again), QStringList());
        QCOMPARE(http()->requests().size(), 0);
    }

    // Having no build for either major is no failure: the step succeeds with two messages and the
    // game goes on with the default Java. Compare failuresEndTheStep(), where a matching build
    // exists but can't be fetched.
    void nothingForThisPlatformKeepsTheSettings()
    {
        publishJava({{"java21", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1, "windows-x64")}},
                     {"java17", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1, "windows-x64")}}});
        auto instance = gameInstance({21, 17}, g_runtime);
        const Run run = runStep(*instance);
        QVERIFY(run.finished);
        QVERIFY(run.succeeded);
        QCOMPARE(texts(run), (QStringList{"No versions of Java were found for your operating system: " +
                                              SysInfo::currentSystem() + "-" + SysInfo::useQTForArch(),
                                          "No compatible version of Java was found. Using the default one."}));
        QCOMPARE(int(run.lines.first().level), int(MessageLevel::Warning));
        QCOMPARE(javaKeysOnDisk(), QVariantMap());
        QVERIFY(!QFileInfo::exists(javaDir() + "/" + g_runtime));
    }

    void installedManagedRuntimeIsTakenWithoutMetadata()
    {
        publishJava({});
        // This script prints no Java properties, yet it is taken: the name of the folder and the
        // presence of bin/java are enough for a managed runtime.
        writeFile(managedJava(), g_java);
        auto instance = gameInstance({17}, g_runtime);
        const Run run = runStep(*instance);
        QVERIFY(run.succeeded);
        QCOMPARE(m_game->configOnDisk("game").value("JavaPath").toString(),
                 QDir(javaDir()).absoluteFilePath(g_runtime + "/bin/java"));
        QCOMPARE(m_fake->meta()->totalRequests(), 0);
    }

    // Each row stops the step at a different check: the global switch, an override that still
    // works, and a profile that names no runtime. Only the last one tells the user anything.
    void stepsThatLeaveTheSettingsAlone_data()
    {
        QTest::addColumn<bool>("automaticSwitch");
        QTest::addColumn<QString>("javaName");
        QTest::addColumn<bool>("overrideExisting");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("switch off") << false << g_runtime << false << QStringList();
        QTest::newRow("override with an existing Java") << true << g_runtime << true << QStringList();
        QTest::newRow("no runtime name in the profile")
            << true << "" << false
            << QStringList{
                   "Your meta information is out of date or doesn't have the information necessary to "
                   "determine what installation of Java should be used. Using the default Java path."};
    }
    void stepsThatLeaveTheSettingsAlone()
    {
        QFETCH(bool, automaticSwitch);
        QFETCH(QString, javaName);
        QFETCH(bool, overrideExisting);
        QFETCH(QStringList, lines);
        // A fitting build is on offer, so a step that got past its checks would fetch it. The zero
        // requests and the absent java folder at the end are therefore real evidence.
        publishJava({{"java17", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1)}}});
        m_game->globalSettings()->set("AutomaticJavaSwitch", automaticSwitch);
        const QString existing = m_game->dataPath() + "/own-java";
        writeFile(existing, g_java);
        QVariantMap values;
        if (overrideExisting)
            values = {{"OverrideJavaLocation", true}, {"JavaPath", existing}};
        auto instance = gameInstance({17}, javaName, values);
        // Taken after the instance is open, because the override row starts with two of the keys
        // already on disk; comparing with an empty map would be wrong there.
        const QVariantMap before = javaKeysOnDisk();
        const Run run = runStep(*instance);
        QVERIFY(run.succeeded);
        QCOMPARE(texts(run), lines);
        QCOMPARE(javaKeysOnDisk(), before);
        QCOMPARE(m_fake->meta()->totalRequests(), 0);
        QVERIFY(!QFileInfo::exists(javaDir()));
    }

    // Nothing is written at the "gone" path, so the override doesn't hold the step back: it
    // downloads the runtime and replaces JavaPath. With an existing file the same settings are
    // left alone, as the override row of stepsThatLeaveTheSettingsAlone() shows.
    void overrideWhoseJavaIsGoneIsChosenAgain()
    {
        publishJava({{"java17", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1)}}});
        auto instance =
            gameInstance({17}, g_runtime, {{"OverrideJavaLocation", true}, {"JavaPath", m_game->dataPath() + "/gone"}});
        const Run run = runStep(*instance);
        QVERIFY(run.succeeded);
        QCOMPARE(m_game->configOnDisk("game").value("JavaPath").toString(),
                 QDir(javaDir()).absoluteFilePath(g_runtime + "/bin/java"));
    }

    void failuresEndTheStep_data()
    {
        // An empty reason asks only for some failure text, since the wording of a server error
        // isn't this step's own.
        QTest::addColumn<QString>("downloadType");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown download type") << "bogus"
                                               << "/files/manifest.json"
                                               << "Could not determine Java download type!";
        QTest::newRow("server error") << "manifest"
                                      << "/files/broken.json"
                                      << "";
    }
    void failuresEndTheStep()
    {
        QFETCH(QString, downloadType);
        QFETCH(QString, url);
        QFETCH(QString, reason);
        // Java 17 fails while Java 21 could be installed. A major that has a matching build is
        // final: its failure ends the step, and the zero requests for java21.json below show that
        // the next one isn't tried.
        publishJava(
            {{"java17", QJsonArray{runtime(g_runtime, http()->url(url).toString(), m_manifestSha1, {}, downloadType)}},
             {"java21", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1)}}});
        // A runtime of that name that is installed but lacks its binary stays as it is.
        writeFile(javaDir() + "/" + g_runtime + "/release", "old");
        auto instance = gameInstance({17, 21}, g_runtime);
        const Run run = runStep(*instance);
        QVERIFY(run.finished);
        QVERIFY(!run.succeeded);
        if (!reason.isEmpty())
            QVERIFY2(run.failure.startsWith(reason + "\n"), qPrintable(run.failure));
        else
            QVERIFY(!run.failure.isEmpty());
        // The majors come from the version file in its order, so {17, 21} reads "17 or 21". The
        // hint follows the reason on a line of its own.
        QVERIFY2(run.failure.contains("This instance needs Java 17 or 21."), qPrintable(run.failure));
        QCOMPARE(readFile(javaDir() + "/" + g_runtime + "/release"), QByteArray("old"));
        QVERIFY(!m_game->configOnDisk("game").contains("JavaPath"));
        QCOMPARE(m_fake->meta()->requestCount("net.minecraft.java/java21.json"), 0);
    }

    void withoutDownloadTheFirstInstalledMatchIsTaken_data()
    {
        QTest::addColumn<QStringList>("installed");  // "folder arch version"
        QTest::addColumn<QString>("chosen");         // folder, empty for none
        QTest::addColumn<QStringList>("lines");
        // The placeholder stays open here because the temporary folder doesn't exist yet when the
        // rows are made; the test fills it in.
        const QString found = "Compatible Java found at: %1.";
        // The list's order decides, not the newest version nor the order of the majors.
        QTest::newRow("first in list order")
            << QStringList{"a amd64 21.0.1", "b amd64 17.0.8", "c amd64 11.0.2"} << "b" << QStringList{found};
        QTest::newRow("32-bit runtime") << QStringList{"x x86 17.0.8"} << "x"
                                        << QStringList{
                                               "The automatic Java mechanism detected a 32-bit installation of Java.",
                                               found};
        QTest::newRow("nothing compatible")
            << QStringList{"c amd64 11.0.2"} << ""
            << QStringList{"No compatible Java version was found. Using the default one."};
    }
    // The order in which the candidates are handed over isn't the list's order: in the first row
    // "a" with 21.0.1 is compatible and named first, yet "b" with 17.0.8 is expected.
    void withoutDownloadTheFirstInstalledMatchIsTaken()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QFETCH(QStringList, lines);
        publishJava({});
        m_game->globalSettings()->set("AutomaticJavaDownload", false);
        QTemporaryDir javas;
        // Discovery reports canonical paths.
        const QString root = QFileInfo(javas.path()).canonicalFilePath();
        QStringList candidates;
        for (const QString& entry : installed) {
            // "b amd64 17.0.8" becomes the folder b, the architecture and the version that the
            // script in b/bin/java reports.
            const QStringList parts = entry.split(' ');
            candidates << addInstalledJava(root + "/" + parts[0] + "/bin/java", parts[1], parts[2]);
        }
        // Every place to search lies below the temporary root, so Javas installed on the machine
        // can't get into the result; the candidates come in through the environment variable
        // alone. The callback holds root and candidates by reference, so both are declared before
        // the list and outlive it.
        JavaInstallList list(nullptr, false, [&] {
            JavaScanSettings settings;
            settings.places.systemRoot = root + "/root";
            settings.places.home = root + "/home";
            settings.places.managedFolder = root + "/managed";
            settings.places.environment.insert(javaPathsVariable(), candidates.join(QDir::listSeparator()));
            return settings;
        });
        auto instance = gameInstance({17, 21}, g_runtime);
        const Run run = runStep(*instance, &list);
        QVERIFY(run.finished);
        QVERIFY(run.succeeded);
        const QString path = chosen.isEmpty() ? QString() : root + "/" + chosen + "/bin/java";
        // Only the last expected line carries the placeholder; in the 32-bit row the notice about
        // the architecture comes before it.
        if (!path.isEmpty())
            lines.last() = lines.last().arg(path);
        QCOMPARE(texts(run), lines);
        // In the row without a match the key is missing from the config and reads as an empty
        // string, which equals the empty path.
        QCOMPARE(javaKeysOnDisk().value("JavaPath").toString(), path);
        QCOMPARE(m_fake->meta()->totalRequests(), 0);
    }

    // The answer is held back for five seconds and its hash is correct, so nothing but the abort
    // can end the download early.
    void abortDuringTheDownloadLeavesNothing()
    {
        http()->route("GET", "/files/slow.json", Response::ok("{}").delayed(5000));
        publishJava(
            {{"java17", QJsonArray{runtime(g_runtime, http()->url("/files/slow.json").toString(), sha1("{}"))}}});
        auto instance = gameInstance({17}, g_runtime);
        auto launch = LaunchTask::create(instance.get());
        auto step = makeShared<AutoInstallJava>(launch.get(), instance.get(), nullptr);
        launch->appendStep(step);
        QSignalSpy aborted(step.get(), &Task::aborted);
        QSignalSpy finished(step.get(), &Task::finished);
        QVERIFY(!step->canAbort());
        launch->start();
        // Seeing the request arrive proves the download is under way; an abort before that would
        // test another path.
        QTRY_COMPARE_WITH_TIMEOUT(http()->requestCount("/files/slow.json"), 1, 10000);
        QVERIFY(step->canAbort());
        QVERIFY(step->abort());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QVERIFY(aborted.count() >= 1);
        QVERIFY(!step->wasSuccessful());
        // Hidden entries are listed too, so a staging folder whose name begins with a dot would be
        // noticed.
        QCOMPARE(QDir(javaDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(javaKeysOnDisk(), QVariantMap());
    }

    // A launch that goes while the Java download runs stops the download, which takes its staging folder along.
    void launchThatGoesDuringTheDownloadLeavesNothing()
    {
        http()->route("GET", "/files/slow.json", Response::ok("{}").delayed(5000));
        publishJava(
            {{"java17", QJsonArray{runtime(g_runtime, http()->url("/files/slow.json").toString(), sha1("{}"))}}});
        auto instance = gameInstance({17}, g_runtime);
        auto launch = LaunchTask::create(instance.get());
        // No pointer to the step is kept here, because it would keep the step alive after the
        // launch is reset.
        launch->appendStep(makeShared<AutoInstallJava>(launch.get(), instance.get(), nullptr));
        launch->start();
        QTRY_COMPARE_WITH_TIMEOUT(http()->requestCount("/files/slow.json"), 1, 10000);
        const auto javaDirEntries = [this] {
            return QDir(javaDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        // Something must be in the folder at this point, otherwise finding it empty later would
        // not prove that anything was cleaned up.
        QVERIFY(!javaDirEntries().isEmpty());
        launch.reset();
        QTRY_COMPARE_WITH_TIMEOUT(javaDirEntries(), QStringList(), 5000);
        QCOMPARE(javaKeysOnDisk(), QVariantMap());
    }

    void failedMetadataListFailsTheStep()
    {
        publishJava({{"java17", QJsonArray{runtime(g_runtime, m_manifestUrl, m_manifestSha1)}}});
        // This comes after publishJava(), which puts the valid index in place. An index that can't
        // be parsed fails the step, unlike a valid one without a fitting build.
        m_fake->meta()->serveRaw("net.minecraft.java/index.json", "not json");
        auto instance = gameInstance({17}, g_runtime);
        const Run run = runStep(*instance);
        QVERIFY(run.finished);
        QVERIFY(!run.succeeded);
        QVERIFY(!run.failure.isEmpty());
    }
};

QUILL_TEST(AutoInstallJavaTest)

#include "AutoInstallJavaTest.moc"
