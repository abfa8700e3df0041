/*
 * Checks what a game instance prepares for the Java process: JVM arguments, environment variables,
 * game arguments and the line-based launch script. Each test opens an instance from GameFixture,
 * changes its settings or version file and reads the result back without starting the game. Where
 * extra arguments depend on files on disk, lookUpLaunchFiles has to run after the last change to a
 * setting or file, because the instance works from the answers stored then. The script tests
 * mostly compare whole lines, since the line is the unit in which the script carries its values.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "GameInstanceFixture.h"
#include "ScopedEnvironment.h"
#include "SignedInSession.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "accounts/MinecraftAccount.h"
#include "base/BuildConfig.h"
#include "launch/CensorFilter.h"
#include "util/MainThreadCheck.h"

namespace {
// The two spaces before --gameDir are part of the test data: splitting the template must not leave
// an empty argument between them, which gameArgumentsCarryTheTarget checks at its end.
VersionFile::Ptr gameVersion(const QSet<QString>& traits = {})
{
    return GameFixture::gameVersion("net.example.Main",
                                    "--username ${auth_player_name}  --gameDir ${game_directory} --accessToken "
                                    "${auth_access_token} --version ${version_name}",
                                    traits);
}

AuthSession::Ptr offlineSession(const QString& name)
{
    auto session = std::make_shared<AuthSession>();
    MinecraftAccount::createOffline(name)->fillSession(session);
    return session;
}

MinecraftTarget::Ptr serverTarget(const QString& address, quint16 port = 25565)
{
    auto target = std::make_shared<MinecraftTarget>();
    target->address = address;
    target->port = port;
    return target;
}

MinecraftTarget::Ptr worldTarget(const QString& world)
{
    auto target = std::make_shared<MinecraftTarget>();
    target->world = world;
    return target;
}

// What a launch's look on the pool would hand the instance, looked at here.
void lookUpLaunchFiles(MinecraftInstance& instance)
{
    // Permits the look at files on this thread until the function returns, so it has to be
    // declared ahead of the answer() call. The facts are stored as they are at this moment; a path
    // or file changed later shows only after another call.
    const MainThreadCheck::AllowedHere allowed;
    instance.setLaunchFacts(LaunchFacts::answer(instance.launchFactsQuestion()));
}

// Keeps the order and any repeats, so the comparison also catches a heap size given twice or a
// maximum placed before the minimum.
QStringList heapArguments(const QStringList& arguments)
{
    QStringList heap;
    for (const QString& argument : arguments) {
        if (argument.startsWith("-Xms") || argument.startsWith("-Xmx"))
            heap.append(argument);
    }
    return heap;
}
}  // namespace

// The Java arguments, environment, game arguments and launch script of a game instance.
class LaunchInputsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The two settings are put in order before use: min 1024 with max 512 still gives -Xms512m
    // -Xmx1024m, so the start size does not exceed the limit. A value that is no number converts
    // to 0 and becomes -Xms0m.
    void heapSizesPutTheSmallerFirst_data()
    {
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("in order") << QVariant(512) << QVariant(1024) << QStringList{"-Xms512m", "-Xmx1024m"};
        QTest::newRow("swapped") << QVariant(1024) << QVariant(512) << QStringList{"-Xms512m", "-Xmx1024m"};
        QTest::newRow("equal") << QVariant(768) << QVariant(768) << QStringList{"-Xms768m", "-Xmx768m"};
        QTest::newRow("not a number") << QVariant("lots") << QVariant(2048) << QStringList{"-Xms0m", "-Xmx2048m"};
    }
    void heapSizesPutTheSmallerFirst()
    {
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(QStringList, expected);
        GameFixture fixture;
        auto instance = fixture.open("game");
        instance->settings()->set("OverrideMemory", true);
        instance->settings()->set("MinMemAlloc", min);
        instance->settings()->set("MaxMemAlloc", max);
        const QStringList arguments = instance->javaArguments();
        QCOMPARE(arguments.first(), QString("-Duser.language=en"));
        QCOMPARE(arguments.at(1),
                 QString("-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"));
        QCOMPARE(heapArguments(arguments), expected);
    }

    // The tail is everything from the heap limit on. PermSize is for Java before 8, which dropped
    // that memory area, and is left out at 64: 128 on Java 7 gives -XX:PermSize=128m, on Java 8
    // nothing. An empty version counts as old, so it gets PermSize but no --add-opens. The two
    // rows for Java 17 show that the opens also need the legacyServices trait.
    void permGenAndOnlineFixesFollowTheJavaVersion_data()
    {
        QTest::addColumn<QString>("java");
        QTest::addColumn<int>("permGen");
        QTest::addColumn<bool>("legacyServices");
        QTest::addColumn<QStringList>("tail");
        // Has to be the same text as heap() at the end of the class, by which the test finds where
        // the tail starts; the local name hides that function here. The test sets no MaxMemAlloc,
        // so this is the default limit.
        const QString heap = "-Xmx4096m";
        const QStringList opens{"--add-opens", "java.base/java.net=ALL-UNNAMED"};
        QTest::newRow("Java 7") << "1.7.0_80" << 128 << true << QStringList{heap, "-XX:PermSize=128m"};
        QTest::newRow("Java 7 at 64") << "1.7.0_80" << 64 << true << QStringList{heap};
        QTest::newRow("unknown version") << "" << 256 << true << QStringList{heap, "-XX:PermSize=256m"};
        QTest::newRow("Java 17 with the trait") << "17.0.2" << 128 << true << (QStringList{heap} + opens);
        QTest::newRow("Java 17 without the trait") << "17.0.2" << 128 << false << QStringList{heap};
        QTest::newRow("Java 8 with the trait") << "1.8.0_202" << 128 << true << QStringList{heap};
    }
    void permGenAndOnlineFixesFollowTheJavaVersion()
    {
        QFETCH(QString, java);
        QFETCH(int, permGen);
        QFETCH(bool, legacyServices);
        QFETCH(QStringList, tail);
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance,
                                    gameVersion(legacyServices ? QSet<QString>{"legacyServices"} : QSet<QString>{}));
        SettingsObject* settings = instance->settings();
        settings->set("OverrideMemory", true);
        settings->set("PermGen", permGen);
        settings->set("JavaVersion", java);
        settings->set("OverrideLegacySettings", true);
        settings->set("OnlineFixes", true);
        const QStringList arguments = instance->javaArguments();
        QCOMPARE(arguments.mid(arguments.indexOf(heap())), tail);
    }

    // The nine arguments are two from the user's settings, two fml flags, two from the version
    // file, two agents and one OpenAL path, in this order. Each removal further down shortens the
    // list by one and keeps the order of the rest.
    void extraArgumentsComeInTheirOrder()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        QTemporaryDir natives;
        QFile openAL(natives.filePath("libopenal.so"));
        QVERIFY(openAL.open(QIODevice::WriteOnly));
        openAL.close();

        auto file = gameVersion();
        // A known token is replaced and an unknown one becomes empty, so the second argument ends
        // as "-Dgone=" and not as its raw text.
        file->jvmArgs = QStringList{"-Dgame=${game_directory}", "-Dgone=${no_such_token}"};
        file->jarMods = QList<Library::Ptr>{std::make_shared<Library>("org.example:jarmod:1")};
        file->agents = QList<Agent>{{std::make_shared<Library>("org.example:agent:1"), "opt=1"},
                                    {std::make_shared<Library>("org.example:plain:1"), ""}};
        GameFixture::useVersionFile(*instance, file);
        QStringList agentJars;
        for (const Agent& agent : std::as_const(file->agents)) {
            // Asks the library where its jar belongs and creates a file there, as an agent is
            // listed only when its file exists. agentJars follows the order of file->agents, so
            // first() is the agent-1.jar that is removed further down. Inside this loop natives
            // means the string list, not the temporary folder.
            QStringList jars, natives, natives32, natives64;
            agent.library->getApplicableFiles(instance->runtimeContext(), jars, natives, natives32, natives64,
                                              instance->getLocalLibraryPath());
            QVERIFY(!jars.isEmpty());
            writeFile(jars.first(), "agent");
            agentJars.append(jars.first());
        }
        SettingsObject* settings = instance->settings();
        settings->set("OverrideJavaArgs", true);
        // The single quotes hold the space together: -Dspaced=a b becomes one argument, and the
        // quotes themselves are gone.
        settings->set("JvmArgs", "-Da=1 '-Dspaced=a b'");
        settings->set("OverrideNativeWorkarounds", true);
        settings->set("UseNativeOpenAL", true);
        settings->set("CustomOpenALPath", openAL.fileName());
        settings->set("UseNativeGLFW", true);

        lookUpLaunchFiles(*instance);
        const QStringList arguments = instance->extraArguments();
        QCOMPARE(arguments.size(), 9);
        QCOMPARE(arguments.mid(0, 6),
                 (QStringList{"-Da=1", "-Dspaced=a b", "-Dfml.ignoreInvalidMinecraftCertificates=true",
                              "-Dfml.ignorePatchDiscrepancies=true",
                              "-Dgame=" + QDir(instance->gameRoot()).absolutePath(), "-Dgone="}));
        QVERIFY2(arguments.at(6).startsWith("-javaagent:") && arguments.at(6).endsWith("/agent-1.jar=opt=1"),
                 qPrintable(arguments.at(6)));
        QVERIFY2(arguments.at(7).startsWith("-javaagent:") && arguments.at(7).endsWith("/plain-1.jar"),
                 qPrintable(arguments.at(7)));
        QCOMPARE(arguments.at(8), "-Dorg.lwjgl.openal.libname=" + QFileInfo(openAL).absoluteFilePath());

        // A custom library that names nothing on disk is left out.
        settings->set("CustomOpenALPath", natives.filePath("missing.so"));
        lookUpLaunchFiles(*instance);
        QCOMPARE(instance->extraArguments().size(), 8);
        // So is an agent whose file is gone: the runtime would refuse to start with it.
        QVERIFY(QFile::remove(agentJars.first()));
        lookUpLaunchFiles(*instance);
        const QStringList withoutAgent = instance->extraArguments();
        QCOMPARE(withoutAgent.size(), 7);
        QVERIFY2(withoutAgent.at(6).endsWith("/plain-1.jar"), qPrintable(withoutAgent.at(6)));
    }

    // INST_JAVA_ARGS is the argument list joined with spaces and without quotes, so the border
    // between "-Dspaced=a b" and its neighbours is lost and the text cannot be split back
    // reliably. The user's argument stands between the language and the heap dump path. A relative
    // JavaPath is resolved against the current directory, not the instance folder.
    void variablesCarryTheArgumentsUnquoted()
    {
        GameFixture fixture;
        auto instance = fixture.open("game", {{"name", "My Game"}});
        instance->settings()->set("OverrideJavaArgs", true);
        instance->settings()->set("JvmArgs", "'-Dspaced=a b'");
        instance->settings()->set("OverrideJavaLocation", true);
        instance->settings()->set("JavaPath", "jre/bin/java");
        const QMap<QString, QString> variables = instance->getVariables();
        QCOMPARE(variables.value("INST_NAME"), QString("My Game"));
        QCOMPARE(variables.value("INST_ID"), QString("game"));
        QCOMPARE(variables.value("INST_DIR"), QDir::toNativeSeparators(instance->instanceRoot()));
        QCOMPARE(variables.value("INST_MC_DIR"), QDir::toNativeSeparators(instance->gameRoot()));
        QCOMPARE(variables.value("INST_JAVA"), QDir::current().absoluteFilePath("jre/bin/java"));
        QVERIFY(variables.value("INST_JAVA_ARGS").startsWith("-Duser.language=en -Dspaced=a b -XX:HeapDumpPath="));
        QCOMPARE(variables.value("NO_COLOR"), QString("1"));
    }

    // Entries in present are whole lines, those in absent are line beginnings. The first row
    // overrides INST_NAME, turns the number 3 into text and loses the key "A=B", which env would
    // otherwise print as A=B=c. In the second the JSON is an array, so it adds nothing and the
    // instance's own variables remain.
    void childSeesTheInstanceEnvironment_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("custom entries win") << R"({"INST_NAME": "x", "EXTRA": 3, "A=B": "c"})"
                                            << QStringList{"INST_NAME=x", "EXTRA=3", "NO_COLOR=1", "INST_ID=game"}
                                            << QStringList{"JAVA_TOOL_OPTIONS=", "A=", "INST_NAME=Game"};
        QTest::newRow("not an object") << "[1, 2]" << QStringList{"INST_NAME=Game", "NO_COLOR=1"}
                                       << QStringList{"JAVA_TOOL_OPTIONS="};
    }
    void childSeesTheInstanceEnvironment()
    {
        QFETCH(QString, env);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString envProgram = QStandardPaths::findExecutable("env");
        if (envProgram.isEmpty())
            QSKIP("no env program to show a child's environment");
        // Set in this process before the launch environment is made. A child would normally
        // inherit JAVA_TOOL_OPTIONS, and a JVM takes extra options from it, so both rows expect it
        // to be gone.
        ScopedEnvironment system{{"JAVA_TOOL_OPTIONS", "-Dinjected=1"}};
        GameFixture fixture;
        auto instance = fixture.open("game", {{"name", "Game"}});
        instance->settings()->set("OverrideEnv", true);
        instance->settings()->set("Env", env);

        QProcess child;
        child.setProcessEnvironment(instance->createLaunchEnvironment());
        child.start(envProgram, {});
        QVERIFY(child.waitForFinished(10000));
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line));
        for (const QString& start : absent) {
            for (const QString& line : lines)
                QVERIFY2(!line.startsWith(start), qPrintable(line));
        }
    }

    // tail is what the arguments end with. A server adds --server and --port, or a single
    // --quickPlayMultiplayer with "h:25565" when the version has that feature trait. A world is
    // passed by quick play alone; without the trait nothing is added, and the list ends with the
    // tweak class just as it does without a target.
    void gameArgumentsCarryTheTarget_data()
    {
        QTest::addColumn<MinecraftTarget::Ptr>("target");
        QTest::addColumn<QSet<QString>>("traits");
        QTest::addColumn<QStringList>("tail");
        const QStringList tweak{"--version", "1.20.1", "--tweakClass", "org.example.Tweak"};
        QTest::newRow("no target") << MinecraftTarget::Ptr() << QSet<QString>{} << tweak;
        QTest::newRow("server") << serverTarget("h", 25570) << QSet<QString>{}
                                << QStringList{"--server", "h", "--port", "25570"};
        QTest::newRow("server by quick play") << serverTarget("h") << QSet<QString>{"feature:is_quick_play_multiplayer"}
                                              << QStringList{"--quickPlayMultiplayer", "h:25565"};
        QTest::newRow("world by quick play")
            << worldTarget("New World") << QSet<QString>{"feature:is_quick_play_singleplayer"}
            << QStringList{"--quickPlaySingleplayer", "New World"};
        QTest::newRow("world without quick play") << worldTarget("New World") << QSet<QString>{} << tweak;
        QTest::newRow("address with spaces stays one argument")
            << serverTarget("h --demo") << QSet<QString>{} << QStringList{"--server", "h --demo", "--port", "25565"};
    }
    void gameArgumentsCarryTheTarget()
    {
        QFETCH(MinecraftTarget::Ptr, target);
        QFETCH(QSet<QString>, traits);
        QFETCH(QStringList, tail);
        GameFixture fixture;
        auto instance = fixture.open("game");
        auto file = gameVersion(traits);
        file->tweakers = QStringList{"org.example.Tweak"};
        GameFixture::useVersionFile(*instance, file);
        const QStringList arguments = instance->processMinecraftArgs(offlineSession("Alex"), target);
        QCOMPARE(arguments.mid(0, 4), (QStringList{"--username", "Alex", "--gameDir", instance->gameRoot()}));
        QCOMPARE(arguments.mid(arguments.size() - tail.size()), tail);
        QCOMPARE(arguments.at(arguments.indexOf("--tweakClass") + 1), QString("org.example.Tweak"));
        QVERIFY(!arguments.contains(QString()));
    }

    // The template has to be split into arguments before the tokens are filled in; in the other
    // order the name would break up into --demo, --server and evil. For the same reason a removed
    // token leaves an empty argument after --username, so that flag does not take the next one as
    // its value.
    void sessionValuesStayOneArgument()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        auto session = offlineSession("Alex");
        session->player_name = "Alex --demo --server evil";
        const QStringList withSession = instance->processMinecraftArgs(session, nullptr);
        QCOMPARE(withSession.mid(0, 2), (QStringList{"--username", "Alex --demo --server evil"}));
        QVERIFY(!withSession.contains("--demo"));

        // Without a session the account tokens are removed.
        const QStringList without = instance->processMinecraftArgs(nullptr, nullptr);
        QCOMPARE(without.mid(0, 2), (QStringList{"--username", ""}));
    }

    // Pins the whole script, including the order of its lines. Each game argument has a param line
    // of its own, flag and value apart. The traits come out sorted although a QSet has no fixed
    // order, and the bare address h gets port 25565. The uuid is written out, so an offline
    // account has to give the same one for a name on each run.
    void launchScriptListsItsLinesInOrder()
    {
        GameFixture fixture;
        auto instance = fixture.open("game", {{"name", "Game"}});
        auto file = gameVersion({"texturepacks", "legacyServices"});
        // Replaces the shared template by one without --gameDir, because the game folder's path
        // depends on where the fixture lies and could not be written into the expected text.
        file->minecraftArguments = "--username ${auth_player_name} --uuid ${auth_uuid}";
        GameFixture::useVersionFile(*instance, file);
        instance->settings()->set("OverrideLegacySettings", true);
        instance->settings()->set("OnlineFixes", true);

        const LaunchScript script =
            instance->createLaunchScript(offlineSession("Alex"), MinecraftTarget::parse("h", false));
        QVERIFY2(script.isValid(), qPrintable(script.error()));
        const QString expected =
            QStringList{
                "mainClass net.example.Main",
                "serverAddress h",
                "serverPort 25565",
                "param --username",
                "param Alex",
                "param --uuid",
                "param 36532b5ec4423dbba24cc7e55d0f979a",
                "windowTitle Quillmere Launcher: Game",
                "windowParams 854x480",
                "launcherBrand QuillmereLauncher",
                "launcherVersion " + BuildConfig.printableVersionString(),
                "instanceName Game",
                "instanceIconKey Game",
                "instanceIconPath icon.png",
                "userName Alex",
                "sessionId token:0:36532b5ec4423dbba24cc7e55d0f979a",
                "traits legacyServices",
                "traits texturepacks",
                "onlineFixes true",
                "launcher standard",
            }
                .join('\n') +
            '\n';
        QCOMPARE(script.text(), expected);
    }

    // Each row lists whole lines that must and must not appear. A world that is not opened by
    // quick play goes into a worldName line, although the game arguments leave it out. Without a
    // session the param lines stay, so the flag --username is still there while the account lines
    // are not.
    void launchScriptSpecialLines_data()
    {
        QTest::addColumn<MinecraftTarget::Ptr>("target");
        QTest::addColumn<QSet<QString>>("traits");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("world without quick play")
            << worldTarget("New World") << QSet<QString>{} << false << true << QStringList{"worldName New World"}
            << QStringList{"param --quickPlaySingleplayer", "serverAddress h"};
        QTest::newRow("maximized legacy launch")
            << MinecraftTarget::Ptr() << QSet<QString>{"legacyLaunch"} << true << true
            << QStringList{"windowParams maximized", "launcher legacy"} << QStringList{"worldName New World"};
        QTest::newRow("no session") << MinecraftTarget::Ptr() << QSet<QString>{} << false << false
                                    << QStringList{"param --username", "launcher standard"}
                                    << QStringList{"userName Alex", "sessionId -"};
    }
    void launchScriptSpecialLines()
    {
        QFETCH(MinecraftTarget::Ptr, target);
        QFETCH(QSet<QString>, traits);
        QFETCH(bool, maximized);
        QFETCH(bool, withSession);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, missing);
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion(traits));
        instance->settings()->set("OverrideWindow", true);
        instance->settings()->set("LaunchMaximized", maximized);
        const QStringList written =
            instance->createLaunchScript(withSession ? offlineSession("Alex") : nullptr, target).text().split('\n');
        for (const QString& line : lines)
            QVERIFY2(written.contains(line), qPrintable(line));
        for (const QString& line : missing)
            QVERIFY2(!written.contains(line), qPrintable(line));
    }

    // The script has one entry per line, so an instance name with a line feed before "launch"
    // would add a line of its own; a carriage return is refused as well. described is the part of
    // the error that names the source. A player name is reported as a game argument because it
    // enters through the --username template.
    void outsideValuesCannotAddScriptLines_data()
    {
        QTest::addColumn<QString>("instanceName");
        QTest::addColumn<QString>("playerName");
        QTest::addColumn<MinecraftTarget::Ptr>("target");
        QTest::addColumn<QString>("described");
        QTest::newRow("instance name") << "Game\nlaunch"
                                       << "Alex" << MinecraftTarget::Ptr() << "instance name";
        QTest::newRow("player name") << "Game"
                                     << "Alex\rabort" << MinecraftTarget::Ptr() << "game argument";
        QTest::newRow("server address") << "Game"
                                        << "Alex" << serverTarget("h\nlaunch") << "server address";
        QTest::newRow("world name") << "Game"
                                    << "Alex" << worldTarget("w\nlaunch") << "world name";
    }
    void outsideValuesCannotAddScriptLines()
    {
        QFETCH(QString, instanceName);
        QFETCH(QString, playerName);
        QFETCH(MinecraftTarget::Ptr, target);
        QFETCH(QString, described);
        GameFixture fixture;
        auto instance = fixture.open("game");
        instance->setName(instanceName);
        GameFixture::useVersionFile(*instance, gameVersion());
        auto session = offlineSession("Alex");
        session->player_name = playerName;
        const LaunchScript script = instance->createLaunchScript(session, target);
        QVERIFY(!script.isValid());
        QVERIFY(script.text().isEmpty());
        QVERIFY2(script.error().contains(described), qPrintable(script.error()));
    }

    // The script itself has to carry the token, and only the copy for display is censored.
    // Checking the script first keeps the later checks from passing merely because no token was
    // there.
    void shownScriptHidesTheAccessToken()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        const auto session = signedInSession();
        const LaunchScript script = instance->createLaunchScript(session, nullptr);
        QVERIFY(script.text().contains(session->access_token));
        const QString shown = censorSecrets(script.text(), createCensorFilterFromSession(session));
        QVERIFY(!shown.contains("secret-token"));
        QVERIFY(!shown.contains(session->uuid));
        QVERIFY(shown.contains("param <ACCESS TOKEN>\n"));
        // The offline script above shows a session id that contains the uuid. The id therefore has
        // to be replaced as one piece: with the uuid replaced first, the id would no longer match
        // and the line would keep a remnant of it.
        QVERIFY(shown.contains("sessionId <SESSION ID>\n"));
    }

private:
    static QString heap() { return "-Xmx4096m"; }
};

QUILL_TEST(LaunchInputsTest)
#include "LaunchInputsTest.moc"
