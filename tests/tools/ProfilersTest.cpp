#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <csignal>

#include "GameInstanceFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "launch/LaunchTask.h"
#include "tasks/Retirement.h"
#include "tools/GenericProfiler.h"
#include "tools/JProfiler.h"
#include "tools/JVisualVM.h"
#include "tools/MCEditTool.h"
#include "util/MainThreadCheck.h"

namespace {
// An upper limit in milliseconds, not a delay: the QTRY macros return as soon as their condition
// holds.
constexpr int waitMs = 10000;

// Makes a shell script its owner can run. The permissions are set after writing, and without the
// execute bit the script could not be started.
void writeProgram(const QString& path, const QString& body)
{
    writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Makes the files and folders ("name/" for a folder) under root.
void makeEntries(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // The trailing slash decides: "bin/jprofiler/" makes a folder where an install has a
        // program, "bin/jprofiler" a file. For files, writeFile() is relied on to make the parent
        // folder.
        if (entry.endsWith('/'))
            QDir().mkpath(QDir(root).filePath(entry));
        else
            writeFile(QDir(root).filePath(entry), "x");
    }
}

// A game whose launch task reports the game process 1234, and the settings the factories register in.
struct ProfiledLaunch
{
    ProfiledLaunch()
    {
        instance = fixture.open("game");
        task = LaunchTask::create(instance.get());
        task->setPid(1234);
    }

    // Starts the factory's profiler and records both of its signals.
    void begin(BaseProfilerFactory& factory)
    {
        profiler = factory.createProfiler(instance.get(), &owner);
        QVERIFY(profiler);
        // Connected before beginProfiling(), because a profiler may answer within that call. The
        // generic one does, and its answer would be lost if the order were turned round.
        QObject::connect(profiler, &BaseProfiler::readyToLaunch, [this](const QString& m) { events << "ready: " + m; });
        QObject::connect(profiler, &BaseProfiler::abortLaunch, [this](const QString& m) { events << "abort: " + m; });
        profiler->beginProfiling(task.get());
    }

    // The member order matters: the instance is opened from the fixture and the task made from the
    // instance, and members are destroyed in reverse, so the fixture goes last.
    GameFixture fixture;
    std::unique_ptr<MinecraftInstance> instance;
    shared_qobject_ptr<LaunchTask> task;
    QObject owner;
    // Null until begin() has run. A test that deletes the profiler itself puts null back here.
    BaseProfiler* profiler = nullptr;
    QStringList events;
};
}  // namespace

// The profilers that attach to a launch's game process, their install checks, and the world editor's folder.
class ProfilersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty error column means that the install is accepted.
    void jprofilerCheck_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("error");
        // Accepted although bin/jpenable, the program a launch runs, is absent. A passed check
        // therefore does not promise that the profiler can start.
        QTest::newRow("install without the attach program")
            << QStringList{"bin/jprofiler.exe", "bin/agent.jar"} << QString();
        // The check is content with the name: a folder in the program's place passes too.
        QTest::newRow("program as a folder") << QStringList{"bin/jprofiler/", "bin/agent.jar"} << QString();
        QTest::newRow("no agent") << QStringList{"bin/jprofiler"} << "Invalid JProfiler install";
        QTest::newRow("no program") << QStringList{"bin/agent.jar"} << "Invalid JProfiler install";
    }
    void jprofilerCheck()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, error);
        QTemporaryDir dir;
        makeEntries(dir.path(), entries);
        JProfilerFactory factory;
        QString found;
        // The return value and the message must agree: true leaves the text empty, false fills it.
        QCOMPARE(factory.check(dir.path(), &found), error.isEmpty());
        QCOMPARE(found, error);
    }

    // The three tools word the same refusal differently, so each has its own column.
    void pathChecksRefuseWhatIsNotThere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("jprofilerError");
        QTest::addColumn<QString>("visualvmError");
        QTest::addColumn<QString>("mceditError");
        QTest::newRow("empty") << ""
                               << "Empty path"
                               << "Empty path"
                               << "Path is empty";
        QTest::newRow("missing") << "/nonexistent/tool"
                                 << "Path does not exist"
                                 << "Invalid path to VisualVM"
                                 << "Path does not exist";
    }
    void pathChecksRefuseWhatIsNotThere()
    {
        QFETCH(QString, path);
        QFETCH(QString, jprofilerError);
        QFETCH(QString, visualvmError);
        QFETCH(QString, mceditError);
        QString error;
        QVERIFY(!JProfilerFactory().check(path, &error));
        QCOMPARE(error, jprofilerError);
        // The string still holds the JProfiler text here. In the "missing" row the expected texts
        // differ, so a check that refused without writing its message would be noticed.
        QVERIFY(!JVisualVMFactory().check(path, &error));
        QCOMPARE(error, visualvmError);
        GameFixture fixture;
        QVERIFY(!MCEditTool(fixture.globalSettings()).check(path, error));
        QCOMPARE(error, mceditError);
        // The generic profiler takes any path, even an empty or missing one.
        QVERIFY(GenericProfilerFactory().check(path, &error));
    }

    // The file name has to contain "visualvm" in lower case, with more allowed after it, as in
    // "visualvm64.exe", and the file has to be executable.
    void visualvmCheck_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("named in lower case") << "visualvm64.exe" << true << true;
        QTest::newRow("name test is case-sensitive") << "VisualVM.exe" << true << false;
        QTest::newRow("not executable") << "visualvm" << false << false;
    }
    void visualvmCheck()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, executable);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        writeProgram(path, "exit 0");
        // Sets the permissions anew without the execute bit. Name and content would pass, so that
        // bit alone decides the row.
        if (!executable)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QString error;
        QCOMPARE(JVisualVMFactory().check(path, &error), accepted);
        QCOMPARE(error, accepted ? QString() : QString("Invalid path to VisualVM"));
    }

    void registeredSettingsHaveTheirDefaults()
    {
        QTemporaryDir bin;
        writeProgram(bin.filePath("visualvm"), "exit 0");
        // PATH now names only the temporary folder, so the search for a default finds the script
        // above and not a VisualVM installed on the machine. It has to be in force before
        // registerSettings() is called.
        ScopedEnvironment environment{{"PATH", bin.path().toUtf8()}};
        GameFixture fixture;
        JProfilerFactory().registerSettings(fixture.globalSettings());
        JVisualVMFactory().registerSettings(fixture.globalSettings());
        QCOMPARE(fixture.globalSettings()->get("JProfilerPort").toInt(), 42042);
        QCOMPARE(fixture.globalSettings()->get("JProfilerPath").toString(), QString());
        // Polled, since the path found may reach the setting after registerSettings() has
        // returned.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.globalSettings()->get("JVisualVMPath").toString(), bin.filePath("visualvm"),
                                  5000);
    }

    // An empty program column means that nothing startable is found, which does not make the
    // folder invalid: one holding only "Contents/" is accepted without a program. With both
    // scripts present, mcedit.sh wins over mcedit.py.
    void mceditFolder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("program");
        QTest::newRow("bundle folder only") << QStringList{"Contents/"} << true << QString();
        QTest::newRow("start script") << QStringList{"mcedit.sh", "mcedit.py"} << true << "mcedit.sh";
        QTest::newRow("python script") << QStringList{"mcedit.py"} << true << "mcedit.py";
        QTest::newRow("unrelated folder") << QStringList{"readme.txt"} << false << QString();
    }
    void mceditFolder()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, accepted);
        QFETCH(QString, program);
        QTemporaryDir dir;
        makeEntries(dir.path(), entries);
        GameFixture fixture;
        MCEditTool tool(fixture.globalSettings());
        QString error;
        QCOMPARE(tool.check(dir.path(), error), accepted);
        QCOMPARE(error, accepted ? QString() : QString("Path does not seem to be a MCEdit path"));
        // The path is set even when check() refused the folder, so the "unrelated folder" row also
        // shows that programIn() finds nothing there.
        tool.setPath(dir.path());
        // Covers the file lookup on this thread until the end of the scope.
        const MainThreadCheck::AllowedHere lookUp;
        QCOMPARE(MCEditTool::programIn(tool.path()), program.isEmpty() ? QString() : dir.filePath(program));
    }

    void mceditWithoutAFolderFindsNoProgram()
    {
        QTemporaryDir dir;
        makeEntries(dir.path(), {"mcedit.sh"});
        const QString previous = QDir::currentPath();
        // An empty path joined with a file name would mean the current folder. With mcedit.sh
        // lying there, such a mix-up would return a program instead of nothing.
        QDir::setCurrent(dir.path());
        GameFixture fixture;
        const MainThreadCheck::AllowedHere lookUp;
        const QString program = MCEditTool::programIn(MCEditTool(fixture.globalSettings()).path());
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and the process would stay in a folder about to be deleted.
        QDir::setCurrent(previous);
        QCOMPARE(program, QString());
    }

    void genericProfilerAnswersAtOnce()
    {
        ProfiledLaunch launch;
        GenericProfilerFactory factory;
        launch.begin(factory);
        // Compared without waiting, so the answer must have come from within beginProfiling().
        QCOMPARE(launch.events, QStringList{"ready: Started process: 1234"});
    }

    // 1234 is the process id the launch task reports, and 42042 is the registered default of
    // JProfilerPort, which this test leaves alone.
    void profilerProgramGetsTheGameProcess_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ready");
        QTest::newRow("jprofiler") << "jprofiler" << QStringList{"-d", "1234", "--gui", "-p", "42042"}
                                   << "ready: Listening on port: 42042";
        QTest::newRow("visualvm") << "visualvm" << QStringList{"--openpid", "1234"} << "ready: VisualVM started";
    }
    void profilerProgramGetsTheGameProcess()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        QFETCH(QString, ready);
        QTemporaryDir dir;
        ProfiledLaunch launch;
        std::unique_ptr<BaseProfilerFactory> factory;
        QString program;
        if (kind == "jprofiler") {
            factory = std::make_unique<JProfilerFactory>();
            factory->registerSettings(launch.fixture.globalSettings());
            // JProfilerPath names the install folder and the program is found below it, while
            // JVisualVMPath names the program itself.
            launch.fixture.globalSettings()->set("JProfilerPath", dir.path());
            program = dir.filePath("bin/jpenable");
        } else {
            factory = std::make_unique<JVisualVMFactory>();
            factory->registerSettings(launch.fixture.globalSettings());
            program = dir.filePath("visualvm");
            launch.fixture.globalSettings()->set("JVisualVMPath", program);
        }
        // The script writes its arguments to a file beside itself, one per line. "$@" keeps them
        // apart, so two arguments passed as one would show up as a single line.
        writeProgram(program, "printf '%s\\n' \"$@\" > \"$0.args\"");
        launch.begin(*factory);
        QTRY_VERIFY_WITH_TIMEOUT(!launch.events.isEmpty(), waitMs);
        QCOMPARE(launch.events, QStringList{ready});
        // The ready event can come before the script has written anything, so the content is
        // polled. For VisualVM it ends up as "--openpid", a line break, "1234" and a final line
        // break.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(program + ".args"), arguments.join('\n').toUtf8() + '\n', waitMs);
    }

    void profilerProgramTrouble_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("cannot start") << QString() << QStringList{"abort: Profiler startup failed!"};
        // The shell kills itself with a signal, which counts as a crash. The program had started
        // by then, so the abort follows a ready event.
        QTest::newRow("crashes after starting")
            << "kill -9 $$" << QStringList{"ready: VisualVM started", "abort: Profiler aborted"};
        // An exit code other than zero is still a normal end and brings no abort.
        QTest::newRow("ends normally with an error code") << "exit 4" << QStringList{"ready: VisualVM started"};
    }
    void profilerProgramTrouble()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, events);
        QTemporaryDir dir;
        ProfiledLaunch launch;
        JVisualVMFactory factory;
        factory.registerSettings(launch.fixture.globalSettings());
        const QString program = dir.filePath("visualvm");
        // A null body leaves the program out altogether, which is how the "cannot start" row gets
        // its failure.
        if (!body.isNull())
            writeProgram(program, body);
        launch.fixture.globalSettings()->set("JVisualVMPath", program);
        launch.begin(factory);
        QTRY_COMPARE_WITH_TIMEOUT(launch.events.size(), events.size(), waitMs);
        // The number of events is already right here. The extra time lets a surplus one arrive,
        // such as an abort after "exit 4".
        QTest::qWait(200);
        QCOMPARE(launch.events, events);
    }

    // What the profiler's program prints is not held by the launcher while it runs.
    void profilerOutputIsNotHeld()
    {
        QTemporaryDir dir;
        ProfiledLaunch launch;
        JVisualVMFactory factory;
        factory.registerSettings(launch.fixture.globalSettings());
        const QString program = dir.filePath("visualvm");
        // Each stream gets 4,000,000 bytes, more than a pipe usually holds, so the marker file
        // appears only if something takes the output away. exec then keeps the process running
        // while its buffers are examined.
        writeProgram(program,
                     "head -c 4000000 /dev/zero; head -c 4000000 /dev/zero >&2; echo > \"$0.printed\"; "
                     "exec sleep 30");
        launch.fixture.globalSettings()->set("JVisualVMPath", program);
        launch.begin(factory);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + ".printed"), waitMs);
        QProcess* process = launch.profiler->findChild<QProcess*>();
        QVERIFY(process);
        QTest::qWait(200);
        QCOMPARE(process->bytesAvailable(), 0);
        // bytesAvailable() speaks for the current read channel only, so standard error needs a
        // look of its own.
        process->setReadChannel(QProcess::StandardError);
        QCOMPARE(process->bytesAvailable(), 0);
        launch.profiler->abortProfiling();
    }

    void abortStopsARunningProfilerOnce()
    {
        QTemporaryDir dir;
        ProfiledLaunch launch;
        JVisualVMFactory factory;
        factory.registerSettings(launch.fixture.globalSettings());
        const QString program = dir.filePath("visualvm");
        writeProgram(program, "sleep 30");
        launch.fixture.globalSettings()->set("JVisualVMPath", program);
        launch.begin(factory);
        QTRY_VERIFY_WITH_TIMEOUT(!launch.events.isEmpty(), waitMs);
        launch.profiler->abortProfiling();
        // The second call must add no event: one abort is expected, however often it is asked for.
        launch.profiler->abortProfiling();
        QTest::qWait(200);
        QCOMPARE(launch.events, QStringList({"ready: VisualVM started", "abort: Profiler aborted"}));
    }

    // A profiler aborted, or dropped with its launch, while its program runs asks the program to close and
    // returns: the process is held until its end has been taken in, never waited for on this thread.
    void aRunningProfilerIsLetGoWithoutAWait_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("aborted") << false;
        QTest::newRow("dropped with its launch") << true;
    }
    void aRunningProfilerIsLetGoWithoutAWait()
    {
        QFETCH(bool, dropped);
        // Qt says so when it is left to kill a running process and wait for its end.
        QTest::failOnWarning(QRegularExpression("Destroyed while process"));
        QTemporaryDir dir;
        ProfiledLaunch launch;
        JVisualVMFactory factory;
        factory.registerSettings(launch.fixture.globalSettings());
        const QString program = dir.filePath("visualvm");
        // exec lets sleep take over the shell's process id, so the id in the file is that of the
        // process which has to end.
        writeProgram(program, "echo $$ > \"$0.pid\"; exec sleep 30");
        launch.fixture.globalSettings()->set("JVisualVMPath", program);
        launch.begin(factory);
        // The final line break shows that the id is complete, so a half-written number is never
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(program + ".pid").endsWith('\n'), waitMs);
        const pid_t pid = readFile(program + ".pid").trimmed().toInt();
        QVERIFY(pid > 0);

        // Counted relative to this value, since earlier tests may have left processes that are
        // still held.
        const int heldBefore = Retirement::pending();
        if (dropped)
            delete std::exchange(launch.profiler, nullptr);
        else
            launch.profiler->abortProfiling();
        // Delivers outstanding deleteLater() calls without running an event loop. The profiler's
        // leftovers are gone, yet the process has to be among those still held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Retirement::pending(), heldBefore + 1);

        QTRY_COMPARE_WITH_TIMEOUT(Retirement::pending(), heldBefore, waitMs);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it is
        // gone and its exit status collected, as an uncollected one would still be found.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
    }
};

QUILL_TEST(ProfilersTest)
#include "ProfilersTest.moc"
