/*
 * Starts the launcher program as child processes and judges it from outside: by its error output,
 * its exit code and the files it leaves behind. A test prepares a LauncherHome, may write settings
 * and instances into it, and then starts one or more LauncherProcess objects on it. The home is
 * declared first, so it is destroyed last, after the processes that use its folders. Tests wait
 * for a known output line before they look at files or at the rest of the output, since the child
 * runs at its own pace. Where two launchers share a data folder, the first must have come far
 * enough to take requests before the second is started.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "LauncherProcess.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/ApplicationId.h"
#include "base/BuildConfig.h"
#include "filesystem/FileIO.h"

namespace {
// The line most start-up checks wait for. The line naming how the data folder was chosen has to be
// in the output by then, because the tests look for that one without a further wait. Tests in
// which the main window must stay closed check that this line is absent.
const QByteArray mainWindowShown = "<> Main window shown.";
}  // namespace

class LauncherProcessTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others, and a skip here skips the whole class, so a build
    // without the launcher program reports no failures.
    void initTestCase()
    {
        if (!QFileInfo(launcherProgramPath()).isExecutable())
            QSKIP("the launcher program is not built");
    }

    // Each row holds one launch option and leaves out --launch. The -w row expects the same
    // message as the other two.
    void launchOptionsWithoutLaunchAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("server") << QStringList{"--server", "h"};
        QTest::newRow("world") << QStringList{"-w", "World"};
        QTest::newRow("offline") << QStringList{"--offline", "Alex"};
    }
    void launchOptionsWithoutLaunchAreRefused()
    {
        QFETCH(QStringList, arguments);
        LauncherHome home;
        // The --dir folder does not exist yet, so its absence after the exit shows that the
        // options were refused before any folder was made.
        LauncherProcess launcher(home, QStringList{"--dir", home.path("d")} + arguments);
        // A refusal ends with 1. A launcher that hands its requests to a running one ends with 0,
        // as later tests check, so a caller can tell the two apart.
        QCOMPARE(launcher.waitForExit(), 1);
        QVERIFY(launcher.errors.contains(
            "--server, --profile and --offline can only be used in combination with --launch!\n"));
        // Nothing was set up: not even the data folder.
        QVERIFY(!QFileInfo::exists(home.path("d")));
    }

    // Starts with no options at all, so the program picks the data folder itself and has to create
    // everything in it.
    void freshDataFolderReachesTheMainWindow()
    {
        LauncherHome home;
        LauncherProcess launcher(home, {});
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        // Without an option, a variable or a portable marker, the data goes to a QuillmereLauncher
        // folder below the home's data folder. The folders named by --dir or by the environment
        // are used as they are, with no such subfolder.
        const QString data = home.path("data/QuillmereLauncher");
        // The settings file of a fresh data folder is written once the event loop runs, after the window.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + "/quillmere-launcher.cfg").isFile(), 10000);
        // Checked without waiting, unlike the settings file: the log has to be there by the time
        // the window line is out.
        QVERIFY(QFileInfo(data + "/logs/QuillmereLauncher-0.log").isFile());
        QVERIFY(launcher.errors.contains("Adjusted by                : \"Persistent data path\""));
        // The log is read once, so whatever is checked below has to be in it by now. "<> Instances
        // loaded." comes after the window line, and a read directly after that line could miss it.
        const QByteArray log = readFixtureFile(data + "/logs/QuillmereLauncher-0.log");
        // This loop checks presence only, not order. The comparison below it relies on that:
        // indexOf() gives -1 for a missing line, and -1 would pass as the smaller position if the
        // window line were absent.
        for (const QByteArray milestone : {"<> Log initialized.", "<> Paths set.", "<> Settings loaded.",
                                           "<> Network done.", "<> Instance icons initialized.", "<> Instances loaded.",
                                           "<> Cache initialized.", "<> Main window shown."})
            QVERIFY2(log.contains(milestone), milestone.constData());
        // The window does not wait for the instances: their rows come once the event loop runs.
        QVERIFY(log.indexOf("<> Main window shown.") < log.indexOf("<> Instances loaded."));
    }

    // Sets both the option and the variable, to different folders. The output has to name the
    // command line as the source, and the folder from the variable must not even be created.
    void dirOptionWinsOverTheEnvironment()
    {
        LauncherHome home;
        QProcessEnvironment env;
        env.insert("QUILLMERELAUNCHER_DATA_DIR", home.path("fromEnvironment"));
        // The environment is the fourth argument, so the program path before it has to be spelled
        // out as well.
        LauncherProcess launcher(home, {"--dir", home.path("fromCommandLine")}, launcherProgramPath(), env);
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        QVERIFY(launcher.errors.contains("Adjusted by                : \"Command line\""));
        QVERIFY(QFileInfo(home.path("fromCommandLine/logs/QuillmereLauncher-0.log")).isFile());
        QVERIFY(!QFileInfo::exists(home.path("fromEnvironment")));
    }

    // The same variable without --dir: now its folder is used, and the settings file lies directly
    // in it.
    void environmentChoosesTheDataFolder()
    {
        LauncherHome home;
        QProcessEnvironment env;
        env.insert("QUILLMERELAUNCHER_DATA_DIR", home.path("fromEnvironment"));
        LauncherProcess launcher(home, {}, launcherProgramPath(), env);
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        QVERIFY(launcher.errors.contains("Adjusted by                : \"System environment\""));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.path("fromEnvironment/quillmere-launcher.cfg")).isFile(), 10000);
    }

    // Runs a copy of the program, because portable.txt has to lie beside the executable and would
    // otherwise change how the built program starts for other tests.
    void portableMarkerMakesTheProgramFolderTheDataFolder()
    {
        LauncherHome home;
        // QFile::copy() does not create missing folders, so the target folder has to exist first.
        QDir(home.path()).mkpath("install");
        const QString program = home.path("install/quillmere-launcher");
        QVERIFY(QFile::copy(launcherProgramPath(), program));
        // Adds the owner's execute right to whatever rights the copy has; without it the copy
        // could not be started.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeUser);
        writeFixtureFile(home.path("install/portable.txt"), "");
        LauncherProcess launcher(home, {}, program);
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        QVERIFY(launcher.errors.contains("Adjusted by                : \"Portable data path\""));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.path("install/quillmere-launcher.cfg")).isFile(), 10000);
        QVERIFY(QFileInfo(home.path("install/logs/QuillmereLauncher-0.log")).isFile());
        // The default folder must stay absent, or the launcher would have used two data folders at
        // once.
        QVERIFY(!QFileInfo::exists(home.path("data/QuillmereLauncher")));
    }

    // With --alive the launcher writes its application id to live.check in the data folder. The id
    // depends on the folder's path and the version, so the test can work out the expected value
    // itself.
    void aliveWritesTheApplicationId()
    {
        LauncherHome home;
        const QString data = home.path("d");
        LauncherProcess launcher(home, {"--dir", data, "--alive"});
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        // Written beside the start-up.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data + "/live.check").size() > 0, 5000);
        // The wait above asks for a size over 0. QFileInfo gives 0 for a missing file and for one
        // that is created but not yet filled, so the read here does not come too early in either
        // case.
        const QString written = QString::fromUtf8(readFixtureFile(data + "/live.check"));
        // The letters vk and 12 lower-case hex digits, 14 characters in all. The form is checked
        // apart from the value, since the comparison below would still pass if the id class
        // changed its form on both sides.
        QVERIFY(QRegularExpression("^vk[0-9a-f]{12}$").match(written).hasMatch());
        QCOMPARE(written,
                 ApplicationId::fromPathAndVersion(QDir(data).absolutePath(), BuildConfig.printableVersionString())
                     .toString());
    }

    // Writes cut off by an earlier end left scratch files beside the cache index and a server list, in the data
    // folder and in an instances folder that lies elsewhere; the next start removes them and nothing else.
    void scratchFilesOfAnEarlierEndGoAtTheNextStart()
    {
        LauncherHome home;
        const QString data = home.path("d");
        // Lies outside the data folder, so the launcher can find it only through the InstanceDir
        // setting written below. That file has to be complete before the launcher starts.
        const QString game = home.path("elsewhere/instances/a/.minecraft");
        QVERIFY(QDir().mkpath(data));
        writeFixtureFile(data + "/quillmere-launcher.cfg",
                         "InstanceDir=" + home.path("elsewhere/instances").toUtf8() + "\n");
        // Both names are a known file name, a dot and 13 lower-case letters and digits.
        const QStringList scratch{data + "/metacache.0k3v9x2m1q7az", game + "/servers.dat.5b0r8t2w4e6y1"};
        // Near misses that must survive. The endings "original" and "disabled" have 8 characters,
        // but 1704067200000 has 13, like the scratch names, so the length of the ending alone must
        // not decide.
        const QStringList players{data + "/notes.txt.original", game + "/servers.dat", game + "/mods/a.jar.disabled",
                                  game + "/backups/world.zip.1704067200000"};
        for (const QString& path : scratch + players) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            writeFixtureFile(path, "x");
        }
        writeFixtureFile(home.path("elsewhere/instances/a/instance.cfg"), "InstanceType=OneSix\nname=a\n");

        LauncherProcess launcher(home, {"--dir", data});
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        // The scratch files are waited for first. Once they are gone the clean-up has run, and
        // only then does it mean something that the other files are still there.
        for (const QString& path : scratch)
            QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(path), qPrintable(path), 10000);
        for (const QString& path : players)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // A second launcher on the same data folder passes its requests to the first and ends. The
    // first has to handle them in order: "activate", then the imports as they stood on the command
    // line.
    void secondLauncherForwardsItsRequests()
    {
        LauncherHome home;
        const QString data = home.path("d");
        LauncherProcess first(home, {"--dir", data});
        QVERIFY2(first.waitForError(mainWindowShown), first.errors.constData());

        // Files that do not exist: each is looked at, in order, and nothing else happens.
        const QString packA = home.path("missing-a.zip");
        const QString packB = home.path("missing-b.zip");
        LauncherProcess second(home, {"--dir", data, "-I", packA, "-I", packB});
        QCOMPARE(second.waitForExit(), 0);
        // The second process set nothing up: no second log generation.
        QVERIFY(!second.errors.contains("<> Log initialized."));
        const QByteArray seenB = "Processing QUrl(\"" + QUrl::fromLocalFile(packB).toString().toUtf8() + "\")";
        QVERIFY(first.waitForError(seenB));
        // indexOf() gives -1 when a text is missing. Asking for activate >= 0 and then for
        // strictly growing positions therefore proves that all three were found as well as their
        // order.
        const qsizetype activate = first.errors.indexOf("Received request \"activate\"");
        const qsizetype firstImport =
            first.errors.indexOf("Processing QUrl(\"" + QUrl::fromLocalFile(packA).toString().toUtf8() + "\")");
        const qsizetype secondImport = first.errors.indexOf(seenB);
        QVERIFY2(activate >= 0 && firstImport > activate && secondImport > firstImport, first.errors.constData());
        QVERIFY(first.isRunning());
    }

    void requestsWaitForTheSetupWizardExceptSignInReplies()
    {
        LauncherHome home;
        const QString data = home.path("d");
        QDir().mkpath(data);
        // An icon theme that no theme has opens the setup wizard with its theme page.
        writeFixtureFile(data + "/quillmere-launcher.cfg", "IconTheme=nosuch\n");
        LauncherProcess first(home, {"--dir", data});
        // Waits for the cache line and not for the window line, which does not come while the
        // wizard is open.
        QVERIFY2(first.waitForError("<> Cache initialized."), first.errors.constData());
        // The file starts with IconTheme=nosuch, so finding pe_colored means the launcher has
        // written its settings since. The second launcher starts only after that.
        QTRY_VERIFY_WITH_TIMEOUT(readFixtureFile(data + "/quillmere-launcher.cfg").contains("IconTheme=pe_colored"),
                                 10000);

        // A bare URL argument reaches the first launcher as an "import" request, the same kind
        // that -I uses. The second process ends with 0 here too, as its part is done once the
        // request is delivered.
        LauncherProcess second(home, {"--dir", data, "quillmere-launcher://oauth?code=abc"});
        QCOMPARE(second.waitForExit(), 0);
        QVERIFY(first.waitForError("Received request \"import\""));
        QVERIFY2(first.errors.contains("while still initializing. It will be ignored."), first.errors.constData());
        QVERIFY(first.errors.indexOf("activate") < first.errors.indexOf("while still initializing"));
        // The start-up action waits for the wizard.
        QVERIFY(!first.errors.contains(mainWindowShown));
    }

    // With --show the instance window takes the place of the main window, and an import given
    // beside it is not carried out.
    void showOptionOpensOnlyTheInstanceWindow()
    {
        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data + "/instances/inst"));
        writeFixtureFile(data + "/instances/inst/instance.cfg", "InstanceType=OneSix\nname=Inst\n");
        LauncherProcess launcher(home, {"--dir", data, "--show", "inst", "-I", "https://x/p.zip"});
        // Two spaces are right here: the text ends with one and Qt's debug stream adds another
        // before the quoted id.
        QVERIFY2(launcher.waitForError("<> Showing window of instance  \"inst\""), launcher.errors.constData());
        // The checks below are for things that must not happen, so the launcher gets a moment in
        // which it could have done them.
        QTest::qWait(200);
        QVERIFY(launcher.isRunning());
        QVERIFY(!launcher.errors.contains(mainWindowShown));
        QVERIFY(!launcher.errors.contains("p.zip"));
    }

    // Forwarding counts as success for the sending process, whatever becomes of the launch: both
    // senders exit with 0, and the failures show up in the output of the first launcher.
    void forwardedLaunchThatCannotStartIsReported()
    {
        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data + "/instances/inst"));
        // The folder is "inst" and the name "Inst". The command line uses the folder as the id,
        // while the report to the player quotes the name, so the spelling in the expected texts
        // matters.
        writeFixtureFile(data + "/instances/inst/instance.cfg", "InstanceType=OneSix\nname=Inst\n");
        LauncherProcess first(home, {"--dir", data});
        QVERIFY2(first.waitForError(mainWindowShown), first.errors.constData());

        // The --server option is accepted because --launch stands beside it.
        LauncherProcess second(home, {"--dir", data, "--launch", "inst", "--server", "h:25566"});
        QCOMPARE(second.waitForExit(), 0);
        // The launch itself goes ahead; with no account it ends before any game step, and the player is told.
        QVERIFY2(first.waitForError("The instance \"Inst\" could not be launched: No account selected for launch"),
                 first.errors.constData());
        // An unknown id fails earlier than a missing account, with a message of its own, and is
        // still judged by the first launcher and not by the sender.
        LauncherProcess third(home, {"--dir", data, "--launch", "nosuch"});
        QCOMPARE(third.waitForExit(), 0);
        QVERIFY(first.waitForError("Launch command requires an valid instance ID."));
    }

    // Both processes run at the same time in one home. If the data folder did not count, the
    // second would hand over to the first and end without showing a window.
    void launchersOnOtherDataFoldersStartOnTheirOwn()
    {
        LauncherHome home;
        LauncherProcess first(home, {"--dir", home.path("one")});
        QVERIFY(first.waitForError(mainWindowShown));
        LauncherProcess second(home, {"--dir", home.path("two")});
        QVERIFY2(second.waitForError(mainWindowShown), second.errors.constData());
    }

    // The second column is a piece of output that must be there by the time the main window is
    // shown.
    void refusedStartUpLaunchStillShowsTheMainWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown profile") << QStringList{"--launch", "inst", "--profile", "nosuch"}
                                         << QByteArray("no account has the profile name \"nosuch\"");
    }
    // A launch turned down during start-up must not leave the launcher without a window: the main
    // window opens as if --launch had not been given.
    void refusedStartUpLaunchStillShowsTheMainWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data + "/instances/inst"));
        writeFixtureFile(data + "/instances/inst/instance.cfg", "InstanceType=OneSix\nname=Inst\n");
        LauncherProcess launcher(home, QStringList{"--dir", data} + arguments);
        QVERIFY2(launcher.waitForError(mainWindowShown), launcher.errors.constData());
        QVERIFY2(launcher.errors.contains(message), launcher.errors.constData());
        // Catches a launcher that shows its window and then quits because the launch was refused.
        QTest::qWait(200);
        QVERIFY(launcher.isRunning());
    }

    // Unlike an unknown profile, this launch is accepted and fails while it runs. The failure
    // appears twice in the output: in the report that quotes the instance name and in a "failed:"
    // line with the bare reason.
    void startUpLaunchWithoutAccountIsReportedOverTheMainWindow()
    {
        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data + "/instances/inst"));
        writeFixtureFile(data + "/instances/inst/instance.cfg", "InstanceType=OneSix\nname=Inst\n");
        LauncherProcess launcher(home, {"--dir", data, "--launch", "inst"});
        QVERIFY2(launcher.waitForError("The instance \"Inst\" could not be launched: No account selected for launch"),
                 launcher.errors.constData());
        // The report's window keeps the launcher open instead of ending it without a word.
        QTest::qWait(200);
        QVERIFY(launcher.isRunning());
        QVERIFY(launcher.errors.contains("failed: \"No account selected for launch\""));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
QUILL_TEST(LauncherProcessTest)
#include "LauncherProcessTest.moc"
