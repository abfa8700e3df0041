/*
 * Starts a fake game through a launch task that holds just the LauncherPartLaunch step, and checks
 * its command line, its exit, its aborts and its calls to the launcher's windows. Launch builds
 * the instance, prepare() creates and wires the task, and run() also starts it and waits for its
 * end. Settings, missing jars and the censor filter have to be set between building a Launch and
 * running it. Java and the wrappers are small scripts that record their arguments in an .args file
 * and hand over to the real program, so a test can read the exact command line, or see from an
 * absent file that no process started.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "FakeGameJar.h"
#include "GameInstanceFixture.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "accounts/MinecraftAccount.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "minecraft/launch/LauncherPartLaunch.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr int waitMs = 30000;

// The build's jars unless a test takes some away; counts what the step asks of the launcher's windows.
class FakeHost final : public LaunchHost
{
public:
    QString jarPath(const QString& jarFile) const override
    {
        // An empty path is how the step learns that a jar is not there.
        return missingJars.contains(jarFile) ? QString() : LaunchHost::jarPath(jarFile);
    }
    // The jar a launch is expected to find, looked up by the test itself.
    QString builtJar(const QString& jarFile) const
    {
        // Holds until the function returns and permits the file lookup on the thread the test runs
        // on.
        const MainThreadCheck::AllowedHere allowed;
        return jarPath(jarFile);
    }
    void closeLauncherWindows() const override
    {
        ++closed;
        windowCalls << "close";
    }
    void showMainWindow() const override
    {
        ++shown;
        windowCalls << "show";
    }

    QStringList missingJars;
    // Mutable because the overridden functions are const and still have to count.
    mutable int closed = 0;
    mutable int shown = 0;
    // Keeps the order of the calls, which the two counters cannot show.
    mutable QStringList windowCalls;
};

// A game version whose only library is the fake game, kept in the instance's own library folder.
VersionFile::Ptr fakeGameVersion(const QString& arguments, const QSet<QString>& traits)
{
    auto file = GameFixture::gameVersion(FakeGameJar::mainClass, arguments, traits);
    auto library = std::make_shared<Library>();
    // These coordinates give the file name fake-game-1.jar, under which Launch puts the jar into
    // the instance's library folder.
    library->setName(GradleSpecifier("net.example:fake-game:1"));
    library->setHint("local");
    file->libraries.append(library);
    return file;
}

// Writes a shell program that records its arguments, one per line, in <program>.args and then runs `then`.
QString writeRecorder(const QString& path, const QString& then)
{
    // "$@" in quotes keeps an argument with spaces on one line, so --name=Two Words is recorded as
    // a single entry. $0 is the script's own path, which puts the record beside it. The %s belongs
    // to printf; arg() replaces just the %1.
    writeFile(path, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n%1\n").arg(then).toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The process has exited: reaped, or waiting to be.
bool hasEnded(qint64 pid)
{
    const MainThreadCheck::AllowedHere allowed;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    // A process that has been reaped has no entry in /proc any more.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program's name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // state is sought after the last one. In "123 (java) Z 1" the character two places further on
    // is Z, a process that has ended and waits to be reaped.
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd < 0 || text.mid(nameEnd + 2, 1) == "Z";
}

// Without a record the list is empty, the same as for a program started without arguments.
// Skipping empty parts drops the piece after the final newline, and with it any empty argument.
QStringList recordedArguments(const QString& program)
{
    const QByteArray text = readFile(program + ".args");
    return text == "<missing>" ? QStringList() : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

// One instance with the fake game, one launch task holding only the game process step.
struct Launch
{
    Launch(const QString& java, const QString& gameJar, const QString& arguments, const QSet<QString>& traits = {})
    {
        // A key the fixture already has is left as it is, so no setting is registered twice.
        for (const char* key : {"PreLaunchCommand", "WrapperCommand", "PostExitCommand"}) {
            if (!fixture.globalSettings()->contains(key))
                fixture.globalSettings()->registerSetting(key, "");
        }
        fixture.globalSettings()->set("JavaPath", java);
        // This task has no step that checks Java, so the version such a check would have stored is
        // put in by hand.
        fixture.globalSettings()->set("JavaVersion", "17.0.15");
        instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, fakeGameVersion(arguments, traits));
        // Earlier steps of a real launch make the game folder.
        QDir().mkpath(instance->gameRoot());
        QDir().mkpath(instance->getLocalLibraryPath());
        QFile::copy(gameJar, FS::PathCombine(instance->getLocalLibraryPath(), "fake-game-1.jar"));
        session = std::make_shared<AuthSession>();
        MinecraftAccount::createOffline("Alex")->fillSession(session);
    }

    // Runs the launch to its end (bounded); `onReady` answers the pause before the go.
    void run(const std::function<void(LaunchTask*)>& onReady)
    {
        prepare(onReady);
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // A launch that fails early may have finished inside start(), which the count covers;
        // otherwise the event loop runs until the signal comes or the time is up.
        QVERIFY(finished.count() == 1 || finished.wait(waitMs));
    }

    // For tests that need to act between wiring and start. The censor filter is handed to the task
    // here and has to be filled before, while onGameLine is looked at when output arrives. The
    // connected lambdas hold this object's address, so it must stay in place while the task can
    // still emit.
    void prepare(const std::function<void(LaunchTask*)>& onReady)
    {
        task = LaunchTask::create(instance.get(), &host);
        step = makeShared<LauncherPartLaunch>(task.get(), instance.get());
        step->setWorkingDirectory(instance->gameRoot());
        step->setAuthSession(session);
        task->setCensorFilter(censorFilter);
        task->appendStep(step);
        // Output comes in batches, so the game's mark is sought in the joined text. The call is
        // made directly from the signal, which lets a test act while the game is still running.
        QObject::connect(step.get(), &LaunchStep::logLines, [this](const QStringList& lines) {
            log << lines;
            if (onGameLine && lines.join('\n').contains("FAKE GAME"))
                onGameLine(task.get());
        });
        QObject::connect(step.get(), &LaunchStep::logLine, [this](const QString& line) { log << line; });
        QObject::connect(task.get(), &LaunchTask::readyForLaunch, [this, onReady] { onReady(task.get()); });
    }

    // The fixture and the host come first because members are destroyed in reverse order: the
    // step, the task and the instance go before what they were built on.
    GameFixture fixture;
    FakeHost host;
    std::unique_ptr<MinecraftInstance> instance;
    AuthSession::Ptr session;
    shared_qobject_ptr<LaunchTask> task;
    shared_qobject_ptr<LauncherPartLaunch> step;
    // Called for a batch of output that contains "FAKE GAME"; left empty, nothing happens.
    std::function<void(LaunchTask*)> onGameLine;
    QMap<QString, QString> censorFilter;
    QStringList log;
};

// The plain answer to the pause, for tests that give the go at once.
void proceed(LaunchTask* task)
{
    task->proceed();
}
}  // namespace

// Starting the game through the entry jar: its command line, the pause before the go, the abort and the end.
class LauncherPartLaunchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_game.isValid(), qPrintable(m_game.error()));
        // exec replaces the shell with Java, so the process id, the exit code and a kill concern
        // the game's process itself. The quotes keep a path with spaces whole.
        m_java = writeRecorder(m_tools.filePath("java-recorder"), QString("exec '%1' \"$@\"").arg(m_game.java()));
    }

    // The tests share one recorder, and a record left by an earlier test would look like a started
    // process where none is expected.
    void init() { QFile::remove(m_java + ".args"); }

    void commandLineStartsTheEntryWithTheGamesClassPath()
    {
        Launch launch(m_java, m_game.path(), "--username ${auth_player_name}");
        launch.run(proceed);
        const QString log = launch.log.join('\n');
        QVERIFY2(launch.task->wasSuccessful(), qPrintable(launch.task->failReason() + '\n' + log));
        const QStringList args = recordedArguments(m_java);
        // From the library path onward the command line has to match exactly, ending with the
        // entry class. The game's own arguments, --username Alex among them, therefore do not
        // appear on it, although the game prints them below.
        const int natives = args.indexOf("-Djava.library.path=" + launch.instance->getNativePath());
        QVERIFY2(natives >= 0, qPrintable(args.join('\n')));
        QCOMPARE(args.mid(natives + 1),
                 QStringList({"-cp",
                              launch.host.builtJar("NewLaunch.jar") + ':' +
                                  FS::PathCombine(launch.instance->getLocalLibraryPath(), "fake-game-1.jar"),
                              "org.tavrolauncher.EntryPoint"}));
        QCOMPARE(args.first(), "-Duser.language=en");
        QVERIFY2(launch.log.contains("FAKE GAME --username|Alex|--width|854|--height|480"), qPrintable(log));
        QVERIFY(launch.log.contains("Process exited with code 0."));
        // -1 means that there is no process, which has to hold again once the game has ended.
        QCOMPARE(launch.task->pid(), -1);
        QVERIFY(!launch.instance->hasCrashed());
    }

    void legacyLaunchPutsTheLegacyJarFirst()
    {
        Launch launch(m_java, m_game.path(), "${auth_player_name}", {"legacyLaunch"});
        launch.run(proceed);
        QVERIFY2(launch.task->wasSuccessful(), qPrintable(launch.task->failReason() + '\n' + launch.log.join('\n')));
        const QStringList args = recordedArguments(m_java);
        // The word after -cp is split at the colons. Java searches a class path from left to
        // right, so the legacy jar's classes win over any of the same name in the jars after it.
        const QStringList classPath = args.value(args.indexOf("-cp") + 1).split(':');
        QCOMPARE(classPath.mid(0, 2),
                 QStringList({launch.host.builtJar("NewLaunchLegacy.jar"), launch.host.builtJar("NewLaunch.jar")}));
        // contains() on the list compares whole entries, so this also shows that a legacy game
        // gets no --width and --height added.
        QVERIFY2(launch.log.contains("FAKE GAME Alex"), qPrintable(launch.log.join('\n')));
    }

    void gameExitCodeDecidesTheEnd()
    {
        // The fake game ends with the code it is told. Any check below would differ for code 0: 3
        // fails the task and marks the instance as crashed, but no longer running.
        Launch launch(m_java, m_game.path(), "--exit 3");
        launch.run(proceed);
        QCOMPARE(launch.task->failReason(), "Game crashed.");
        QVERIFY2(launch.log.contains("Process exited with code 3."), qPrintable(launch.log.join('\n')));
        QVERIFY(launch.instance->hasCrashed());
        QVERIFY(!launch.instance->isRunning());
        QVERIFY2(launch.instance->getStatusbarDescription().endsWith(", has crashed."),
                 qPrintable(launch.instance->getStatusbarDescription()));
    }

    void missingPiecesStopTheLaunchBeforeAnyProcess_data()
    {
        QTest::addColumn<QStringList>("missingJars");
        QTest::addColumn<QSet<QString>>("traits");
        QTest::addColumn<QString>("wrapper");
        QTest::addColumn<QString>("reason");
        QTest::newRow("entry jar") << QStringList{"NewLaunch.jar"} << QSet<QString>{} << QString()
                                   << "Launcher library could not be found. Please check your installation.";
        QTest::newRow("legacy jar for a legacy game")
            << QStringList{"NewLaunchLegacy.jar"} << QSet<QString>{"legacyLaunch"} << QString()
            << "Legacy launcher library could not be found. Please check your installation.";
        // The first word of the command is the program that is looked up, so the reason names nope
        // without its flag.
        QTest::newRow("wrapper program") << QStringList{} << QSet<QString>{} << "nope --flag"
                                         << "The wrapper command \"nope\" couldn't be found.";
    }
    void missingPiecesStopTheLaunchBeforeAnyProcess()
    {
        QFETCH(QStringList, missingJars);
        QFETCH(QSet<QString>, traits);
        QFETCH(QString, wrapper);
        QFETCH(QString, reason);
        Launch launch(m_java, m_game.path(), "x", traits);
        launch.host.missingJars = missingJars;
        launch.fixture.globalSettings()->set("WrapperCommand", wrapper);
        // Set when the step reaches the pause before the go, which these cases must not do. The
        // abort ends such a launch at once, so that the check on paused fails and not the wait.
        bool paused = false;
        launch.run([&paused](LaunchTask* task) {
            paused = true;
            task->abort();
        });
        QCOMPARE(launch.task->failReason(), reason);
        QVERIFY(launch.log.contains(reason));
        QVERIFY(!paused);
        QVERIFY(!QFile::exists(m_java + ".args"));
    }

    void javaThatCannotStartFailsTheLaunch()
    {
        Launch launch(m_tools.filePath("no-java-here"), m_game.path(), "x");
        launch.run(proceed);
        // Just the beginning is compared, as the rest is the system's own wording for a program
        // that cannot be started.
        QVERIFY2(launch.task->failReason().startsWith("Could not launch Minecraft: "),
                 qPrintable(launch.task->failReason()));
    }

    void wrapperWordsKeepExpandedValuesWhole()
    {
        // shift drops the wrapper's first argument, --name, so that what remains is the Java
        // command to run.
        const QString wrapper = writeRecorder(m_tools.filePath("wrapper"), "shift\nexec \"$@\"");
        Launch launch(m_java, m_game.path(), "x");
        launch.instance->setName("Two Words");
        // The command is split into words before variables are filled in, so the name Two Words
        // stays inside one argument. The other order would give --name=Two and Words as two. The
        // spaces around the command must not turn into empty words.
        launch.fixture.globalSettings()->set("WrapperCommand", "  " + wrapper + " --name=$INST_NAME  ");
        launch.run(proceed);
        QVERIFY2(launch.task->wasSuccessful(), qPrintable(launch.task->failReason() + '\n' + launch.log.join('\n')));
        const QStringList wrapperArgs = recordedArguments(wrapper);
        QCOMPARE(wrapperArgs.mid(0, 2), QStringList({"--name=Two Words", m_java}));
        // After the name and the Java program, the wrapper has to have received exactly what Java
        // received in the end.
        QCOMPARE(wrapperArgs.mid(2), recordedArguments(m_java));
        QVERIFY(launch.log.contains("FAKE GAME x|--width|854|--height|480"));
    }

    // The programs are looked up on the pool; an abort meanwhile ends the launch before any process starts.
    void abortWhileTheProgramsAreLookedUpStartsNothing()
    {
        const QString wrapper = writeRecorder(m_tools.filePath("held-wrapper"), "exec \"$@\"");
        Launch launch(m_java, m_game.path(), "x");
        launch.fixture.globalSettings()->set("WrapperCommand", wrapper);
        launch.prepare(proceed);
        QSignalSpy finished(launch.task.get(), &Task::finished);
        bool aborted = false;
        {
            // With the pool held, the lookup cannot finish, so the abort is sure to fall into the
            // middle of it. If the pool could not be held, nothing is started and the check on
            // aborted fails.
            ThreadPoolBlocker blocker;
            if (blocker.isBlocking()) {
                launch.task->start();
                aborted = launch.task->isRunning() && launch.task->abort();
            }
            // Has to come before the wait below, since the held lookup must be able to end. The
            // checks stand after this block so that a failing one does not return with the pool
            // still held.
            blocker.release();
        }
        QVERIFY(aborted);
        QVERIFY(finished.count() == 1 || finished.wait(waitMs));
        QVERIFY2(launch.task->wasAborted(), qPrintable(launch.task->failReason() + '\n' + launch.log.join('\n')));
        QVERIFY(!QFile::exists(wrapper + ".args"));
        QVERIFY(!QFile::exists(m_java + ".args"));
    }

    void abortBeforeTheGoEndsTheEntryByItself()
    {
        Launch launch(m_java, m_game.path(), "--exit 3");
        // At the pause the entry is running but the game is not. It has to leave on its own with
        // code 0; a game that had been started would have ended with 3, and a killed process would
        // have left its own line in the log.
        launch.run([](LaunchTask* task) { QVERIFY(task->abort()); });
        const QString log = launch.log.join('\n');
        QCOMPARE(launch.task->failReason(), "Aborted");
        QVERIFY2(!log.contains("FAKE GAME"), qPrintable(log));
        QVERIFY2(!log.contains("Process was killed by user."), qPrintable(log));
        QVERIFY2(launch.log.contains("Process exited with code 0."), qPrintable(log));
    }

    void abortAfterTheGoKillsTheGame()
    {
        Launch launch(m_java, m_game.path(), "--wait");
        // --wait keeps the game alive, so the abort on its first output meets a running game,
        // after the go. Unlike an abort at the pause, it ends as a crash and not as "Aborted".
        launch.onGameLine = [](LaunchTask* task) { task->abort(); };
        launch.run(proceed);
        QVERIFY2(launch.log.contains("Process was killed by user."), qPrintable(launch.log.join('\n')));
        QCOMPARE(launch.task->failReason(), "Game crashed.");
        QCOMPARE(launch.task->pid(), -1);
    }

    void closeAfterLaunchHidesTheLauncherOnceAndShowsItAgain()
    {
        Launch launch(m_java, m_game.path(), "--say-user Alex");
        launch.fixture.globalSettings()->set("CloseAfterLaunch", true);
        // The filter has to reach the launcher's log but not the step's own signal: the signal
        // still carries the line with Alex, while the captured log shows <PLAYER> in its place.
        launch.censorFilter = {{"Alex", "<PLAYER>"}};
        LogCapture launcherLog(true);
        launch.run(proceed);
        QVERIFY2(launch.task->wasSuccessful(), qPrintable(launch.task->failReason()));
        QVERIFY(launch.log.contains("setting USER: Alex"));
        QCOMPARE(launch.host.closed, 1);
        QCOMPARE(launch.host.shown, 1);
        // The game's output that reaches the launcher log on the way is censored like the console.
        QVERIFY2(launcherLog.contains("Setting user: <PLAYER>", QtDebugMsg), qPrintable(launcherLog.text()));
        QVERIFY2(!launcherLog.contains(": Alex"), qPrintable(launcherLog.text()));
    }

    // The game names its player and ends at once: its end waits for the look at its last lines, so the windows
    // are shown again after they closed, not before.
    void closeAfterLaunchShowsTheWindowsAfterClosingThem()
    {
        Launch launch(m_java, m_game.path(), "--say-user Alex");
        launch.fixture.globalSettings()->set("CloseAfterLaunch", true);
        // Filled inside the callback and not earlier, because the lookup of the programs before
        // the pause needs the pool itself. Declared before the timer, whose lambda refers to it,
        // so that the timer is destroyed first.
        std::optional<ThreadPoolBlocker> blocker;
        bool heldToTheEnd = false;
        QTimer gameGone;
        launch.run([&](LaunchTask* task) {
            // What the game prints, and its end, wait for the pool until the game is gone.
            blocker.emplace();
            heldToTheEnd = blocker->isBlocking();
            // The process id is copied now, since the task gives -1 once the game is gone. The
            // timer looks every 5 ms and frees the pool as soon as the process has ended, even if
            // it is not yet reaped.
            QObject::connect(&gameGone, &QTimer::timeout, [&, pid = task->pid()] {
                if (!hasEnded(pid))
                    return;
                gameGone.stop();
                blocker->release();
            });
            gameGone.start(5);
            // Given last, so that the pool is held and the timer runs before the game can print
            // anything.
            task->proceed();
        });
        // Shows that the order below was tested with the pool really held. The check stands
        // outside the callback because a failing QVERIFY returns just from the function it is in.
        QVERIFY(heldToTheEnd);
        QVERIFY2(launch.task->wasSuccessful(), qPrintable(launch.task->failReason() + '\n' + launch.log.join('\n')));
        QVERIFY(launch.log.contains("setting USER: Alex"));
        QCOMPARE(launch.host.windowCalls, QStringList({"close", "show"}));
    }

private:
    FakeGameJar m_game;
    // Holds the recorder scripts and their .args files, and is removed with them when the test
    // object goes.
    QTemporaryDir m_tools;
    QString m_java;
};

QUILL_TEST(LauncherPartLaunchTest)
#include "LauncherPartLaunchTest.moc"
