/*
 * Runs the two entry jars as real Java processes and judges them by what leaves the process:
 * standard output, standard error and the exit code. A test feeds a launch script through standard
 * input with runEntry or runEntryWith, and the small game in m_game prints the arguments it was
 * started with. The data tables pair a script with the arguments or the error text it must lead
 * to. The last test instead reads the JVM's class load log to see what ran ahead of the game. The
 * jars must be found first, which initTestCase checks once before the rows run.
 */
#include <QProcess>
#include <QTest>

#include "FakeGameJar.h"
#include "TestRegistry.h"
#include "base/LauncherJars.h"

namespace {
struct EntryRun
{
    // Stays -1 when Java does not start, runs out of time or crashes, so no comparison with 0, 1
    // or 3 can pass by accident.
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the entry with the jars on the class path, writes the script's bytes and waits for the end (bounded).
EntryRun runEntryWith(const FakeGameJar& game,
                      const QStringList& jars,
                      const QByteArray& script,
                      const QStringList& javaOptions = {})
{
    // The jars keep the order the test gives and the game's jar comes last, so a class held by
    // both an entry jar and the game's jar is taken from the entry jar.
    QStringList classPath;
    for (const QString& jar : jars)
        classPath << LauncherJars::find(jar, QCoreApplication::applicationDirPath());
    classPath << game.path();
    QProcess process;
    // Java reads options up to the class name and hands what follows to the program. The JVM
    // options therefore stand first, and nothing follows the class: the script reaches it through
    // standard input alone.
    process.start(game.java(), javaOptions + QStringList{"-cp", classPath.join(':'), "org.tavrolauncher.EntryPoint"});
    EntryRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(script);
    // Ends the child's standard input once the script is written. Scripts without "launch" or
    // without a last line end depend on it: the entry would otherwise wait for more until the 30
    // seconds are over.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        // A hung child is killed and waited for, so the QProcess is not destroyed while it still
        // runs. The output read so far is not returned.
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // QProcess gives a meaningful exit code just for a normal exit; a crash is reported as -1
    // instead.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The same with the script's lines, each ended by a line feed.
EntryRun runEntry(const FakeGameJar& game,
                  const QStringList& jars,
                  const QStringList& script,
                  const QStringList& javaOptions = {})
{
    // join() puts line feeds between the lines and the added one ends the last: {"a", "launch"}
    // becomes "a\nlaunch\n".
    return runEntryWith(game, jars, (script.join('\n') + '\n').toUtf8(), javaOptions);
}

// The line the fake game prints for its arguments. The bar keeps their borders visible:
// {"--username", "Alex Two"} gives "FAKE GAME --username|Alex Two", so a name split at its space
// would show. No arguments give "FAKE GAME " with the space kept.
QString gameLine(const QStringList& arguments)
{
    return "FAKE GAME " + arguments.join('|');
}
}  // namespace

// The game's entry jars: they read the launch script, then start the game or end without it.
class EntryPointTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so a missing Java
        // or jar is reported once here and not as a failure of every row.
        QVERIFY2(m_game.isValid(), qPrintable(m_game.error()));
        for (const char* jar : {"NewLaunch.jar", "NewLaunchLegacy.jar"})
            QVERIFY2(!LauncherJars::find(jar, QCoreApplication::applicationDirPath()).isEmpty(), jar);
    }

    void launchRunsTheGameWithTheScriptsArguments_data()
    {
        QTest::addColumn<QStringList>("jars");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("arguments");
        const QString main = QString("mainClass ") + FakeGameJar::mainClass;
        // Every line the launcher writes, with values a game would not mistake for another line.
        QTest::newRow("whole script") << QStringList{"NewLaunch.jar"}
                                      << QStringList{main,
                                                     "param --username",
                                                     "param Alex Two",
                                                     "param --accessToken",
                                                     "param tok",
                                                     "windowTitle Quillmere Launcher: Game",
                                                     "windowParams 854x480",
                                                     "launcherBrand QuillmereLauncher",
                                                     "launcherVersion 0.2.10",
                                                     "instanceName Game",
                                                     "instanceIconKey Game",
                                                     "instanceIconPath icon.png",
                                                     "userName Alex",
                                                     "sessionId token:tok:id",
                                                     "traits texturepacks",
                                                     "launcher standard",
                                                     "launch"}
                                      << QStringList{"--username", "Alex Two", "--accessToken", "tok",
                                                     "--width",    "854",      "--height",      "480"};
        // One size argument from the pack switches off the whole pair: the result holds width 100
        // and no height 480 taken from windowParams.
        QTest::newRow("pack's own window size wins")
            << QStringList{"NewLaunch.jar"}
            << QStringList{main, "param --width", "param 100", "windowParams 854x480", "launcher standard", "launch"}
            << QStringList{"--width", "100"};
        QTest::newRow("maximized adds no size")
            << QStringList{"NewLaunch.jar"}
            << QStringList{main, "windowParams maximized", "launcher standard", "launch"} << QStringList{};
        // Without a quick play trait the address and the port travel as separate arguments.
        QTest::newRow("server join") << QStringList{"NewLaunch.jar"}
                                     << QStringList{main, "serverAddress example.org", "serverPort 25570",
                                                    "launcher standard", "launch"}
                                     << QStringList{"--server", "example.org", "--port", "25570"};
        // The trait turns both lines into a single value, the address, a colon and the port. An
        // IPv6 address gets no brackets: "::1" and "25570" become "::1:25570".
        QTest::newRow("server join by quick play")
            << QStringList{"NewLaunch.jar"} << QStringList{main,
                                                           "serverAddress ::1",
                                                           "serverPort 25570",
                                                           "traits feature:is_quick_play_multiplayer",
                                                           "launcher standard",
                                                           "launch"}
            << QStringList{"--quickPlayMultiplayer", "::1:25570"};
        QTest::newRow("world by quick play")
            << QStringList{"NewLaunch.jar"}
            << QStringList{main, "worldName New World", "traits feature:is_quick_play_singleplayer",
                           "launcher standard", "launch"}
            << QStringList{"--quickPlaySingleplayer", "New World"};
        // A world name without the trait is left out silently: the game still starts, with nothing
        // on standard error and exit code 0.
        QTest::newRow("world without quick play")
            << QStringList{"NewLaunch.jar"} << QStringList{main, "worldName New World", "launcher standard", "launch"}
            << QStringList{};
        // The legacy kind needs both jars on the class path. The user name line adds no argument
        // of its own, so "Alex" appears once, from its param line.
        QTest::newRow("legacy kind runs the main class with the parameters only")
            << QStringList{"NewLaunchLegacy.jar", "NewLaunch.jar"} << QStringList{main,
                                                                                  "param Alex",
                                                                                  "param token:tok:id",
                                                                                  "windowParams maximized",
                                                                                  "userName Alex",
                                                                                  "launcher legacy",
                                                                                  "launch"}
            << QStringList{"Alex", "token:tok:id"};
        // A missing applet class is no error here, as standard error must stay empty. A class that
        // exists but is no applet does fail the start, see brokenScriptFailsWithAClearMessage.
        QTest::newRow("legacy applet class missing falls back to the main class")
            << QStringList{"NewLaunchLegacy.jar", "NewLaunch.jar"}
            << QStringList{main, "appletClass net.example.NoApplet", "param x", "launcher legacy", "launch"}
            << QStringList{"x"};
    }
    void launchRunsTheGameWithTheScriptsArguments()
    {
        QFETCH(QStringList, jars);
        QFETCH(QStringList, script);
        QFETCH(QStringList, arguments);
        const EntryRun run = runEntry(m_game, jars, script);
        // Compared first, so a failed start shows its own message in the test report and not just
        // a missing game line.
        QCOMPARE(run.err, QString());
        // An exact match: it also fails when the entry prints something itself or the game starts
        // twice.
        QCOMPARE(run.out, gameLine(arguments) + '\n');
        QCOMPARE(run.exitCode, 0);
    }

    // Lines may end as any writer of lines ends them, or not at all at the end; values are UTF-8 and may be far
    // longer than a read.
    void scriptLinesEndAnyWayAndKeepTheirText_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("lastLineEnded");
        QTest::newRow("line feeds") << QByteArray("\n") << true;
        // If the carriage return were left on the line, it would end up at the end of the printed
        // name and the comparison would fail.
        QTest::newRow("carriage returns and line feeds") << QByteArray("\r\n") << true;
        QTest::newRow("carriage returns") << QByteArray("\r") << true;
        QTest::newRow("last line without its end") << QByteArray("\n") << false;
    }
    void scriptLinesEndAnyWayAndKeepTheirText()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, lastLineEnded);
        // Holds characters of two and three bytes in UTF-8, so a reader that takes one byte for
        // one character changes the text.
        const QString named = QString::fromUtf8("Ünïcødé ✓");
        const QString longValue(20000, 'x');
        const QStringList lines{QString("mainClass ") + FakeGameJar::mainClass, "param " + named, "param " + longValue,
                                "launcher standard", "launch"};
        // join() writes the line end between lines only, so at this point "launch" has none; the
        // row decides whether it gets one.
        QByteArray script = lines.join(QString::fromLatin1(lineEnd)).toUtf8();
        if (lastLineEnded)
            script += lineEnd;
        // Asks the JVM for UTF-8 as its default charset, because runEntryWith decodes the output
        // as UTF-8 whatever the machine's locale is.
        const EntryRun run = runEntryWith(m_game, {"NewLaunch.jar"}, script, {"-Dfile.encoding=UTF-8"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, gameLine({named, longValue}) + '\n');
        QCOMPARE(run.exitCode, 0);
    }

    void gameExitCodeIsTheProcessExitCode()
    {
        // The fake game prints its arguments and obeys --exit. The 3 differs from the entry's own
        // failure code 1 and from the -1 of a run that did not end normally, so it can be traced
        // to the game.
        const EntryRun run = runEntry(
            m_game, {"NewLaunch.jar"},
            {QString("mainClass ") + FakeGameJar::mainClass, "param --exit", "param 3", "launcher standard", "launch"});
        QCOMPARE(run.out, gameLine({"--exit", "3"}) + '\n');
        QCOMPARE(run.exitCode, 3);
    }

    void abortEndsWithoutTheGame()
    {
        // "launch" follows "abort" on purpose of the check: an entry that read on would print the
        // game line and end with 3. Stopping at "abort" counts as a normal end with code 0.
        const EntryRun run = runEntry(m_game, {"NewLaunch.jar"},
                                      {QString("mainClass ") + FakeGameJar::mainClass, "param --exit", "param 3",
                                       "launcher standard", "abort", "launch"});
        QVERIFY2(!run.out.contains("FAKE GAME"), qPrintable(run.out));
        QCOMPARE(run.exitCode, 0);
    }

    void brokenScriptFailsWithAClearMessage_data()
    {
        QTest::addColumn<QStringList>("jars");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("message");
        const QString main = QString("mainClass ") + FakeGameJar::mainClass;
        const QStringList entry{"NewLaunch.jar"};
        QTest::newRow("line without a value")
            << entry << QStringList{main, "launcher", "launch"} << "Line 2 of the launch script is not a key";
        QTest::newRow("unknown launcher kind")
            << entry << QStringList{main, "launcher modern", "launch"} << "names the launcher kind \"modern\"";
        QTest::newRow("window size not a size")
            << entry << QStringList{main, "windowParams 854x", "launcher standard", "launch"}
            << "holds the window size \"854x\"";
        // Not read as 854: a number with a leading zero is refused as it stands.
        QTest::newRow("window size with a leading zero")
            << entry << QStringList{main, "windowParams 0854x480", "launcher standard", "launch"}
            << "holds the window size \"0854x480\"";
        // 1234567 would fit a 32-bit int, so this row needs a bound of the entry's own and not
        // just a failed parse.
        QTest::newRow("window width of seven digits")
            << entry << QStringList{main, "windowParams 1234567x480", "launcher standard", "launch"}
            << "holds the window size \"1234567x480\"";
        // Java's Integer.parseInt accepts a leading plus and would give 8080, so parsing alone
        // does not refuse this value.
        QTest::newRow("server port with a sign")
            << entry << QStringList{main, "serverAddress h", "serverPort +8080", "launcher standard", "launch"}
            << "holds the server port \"+8080\"";
        // Ports end at 65535.
        QTest::newRow("server port not a port")
            << entry << QStringList{main, "serverAddress h", "serverPort 70000", "launcher standard", "launch"}
            << "holds the server port \"70000\"";
        QTest::newRow("no launcher kind") << entry << QStringList{main, "launch"} << "which launcher kind";
        QTest::newRow("no main class") << entry << QStringList{"launcher standard", "launch"} << "no main class";
        // Reaching the end of input is an error and not a silent "launch", so a launcher that dies
        // halfway through its script starts no game.
        QTest::newRow("script ends early")
            << entry << QStringList{main, "launcher standard"} << "ended before \"launch\" or \"abort\"";
        QTest::newRow("main class not on the class path")
            << entry << QStringList{"mainClass net.example.Missing", "launcher standard", "launch"}
            << "net.example.Missing is not on the class path";
        // The class path of this row holds NewLaunch.jar and the game's jar alone, and the message
        // must name the jar that is missing.
        QTest::newRow("legacy kind without the legacy jar")
            << entry << QStringList{main, "launcher legacy", "launch"} << "needs NewLaunchLegacy.jar";
        QTest::newRow("applet class that is no applet")
            << QStringList{"NewLaunchLegacy.jar", "NewLaunch.jar"}
            << QStringList{main, QString("appletClass ") + FakeGameJar::mainClass, "launcher legacy", "launch"}
            << "is not an applet";
    }
    void brokenScriptFailsWithAClearMessage()
    {
        QFETCH(QStringList, jars);
        QFETCH(QStringList, script);
        QFETCH(QString, message);
        const EntryRun run = runEntry(m_game, jars, script);
        // The message must be the very first text on standard error, so a stack trace or a warning
        // printed ahead of it fails the row.
        QVERIFY2(run.err.startsWith("Could not start the game: "), qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY2(!run.out.contains("FAKE GAME"), qPrintable(run.out));
        QCOMPARE(run.exitCode, 1);
    }

    // What runs before the game's main adds to every launch: the entry must not start machinery or load classes
    // the plain java start does not need.
    void entryLoadsNoHeavyMachineryBeforeTheGame_data()
    {
        // Matched from the start of a class name. A package with its final dot covers the classes
        // inside it, and a full class name also covers its nested classes.
        QTest::addColumn<QString>("classPrefix");
        QTest::newRow("regular expressions") << "java.util.regex.";
        QTest::newRow("lambda class spinning") << "java.lang.invoke.InnerClassLambdaMetafactory";
        QTest::newRow("bytecode writer") << "jdk.internal.org.objectweb.asm.";
        // Classes outside the runtime's shared archive: each is read from the runtime image and costs the start.
        QTest::newRow("a reader of characters") << "java.io.InputStreamReader";
        QTest::newRow("the reflection wrapper") << "java.lang.reflect.InvocationTargetException";
    }
    void entryLoadsNoHeavyMachineryBeforeTheGame()
    {
        QFETCH(QString, classPrefix);
        const QString main = QString("mainClass ") + FakeGameJar::mainClass;
        // The server and window lines are here so that the entry's number checks and argument
        // building run too; a shorter script would not show the classes they load. The option
        // makes the JVM write a line to standard output for each class it loads.
        const EntryRun run = runEntry(
            m_game, {"NewLaunch.jar"},
            {main, "serverAddress h", "serverPort 25570", "windowParams 854x480", "launcher standard", "launch"},
            {"-Xlog:class+load=info:stdout"});
        // The load of the game's main class marks the border: the log text before it belongs to
        // the JVM's start and the entry.
        const qsizetype gameStart = run.out.indexOf(QString(" ") + FakeGameJar::mainClass + " source:");
        // indexOf() gives -1 when the game's class was not loaded, as after a failed or timed-out
        // run; standard error then tells why.
        QVERIFY2(gameStart > 0, qPrintable(run.err));
        const QString beforeGame = run.out.left(gameStart);
        // Guards the next check, which looks for something absent and would also pass on a log
        // without the entry's part.
        QVERIFY2(beforeGame.contains("org.tavrolauncher.LaunchScript"), "the class load log shows no entry classes");
        QVERIFY2(!beforeGame.contains(" " + classPrefix), qPrintable(classPrefix + " loaded before the game"));
    }

private:
    // One jar serves all rows. The runs take it by const reference and do not change it.
    FakeGameJar m_game;
};

QUILL_TEST(EntryPointTest)
#include "EntryPointTest.moc"
