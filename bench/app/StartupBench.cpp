#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "support/InstanceConfigs.h"

// Time from starting the launcher to its main window's first expose, when its first frame can be painted,
// offscreen, on an empty data folder and on one with 1,000 instances, in interleaved runs, and to the 1,000 rows
// the window takes as they come. QUILL_STARTUP_RUNS sets the number of starts of each (default 7); the reported
// figures are their medians. Goal: both under 100 ms with 1,000 instances.
class StartupBench : public QObject
{
    Q_OBJECT
private:
    static QString launcherProgram()
    {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../quillmere-launcher");
    }

    static bool makeInstances(const QString& dataFolder, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (writeLongTimeInstanceConfig(QString("%1/instances/instance-%2").arg(dataFolder).arg(i), i).isEmpty())
                return false;
        }
        return true;
    }

    struct Start
    {
        // Milliseconds to the main window's first expose, and to the instance list's rows, or -1 when it never came.
        qint64 exposed = -1;
        qint64 listed = -1;
    };
    // The window paints first and takes the rows as they come: both are waited for.
    static Start timeOneStart(int instances)
    {
        QTemporaryDir home;
        if (!makeInstances(home.filePath("data"), instances))
            return {};
        QDir(home.path()).mkpath("runtime");
        QDir(home.path()).mkpath("tmp");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        // Data that lies in the temporary folder makes the launcher warn about it; a player's start has no such box.
        env.insert("TMPDIR", home.filePath("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // As a player's start: the launcher's own log levels; the line waited for is on by default.
        env.remove("QT_LOGGING_RULES");
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setProcessChannelMode(QProcess::SeparateChannels);
        // The lines waited for come on the error channel: a wait on the output channel would see each one late.
        launcher.setReadChannel(QProcess::StandardError);

        QElapsedTimer timer;
        timer.start();
        launcher.start(launcherProgram(), {"--dir", home.filePath("data")});
        QByteArray errors;
        Start start;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && launcher.state() != QProcess::NotRunning) {
            launcher.waitForReadyRead(5);
            errors += launcher.readAllStandardError();
            if (start.exposed < 0 && errors.contains("<> Main window exposed."))
                start.exposed = timer.elapsed();
            if (start.listed < 0 && errors.contains("<> Instances loaded."))
                start.listed = timer.elapsed();
            if (start.exposed >= 0 && start.listed >= 0)
                break;
        }
        launcher.kill();
        launcher.waitForFinished(5000);
        return start;
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(launcherProgram()).isExecutable())
            QSKIP("the launcher program is not built");
    }

    void startToMainWindowExposed()
    {
        const int runs =
            qEnvironmentVariableIsSet("QUILL_STARTUP_RUNS") ? qEnvironmentVariableIntValue("QUILL_STARTUP_RUNS") : 7;
        QList<qint64> empty, thousand, thousandListed;
        for (int run = 0; run < std::max(runs, 1); ++run) {
            // Which comes first takes turns, so neither always meets the other's leftovers.
            Start none;
            Start many;
            if (run % 2 == 0) {
                none = timeOneStart(0);
                many = timeOneStart(1000);
            } else {
                many = timeOneStart(1000);
                none = timeOneStart(0);
            }
            empty.append(none.exposed);
            thousand.append(many.exposed);
            thousandListed.append(many.listed);
            QVERIFY2(empty.last() >= 0 && thousand.last() >= 0, "the main window was never exposed");
            QVERIFY2(thousandListed.last() >= 0, "the instances were never listed");
        }
        std::sort(empty.begin(), empty.end());
        std::sort(thousand.begin(), thousand.end());
        std::sort(thousandListed.begin(), thousandListed.end());
        const qint64 median = thousand.at(thousand.size() / 2);
        qInfo(
            "start to the main window's first expose, medians of %lld runs: %lld ms with no instances, %lld ms "
            "with 1,000 (min %lld, max %lld; goal under 100 ms); the 1,000 listed after %lld ms",
            qlonglong(thousand.size()), empty.at(empty.size() / 2), median, thousand.first(), thousand.last(),
            thousandListed.at(thousandListed.size() / 2));
        QTest::setBenchmarkResult(qreal(median), QTest::WalltimeMilliseconds);
        QVERIFY2(median < 100, "1,000 instances take 100 ms or more to the main window's first expose");
        QVERIFY2(thousandListed.at(thousandListed.size() / 2) < 100,
                 "1,000 instances take 100 ms or more to be listed in the main window");
    }
};

QTEST_GUILESS_MAIN(StartupBench)
#include "StartupBench.moc"
