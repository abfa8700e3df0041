/*
 * Runs single launch steps, or short chains of them, on a test instance and inspects the log lines
 * and the task's result. Settings are written before the instance is opened, steps are added in
 * the order they should run, and the run is then started. The commands are real processes, so the
 * tests need a Unix shell. FakeHost stands in where a step needs accounts or asks the launcher to
 * quit.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "GameInstanceFixture.h"
#include "LaunchStepRun.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "accounts/MinecraftAccount.h"
#include "launch/LaunchHost.h"
#include "launch/steps/ClaimAccount.h"
#include "launch/steps/PostLaunchCommand.h"
#include "launch/steps/PreLaunchCommand.h"
#include "launch/steps/PrintServers.h"
#include "launch/steps/QuitAfterGameStop.h"
#include "launch/steps/TextPrint.h"
#include "settings/SettingsObject.h"

namespace {
// Hands the steps an account list and counts the requests to quit.
class FakeHost final : public LaunchHost
{
public:
    // Null unless a test sets the list; the host doesn't own it, so the list has to outlive the
    // run.
    AccountList* accounts() const override { return list; }
    void quitLauncher() const override { ++quits; }

    AccountList* list = nullptr;
    // Mutable because quitLauncher() is const in the interface and still has to count.
    mutable int quits = 0;
};
}  // namespace

// The steps around the game: the instance's own commands, host addresses, the account held while the game
// runs and the launcher's end.
class CommandStepsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandsEndWithTheirProcess_data()
    {
        QTest::addColumn<bool>("pre");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("lastLine");
        // The text appears twice on purpose: once as the task's fail reason, once as the last log
        // line.
        QTest::newRow("pre-launch exits 3") << true << "sh -c \"exit 3\""
                                            << "Pre-Launch command failed with code 3.\n\n"
                                            << "Pre-Launch command failed with code 3.\n\n";
        QTest::newRow("post-exit exits 5") << false << "sh -c \"exit 5\""
                                           << "Post-Launch command failed with code 5.\n\n"
                                           << "Post-Launch command failed with code 5.\n\n";
        QTest::newRow("pre-launch succeeds")
            << true << "sh -c \"exit 0\"" << QString() << "Pre-Launch command ran successfully.\n\n";
        QTest::newRow("post-exit succeeds")
            << false << "true" << QString() << "Post-Launch command ran successfully.\n\n";
        // Blanks contain no program to start, and this is reported as a failure with code -1
        // instead of being skipped.
        QTest::newRow("only blanks") << true << "   "
                                     << "Pre-Launch command failed with code -1.\n\n"
                                     << "Pre-Launch command failed with code -1.\n\n";
        // The program never starts, so the reported code stays 0. The exit code alone therefore
        // doesn't tell success from failure.
        QTest::newRow("program missing") << false << "quill-no-such-program --flag"
                                         << "Post-Launch command failed with code 0.\n\n"
                                         << "Post-Launch command failed with code 0.\n\n";
    }
    void commandsEndWithTheirProcess()
    {
        QFETCH(bool, pre);
        QFETCH(QString, command);
        QFETCH(QString, reason);
        QFETCH(QString, lastLine);
        GameFixture fixture;
        // The setting for the second step is called PostExitCommand, while its messages say
        // "Post-Launch".
        fixture.globalSettings()->set(pre ? "PreLaunchCommand" : "PostExitCommand", command);
        auto instance = fixture.open("game");
        LaunchStepRun run(instance.get());
        if (pre)
            run.add<PreLaunchCommand>();
        else
            run.add<PostLaunchCommand>();
        // True for the failing rows too, so it doesn't stand for success; the fail reason below
        // tells how the step ended.
        QVERIFY(run.run());
        QCOMPARE(run.task->failReason(), reason);
        QVERIFY2(
            run.lines().value(0).startsWith(pre ? "Running Pre-Launch command: " : "Running Post-Launch command: "),
            run.report().constData());
        QCOMPARE(run.lines().last(), lastLine);
        // A fatal line appears exactly when there is a fail reason.
        QCOMPARE(run.linesAt(MessageLevel::Fatal).isEmpty(), reason.isEmpty());
    }

    void commandRunsInItsFolderWithTheInstanceVariables()
    {
        GameFixture fixture;
        fixture.globalSettings()->set("PreLaunchCommand", "sh -c \"pwd; echo name=$INST_NAME\"");
        auto instance = fixture.open("game");
        instance->setName("Two Words");
        // A process can't start in a working directory that doesn't exist, so the folder is made
        // first.
        QDir().mkpath(instance->gameRoot());
        LaunchStepRun run(instance.get());
        auto command = run.add<PreLaunchCommand>();
        command->setWorkingDirectory(instance->gameRoot());
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        // The logged command already has the variable filled in.
        QVERIFY2(run.lines().contains("Running Pre-Launch command: sh -c \"pwd; echo name=Two Words\""),
                 run.report().constData());
        // Compared in canonical form because the temporary folder may itself be reached through a
        // link.
        QVERIFY2(run.lines().contains(QDir(instance->gameRoot()).canonicalPath()), run.report().constData());
        QVERIFY2(run.lines().contains("name=Two Words"), run.report().constData());
    }

    void variableValuesNeverAddArguments()
    {
        QTemporaryDir tools;
        const QString script = tools.filePath("print-args");
        // Prints each argument in its own brackets and ends the line once, so the argument
        // boundaries can be read from a single log line.
        writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done; echo\n");
        // The owner needs execute permission, or the script couldn't be started as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GameFixture fixture;
        fixture.globalSettings()->set("PreLaunchCommand", script + " --name $INST_NAME");
        auto instance = fixture.open("game");
        // The name holds quotes around a space. Filled in before the command is split, the quotes
        // would be consumed and the argument would arrive as "a b"; filled in afterwards it
        // arrives unchanged as one argument.
        instance->setName("a\" \"b");
        LaunchStepRun run(instance.get());
        run.add<PreLaunchCommand>();
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        QVERIFY2(run.lines().contains("<--name><a\" \"b>"), run.report().constData());
    }

    void serversArePrintedInTheCallersOrderEvenWhenNamedTwice()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        LaunchStepRun run(instance.get());
        // Naming one address twice catches results stored by address, which would lose an entry.
        // Lookups may also finish in a different order than they were asked for, and the output
        // must not follow that.
        run.add<PrintServers>(QStringList{"127.0.0.1", "localhost", "127.0.0.1"});
        QVERIFY(run.run(10000));
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        const QStringList lines = run.linesAt(MessageLevel::Launcher);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), "127.0.0.1 resolves to:\n  127.0.0.1\n");
        QVERIFY2(lines.at(1).startsWith("localhost resolves to:\n  ") && lines.at(1).contains("127.0.0.1"),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), "127.0.0.1 resolves to:\n  127.0.0.1\n");
    }

    void accountIsHeldWhileTheLaunchRuns_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("signed-in session") << false;
        QTest::newRow("offline session") << true;
    }
    void accountIsHeldWhileTheLaunchRuns()
    {
        QFETCH(bool, offline);
        GameFixture fixture;
        auto instance = fixture.open("game");
        AccountList accounts;
        const MinecraftAccount::Ptr alex = MinecraftAccount::createOffline("Alex");
        accounts.addAccount(alex);
        FakeHost host;
        host.list = &accounts;
        auto session = std::make_shared<AuthSession>();
        alex->fillSession(session);
        // Set after fillSession(), so the mode under test is the one that counts whatever the
        // account filled in.
        session->launch_mode = offline ? LaunchMode::Offline : LaunchMode::Normal;

        LaunchStepRun run(instance.get(), &host);
        run.add<ClaimAccount>(session);
        bool heldDuringLaunch = false;
        // The probe runs as a step after ClaimAccount and notes the state in the middle of the
        // launch; once run() returns, the account has been released and it would be too late to
        // look.
        run.add<LaunchProbe>([&] { heldDuringLaunch = alex->isInUse(); });
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        // An offline session leaves the account free; a normal one holds it. Either way it is free
        // again after the run.
        QCOMPARE(heldDuringLaunch, !offline);
        QVERIFY(!alex->isInUse());
    }

    void quitAfterGameStopEndsTheLauncherAndFinalizesNothing()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        FakeHost host;
        LaunchStepRun run(instance.get(), &host);
        run.add<TextPrint>("game over", MessageLevel::Launcher);
        run.add<QuitAfterGameStop>();
        // Started directly, because this launch is not meant to finish: the step asks the host to
        // quit and leaves the task running. Waiting for its end would time out.
        run.task->start();
        // Keeps the event loop going until the quit request arrives, for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(host.quits, 1, 5000);
        QVERIFY(run.task->isRunning());
        // The printed text is the sole line, so no closing message was added for the launch.
        QCOMPARE(run.lines(), QStringList{"game over"});
    }
};

QUILL_TEST(CommandStepsTest)
#include "CommandStepsTest.moc"
