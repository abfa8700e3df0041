/*
 * Starts the real launcher as a child process and judges it by its standard error, its exit status
 * and the files it leaves behind. Every test passes a temporary home through the environment,
 * which keeps the runs away from the user's own data. LauncherRun starts the process on
 * construction and collects its standard error while waiting for a given log text. Tests wait for
 * such a text before they stop or signal the launcher, and read its files only after it was told
 * to stop.
 */
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/LauncherLog.h"
#include "filesystem/FileIO.h"

namespace {
QString launcherProgram()
{
    // Found from the test program's own folder, so the working directory does not matter: from
    // /b/tests the result is /b/quillmere-launcher.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../quillmere-launcher");
}

// Runs the launcher over a private home until its start-up reached the download cache, then stops it.
class LauncherRun
{
public:
    // The folder must outlive this object. Tests declare the QTemporaryDir first, so the process
    // is ended before its home is deleted.
    explicit LauncherRun(const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // Set explicitly because a value inherited from the session would take precedence over
        // HOME; the tests look for their files under these same "data" and "config" folders.
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Where two rules match a category the later one applies, so this order turns debug output
        // on while keeping Qt's own off.
        env.insert("QT_LOGGING_RULES", "*.debug=true;qt.*.debug=false");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(launcherProgram(), {});
    }
    ~LauncherRun()
    {
        // A failed QVERIFY leaves the test before stop() is reached, so the process can still be
        // running here.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitForStartUp() { return waitFor("<> Cache initialized."); }
    // Polls for up to 15 seconds and returns false on timeout or when the process has ended
    // without the text. Output is added to errors across calls, so a text split over two reads is
    // found, and one that arrived during an earlier wait matches at once.
    bool waitFor(const QByteArray& text)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            // Read before the state is checked, so the last words of a process that has just ended
            // are still searched.
            errors += process.readAllStandardError();
            if (errors.contains(text))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(50);
        }
        return false;
    }
    // Asks the launcher to end, as a session's end does, and waits out its own bound for its last writes.
    QByteArray stop()
    {
        process.terminate();
        process.waitForFinished(15000);
        // waitFor() has already drained part of the pipe into errors, so the full output is that
        // part plus the rest. errors itself is not extended.
        return errors + process.readAllStandardError();
    }
    QProcess process;
    QByteArray errors;
};
}  // namespace

class ApplicationStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the tests of the class.
        if (!QFileInfo(launcherProgram()).isExecutable())
            QSKIP("the launcher program is not built");
    }

    void sixStartsKeepFiveLogGenerations()
    {
        QTemporaryDir home;
        const QString data = home.filePath("data/QuillmereLauncher");
        const QString currentLog = QDir(data).filePath(LauncherLog::logBase().arg(0));
        QByteArray stderrText;
        // One start more than the five generations kept: the sixth must push the oldest out and
        // leave 0 to 4. stderrText ends up holding the last start's output only.
        for (int start = 0; start < 6; ++start) {
            LauncherRun run(home.path());
            QVERIFY2(run.waitForStartUp(), qPrintable(QString("start %1").arg(start)));
            stderrText = run.stop();
        }
        QStringList expected;
        for (int generation = 0; generation < 5; ++generation)
            expected << LauncherLog::baseLogFile().arg(generation);
        QCOMPARE(QDir(QDir(data).filePath("logs")).entryList(QDir::Files, QDir::Name), expected);

        // Accepts a number with three decimals, the level, an optional category in brackets, the
        // text and a closing source position, as in "1.234 Info: [a.b] text (x.cpp:12)". Each
        // non-empty line must match by itself, so a message spilling onto a second line would
        // fail.
        const QRegularExpression linePattern(
            R"(^\s*\d+\.\d{3} (Debug|Info|Warning|Critical|Fatal): (\[[A-Za-z0-9_.]+\] )?.*\(.*:\d+\)$)");
        const QStringList lines = QString::fromUtf8(readFixtureFile(currentLog)).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QVERIFY2(linePattern.match(line).hasMatch(), qPrintable(line));
        // Standard error is a pipe here, not a terminal: no colour codes.
        QVERIFY(stderrText.contains("<> Log initialized."));
        QVERIFY(!stderrText.contains('\033'));
    }

    // What an earlier run left half-written is swept once the start-up's own reads are done, and only that.
    void leftoversOfAnEarlierRunAreSwept()
    {
        QTemporaryDir home;
        const QString data = home.filePath("data/QuillmereLauncher");
        const QString library = data + "/libraries/org/x/1/x-1.jar";
        const QString leftover = library + ".a1b2c3d4e5";
        QVERIFY(QDir().mkpath(QFileInfo(library).path()));
        writeFixtureFile(library, "whole");
        writeFixtureFile(leftover, "half");
        QFile old(leftover);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Puts the file an hour back, as one from an earlier run would be; setFileTime() needs the
        // file to be open.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();
        LauncherRun run(home.path());
        QVERIFY(run.waitFor("unfinished downloads from"));
        // Once the start-up's own reads are done.
        QVERIFY(run.errors.indexOf("<> Instances loaded.") >= 0);
        // indexOf() gives -1 for a missing text, which would pass this comparison, so the presence
        // check has to come first.
        QVERIFY(run.errors.indexOf("<> Instances loaded.") < run.errors.indexOf("unfinished downloads from"));
        run.stop();
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(readFixtureFile(library), QByteArray("whole"));
    }

    void aSignalToEndQuitsAsAnyQuit_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("terminate") << SIGTERM;
        QTest::newRow("interrupt") << SIGINT;
        QTest::newRow("hang up") << SIGHUP;
    }
    // Told to end by a signal, the launcher leaves by its own way out, which lets its last writes land.
    void aSignalToEndQuitsAsAnyQuit()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        LauncherRun run(home.path());
        // A signal that arrives before the launcher handles it would end the process by the
        // system's default action.
        QVERIFY(run.waitForStartUp());
        // Sent directly because QProcess::terminate() can only send SIGTERM.
        QCOMPARE(::kill(pid_t(run.process.processId()), signal), 0);
        QVERIFY(run.process.waitForFinished(15000));
        // Death by an unhandled signal would be reported as CrashExit.
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
    }

    void clearProxyPasswordIsSealedAtStart()
    {
        QTemporaryDir home;
        const QString data = home.filePath("data/QuillmereLauncher");
        const QString cfg = QDir(data).filePath("quillmere-launcher.cfg");
        writeFixtureFile(cfg, "ProxyType=HTTP\nProxyPassword=s3cr3tXYZ\nProxyUsername=someone\n");
        QByteArray stderrText;
        {
            LauncherRun run(home.path());
            QVERIFY(run.waitForStartUp());
            stderrText = run.stop();
        }
        // The clear text must be gone from the settings, with a sealed value in the file, and must
        // not have leaked into standard error or a log.
        QVERIFY(!readFixtureFile(cfg).contains("s3cr3tXYZ"));
        QVERIFY(readFixtureFile(cfg).contains("sealed:v1:"));
        QVERIFY(!stderrText.contains("s3cr3tXYZ"));
        for (const QString& log : QDir(QDir(data).filePath("logs")).entryList(QDir::Files))
            QVERIFY(!readFixtureFile(QDir(data).filePath("logs/" + log)).contains("s3cr3tXYZ"));
        QFileInfo key(home.filePath("config/quillmere-launcher/user.key"));
        QVERIFY(key.exists());
        // Masks out all but the read bits of group and others: mode 0600 leaves nothing, while
        // 0640 would leave ReadGroup and fail.
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    }
};

QUILL_TEST(ApplicationStartTest)
#include "ApplicationStartTest.moc"
