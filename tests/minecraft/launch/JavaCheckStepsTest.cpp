/*
 * Runs the launch steps CheckJava, VerifyJavaInstall and EnsureAvailableMemory one at a time
 * against a throwaway instance and checks the failure reason, the log and the stored settings.
 * Shell scripts stand in for Java runtimes and count their own starts, which shows whether a
 * stored probe result was reused. Test values mostly go into the global settings, and the instance
 * sees them through its own settings object. Qt Test calls a slot once for each row of the
 * matching `_data` slot, and each call builds a fresh Game, so no state passes between rows.
 */
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "GameInstanceFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchStepRun.h"
#include "minecraft/launch/CheckJava.h"
#include "minecraft/launch/EnsureAvailableMemory.h"
#include "minecraft/launch/VerifyJavaInstall.h"
#include "settings/SettingsObject.h"

namespace {
// The build's jars unless the test takes the probe's away; answers the low-memory question as told.
class FakeHost final : public LaunchHost
{
public:
    QString jarPath(const QString& jarFile) const override
    {
        // An empty path is how the host reports a jar that isn't there; other jar names still go
        // to the real lookup, even with the flag set.
        return withoutProbeJar && jarFile == "JavaCheck.jar" ? QString() : LaunchHost::jarPath(jarFile);
    }
    bool launchWithLowMemory(const QString& title, const QString& text) const override
    {
        // Recorded before the hook and the answer, so the question counts as asked whatever
        // whileAsking does to the instance.
        questions.append(title + '|' + text);
        if (whileAsking)
            whileAsking();
        return answer;
    }

    bool withoutProbeJar = false;
    bool answer = true;
    // Runs while the low-memory question is open.
    std::function<void()> whileAsking;
    // Mutable because the overridden question method is const but still has to record its calls.
    mutable QStringList questions;
};

// A script standing in for a Java runtime: it answers the probe with `body` and counts its runs.
class ScriptJava
{
public:
    // The run is logged before `body` starts, so a body that ends in `exit 1` is counted too. Both
    // files get absolute paths, which keeps the count independent of the directory the probe is
    // started in. Needs a POSIX shell at /bin/sh.
    explicit ScriptJava(const QByteArray& body)
    {
        writeFile(path(), "#!/bin/sh\necho run >> '" + runsPath().toUtf8() + "'\n" + body + "\n");
        // Without the execute bit the script could not be started at all, and every probe would
        // look like a broken runtime.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The doubled backslashes reach the shell as `\n`, which printf turns into line ends. The
    // arguments become part of a single-quoted printf format, so they must hold no quote, percent
    // sign or backslash.
    static QByteArray answering(const QByteArray& arch, const QByteArray& version, const QByteArray& vendor)
    {
        return "printf 'os.arch=" + arch + "\\njava.version=" + version + "\\njava.vendor=" + vendor + "\\n'";
    }

    QString path() const { return m_dir.filePath("java"); }
    int runs() const
    {
        // The runs file first appears when the script starts, so a missing file means zero runs;
        // after that there is one line per start.
        const QByteArray text = readFile(runsPath());
        return text == "<missing>" ? 0 : int(text.count('\n'));
    }
    void setModified(const QDateTime& when) const
    {
        // ReadWrite keeps the script's content while giving setFileTime the open file it needs; a
        // plain WriteOnly would empty it. A failing QVERIFY leaves just this helper, so the
        // calling test carries on, already marked as failed.
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

private:
    QString runsPath() const { return m_dir.filePath("runs"); }
    // Deletes the script and its run count on destruction, so the object has to outlive every
    // launch that uses its path.
    QTemporaryDir m_dir;
};

// One instance with its settings and host. Members are destroyed in reverse order, so the instance
// goes before the host and the fixture that opened it. Declare it ahead of any LaunchStepRun,
// which is handed pointers into it.
struct Game
{
    // An empty `majors` list stands for a component that names no Java version, which leaves every
    // version acceptable.
    explicit Game(const QList<int>& majors = {})
    {
        instance = fixture.open("game");
        auto file = GameFixture::gameVersion("net.example.Main", "", {});
        file->compatibleJavaMajors = majors;
        GameFixture::useVersionFile(*instance, file);
    }
    SettingsObject* global() const { return fixture.globalSettings(); }

    GameFixture fixture;
    FakeHost host;
    std::unique_ptr<MinecraftInstance> instance;
};

// Runs CheckJava alone and returns whether the launch succeeded. If the run itself doesn't
// complete, it returns false and leaves `log` and `failure` untouched, so a test that expects a
// failure must also compare the reason.
bool runCheckJava(Game& game, QString* log = nullptr, QString* failure = nullptr)
{
    LaunchStepRun run(game.instance.get(), &game.host);
    run.add<CheckJava>(game.instance.get());
    if (!run.run())
        return false;
    // Filled before the verdict is returned, so that failed launches can be examined as well.
    if (log)
        *log = run.text();
    if (failure)
        *failure = run.task->failReason();
    return run.task->wasSuccessful();
}
}  // namespace

// The Java steps before the game: finding and probing the runtime, its compatibility and the free memory.
class JavaCheckStepsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row spoils one condition for reusing the stored result. Qt Test pairs this slot with
    // its test by the `_data` suffix, so the two must be renamed together.
    void probeResultsAreStoredAndReusedForTheSameBinary_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("binary touched") << "touch";
        QTest::newRow("stored vendor cleared") << "vendor";
        QTest::newRow("stored signature of another binary") << "signature";
    }
    void probeResultsAreStoredAndReusedForTheSameBinary()
    {
        QFETCH(QString, change);
        Game game;
        ScriptJava java(ScriptJava::answering("amd64", "17.0.8", "Fake Vendor"));
        // A fixed time with odd milliseconds makes the expected signature predictable and shows
        // that it uses more than whole seconds.
        java.setModified(QDateTime::fromMSecsSinceEpoch(1700000000123));
        game.global()->set("JavaPath", java.path());

        QString log;
        QVERIFY2(runCheckJava(game, &log), qPrintable(log));
        QVERIFY2(log.contains("Checking Java version..."), qPrintable(log));
        QVERIFY2(log.contains("Java path is:\n  " + java.path()), qPrintable(log));
        QVERIFY2(log.contains("Java is version 17.0.8, using 64 (amd64) architecture, from Fake Vendor"),
                 qPrintable(log));
        // The path was set globally, but the probe's results are read back through the instance.
        SettingsObject* settings = game.instance->settings();
        QCOMPARE(settings->get("JavaVersion").toString(), "17.0.8");
        QCOMPARE(settings->get("JavaArchitecture").toString(), "64");
        QCOMPARE(settings->get("JavaRealArchitecture").toString(), "amd64");
        QCOMPARE(settings->get("JavaVendor").toString(), "Fake Vendor");
        QCOMPARE(settings->get("JavaSignature").toString(), CheckJava::javaSignature(java.path(), 1700000000123));
        QCOMPARE(java.runs(), 1);

        // The same binary, unchanged: the stored answer counts and nothing runs.
        QVERIFY2(runCheckJava(game, &log), qPrintable(log));
        // Each launch has its own log and replaces the previous text, so this looks at the second
        // launch alone.
        QVERIFY2(!log.contains("Checking Java version..."), qPrintable(log));
        QVERIFY2(log.contains("Java is version 17.0.8, using 64 (amd64) architecture, from Fake Vendor"),
                 qPrintable(log));
        QCOMPARE(java.runs(), 1);

        // A new time changes the binary's signature. An empty vendor leaves the signature matching
        // but the stored result incomplete. The foreign signature keeps the time and differs in
        // the path alone. All three must lead to a second probe.
        if (change == "touch")
            java.setModified(QDateTime::fromMSecsSinceEpoch(1700000009999));
        else if (change == "vendor")
            settings->set("JavaVendor", "");
        else
            settings->set("JavaSignature", CheckJava::javaSignature("/elsewhere/java", 1700000000123));
        QVERIFY2(runCheckJava(game, &log), qPrintable(log));
        QVERIFY2(log.contains("Checking Java version..."), qPrintable(log));
        QCOMPARE(java.runs(), 2);
        QCOMPARE(settings->get("JavaVendor").toString(), "Fake Vendor");
    }

    // The literal digest pins the order and format of the input. The reuse test can't notice a
    // change there, because it calls javaSignature for its expected value too; such a change would
    // make signatures already stored stop matching.
    void signatureIsSha1OfTimeAndPath()
    {
        // SHA-1 of "1234" followed by "/j".
        QCOMPARE(CheckJava::javaSignature("/j", 1234), "256ca820941bc7e209faee0c899e6d79658e17fa");
    }

    // `<script>` and `<failing>` are placeholders, since the real paths exist only once the test
    // has created its scripts.
    void javaThatCannotBeUsedFailsTheLaunch_data()
    {
        QTest::addColumn<QString>("javaPath");
        QTest::addColumn<bool>("perInstance");
        QTest::addColumn<bool>("withoutProbeJar");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty path") << "" << false << false << "Java path is not valid."
                                    << "The Java binary \"\" couldn't be found. Please set up Java in the settings.";
        // Differs from the empty path in its advice: with an override active, the log points to
        // the instance's settings instead of the general ones.
        QTest::newRow("missing path set for the instance")
            << "/no/such/java" << true << false << "Java path is not valid."
            << "The Java binary \"/no/such/java\" couldn't be found. Please fix the Java path override in the "
               "instance's settings or disable it.";
        // Uses the working script, so the absent jar is the one thing that can fail here.
        QTest::newRow("probe jar missing")
            << "<script>" << false << true << "Java checker library could not be found. Please check your installation."
            << "Java checker library could not be found. Please check your installation.";
        // The reason stays general, while the log also carries what the runtime wrote to stderr.
        QTest::newRow("probe cannot run the runtime") << "<failing>" << false << false << "Could not start java!"
                                                      << "Could not start java:\nno runtime here\n";
    }
    void javaThatCannotBeUsedFailsTheLaunch()
    {
        QFETCH(QString, javaPath);
        QFETCH(bool, perInstance);
        QFETCH(bool, withoutProbeJar);
        QFETCH(QString, reason);
        QFETCH(QString, logged);
        Game game;
        ScriptJava working(ScriptJava::answering("amd64", "17.0.8", "Fake"));
        ScriptJava failing("echo 'no runtime here' >&2; exit 1");
        if (javaPath == "<script>")
            javaPath = working.path();
        else if (javaPath == "<failing>")
            javaPath = failing.path();
        game.host.withoutProbeJar = withoutProbeJar;
        SettingsObject* settings = game.instance->settings();
        if (perInstance) {
            settings->set("OverrideJavaLocation", true);
            settings->set("JavaPath", javaPath);
        } else {
            game.global()->set("JavaPath", javaPath);
        }

        QString log;
        QString failure;
        // The reason compared next rules out a run that never completed, which would leave
        // `failure` empty.
        QVERIFY(!runCheckJava(game, &log, &failure));
        QCOMPARE(failure, reason);
        QVERIFY2(log.contains(logged), qPrintable(log));
        // A failed check must leave no signature behind, or a later launch could take the stored
        // result as valid.
        QVERIFY(settings->get("JavaSignature").toString().isEmpty());
        // Matters for the missing jar: the step has to give up before it starts the runtime.
        QCOMPARE(working.runs(), 0);
    }

    // The script exits normally but gives no architecture or vendor and adds a line that isn't a
    // key and value. That is a warning, not a failure.
    void probeAnswerNotUnderstoodLetsTheLaunchGoOnAndStoresNothing()
    {
        Game game;
        ScriptJava java("printf 'java.version=17\\nsomething odd\\n'");
        game.global()->set("JavaPath", java.path());
        // A marker the instance inherits; any signature written by the step would hide it.
        game.global()->set("JavaSignature", "kept");
        QString log;
        QVERIFY2(runCheckJava(game, &log), qPrintable(log));
        QVERIFY2(
            log.contains("Java checker returned some invalid data we don't understand:\njava.version=17\nsomething "
                         "odd\n\n\nMinecraft might not start properly."),
            qPrintable(log));
        QCOMPARE(game.instance->settings()->get("JavaSignature").toString(), "kept");
        // The version line was readable on its own, yet a partly understood answer is dropped as a
        // whole.
        QVERIFY(game.instance->settings()->get("JavaVersion").toString().isEmpty());
    }

    void javaMajorMustSuitTheComponents_data()
    {
        QTest::addColumn<QList<int>>("majors");
        QTest::addColumn<QString>("javaVersion");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<int>("maxMemory");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("logged");
        const QString memoryWarning =
            "Max memory allocation exceeds the supported value.\nThe selected installation "
            "of Java is 32-bit and doesn't support more than 2048MiB of RAM.\nThe "
            "instance may not start due to this.";
        // With no majors to compare against, the version is never a reason to stop, so even
        // "garbage" passes.
        QTest::newRow("no majors named, even an unreadable version")
            << QList<int>{} << "garbage" << false << "64" << 4096 << QString() << QStringList{};
        QTest::newRow("compatible major")
            << QList<int>{17, 21} << "17.0.8" << false << "64" << 4096 << QString() << QStringList{};
        // Version 17.0.8 gives major 17, which is not in {21, 22}. The log then names each
        // accepted major on its own line and ends with the failure reason.
        QTest::newRow("incompatible major")
            << QList<int>{21, 22} << "17.0.8" << false << "64" << 4096 << "Incompatible Java major version"
            << QStringList{
                   "This instance is not compatible with Java version 17.\nPlease switch to one of the "
                   "following Java versions for this instance:",
                   "Java version 21", "Java version 22",
                   "Go to instance Java settings to change your Java version or disable the Java "
                   "compatibility check if you know what you're doing.",
                   "Incompatible Java major version"};
        // Ignoring the mismatch still leaves a warning in the log, but the launch succeeds.
        QTest::newRow("incompatible major ignored")
            << QList<int>{21} << "17.0.8" << true << "64" << 4096 << QString()
            << QStringList{"Java major version is incompatible. Things might break.\n"};
        QTest::newRow("32-bit at the limit")
            << QList<int>{} << "1.8.0_51" << false << "32" << 2048 << QString() << QStringList{};
        // One MiB over the 2048 limit is enough to warn, though not to fail. The row also shows
        // that the older form "1.8.0_51" counts as major 8, not 1.
        QTest::newRow("32-bit above the limit")
            << QList<int>{8} << "1.8.0_51" << false << "32" << 2049 << QString() << QStringList{memoryWarning};
    }
    void javaMajorMustSuitTheComponents()
    {
        QFETCH(QList<int>, majors);
        QFETCH(QString, javaVersion);
        QFETCH(bool, ignore);
        QFETCH(QString, architecture);
        QFETCH(int, maxMemory);
        QFETCH(QString, reason);
        QFETCH(QStringList, logged);
        Game game(majors);
        // VerifyJavaInstall runs here without CheckJava, so the values a probe would have stored
        // are set by hand.
        game.global()->set("JavaVersion", javaVersion);
        game.global()->set("JavaArchitecture", architecture);
        game.global()->set("IgnoreJavaCompatibility", ignore);
        game.global()->set("MaxMemAlloc", maxMemory);

        LaunchStepRun run(game.instance.get(), &game.host);
        run.add<VerifyJavaInstall>(game.instance.get());
        // True means the run completed, not that the launch succeeded: the incompatible row passes
        // here and fails the launch.
        QVERIFY(run.run());
        QCOMPARE(run.task->failReason(), reason);
        QCOMPARE(run.task->wasSuccessful(), reason.isEmpty());
        // Compares the whole log, so an extra, missing or reordered line fails the row.
        QCOMPARE(run.lines(), logged);
    }

    // A level of 0 stands for an empty log. Rows that expect no question answer false, so an
    // unexpected one would also refuse the launch and show up in the reason.
    void freeMemoryDecidesWhetherToWarnOrAsk_data()
    {
        QTest::addColumn<bool>("lowMemWarning");
        QTest::addColumn<quint64>("freeMiB");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("level");
        const QString warning = "Not enough RAM available to launch this instance";
        // Minimum 4096 and maximum 1024: the allocation is 4096 MiB, the threshold 3686.4 MiB.
        QTest::newRow("enough") << true << quint64(3700) << false << false << QString() << 0;
        // Zero means the amount couldn't be determined; taken literally, it would lie below every
        // threshold and always warn.
        QTest::newRow("unknown free memory") << true << quint64(0) << false << false << QString() << 0;
        // At 3686 MiB the free memory is just under 3686.4, so this row and the next two sit right
        // at the edge.
        QTest::newRow("short, warning only")
            << false << quint64(3686) << false << false << QString() << int(MessageLevel::Warning);
        QTest::newRow("short, launched anyway")
            << true << quint64(3686) << true << true << QString() << int(MessageLevel::Warning);
        QTest::newRow("short, refused") << true << quint64(3686) << false << true << warning
                                        << int(MessageLevel::Fatal);
    }
    void freeMemoryDecidesWhetherToWarnOrAsk()
    {
        QFETCH(bool, lowMemWarning);
        QFETCH(quint64, freeMiB);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, reason);
        QFETCH(int, level);
        Game game;
        // The minimum is deliberately above the maximum: the larger of the two counts, which is
        // why the question below says 4096 MiB and not 1024.
        game.global()->set("MinMemAlloc", 4096);
        game.global()->set("MaxMemAlloc", 1024);
        game.global()->set("LowMemWarning", lowMemWarning);
        game.host.answer = answer;

        LaunchStepRun run(game.instance.get(), &game.host);
        // The reader supplies free and total memory in that order, so the outcome doesn't depend
        // on the machine running the test.
        run.add<EnsureAvailableMemory>(game.instance.get(), [freeMiB] {
            return EnsureAvailableMemory::Memory{freeMiB, 8000};
        });
        QVERIFY(run.run());
        QCOMPARE(run.task->failReason(), reason);
        if (level == 0) {
            QVERIFY2(run.lines().isEmpty(), run.report().constData());
        } else {
            QCOMPARE(run.linesAt(MessageLevel(MessageLevel::Enum(level))),
                     QStringList{"Not enough RAM available to launch this instance"});
        }
        if (!asked) {
            QVERIFY(game.host.questions.isEmpty());
            return;
        }
        // A single entry also proves the question was asked just once.
        QCOMPARE(game.host.questions,
                 QStringList{"Low free memory|There might not be enough free RAM to launch this instance with the "
                             "current memory settings.\n\nMaximum allocated: 4096 MiB\nFree: 3686 MiB (out of 8000 "
                             "MiB total)\n\nLaunch anyway? This may cause slowdowns in the game and your system."});
    }

    // The folder goes while the low-memory question is open: a yes launches nothing.
    void aYesOverAGoneInstanceStopsTheLaunch()
    {
        Game game;
        game.global()->set("MinMemAlloc", 4096);
        game.global()->set("LowMemWarning", true);
        // Invalidates the instance after the question is recorded and before the answer returns,
        // so the step has to check the instance again once it has its yes.
        game.host.whileAsking = [&game] { game.instance->invalidate(); };
        LaunchStepRun run(game.instance.get(), &game.host);
        // The allocation is at least the 4096 minimum, so 1000 MiB is short whatever maximum the
        // settings default to.
        run.add<EnsureAvailableMemory>(game.instance.get(), [] { return EnsureAvailableMemory::Memory{1000, 8000}; });
        QVERIFY(run.run());
        // Shows that the launch got as far as the question, so the failure comes from the check
        // after it.
        QCOMPARE(game.host.questions.size(), 1);
        QCOMPARE(run.task->failReason(),
                 QString("The instance \"%1\" was removed or moved away from the instances folder during its launch.")
                     .arg(game.instance->name()));
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output must be included below it, where the
// class is already defined.
QUILL_TEST(JavaCheckStepsTest)
#include "JavaCheckStepsTest.moc"
