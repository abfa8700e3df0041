#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// Time from starting the launcher on an empty data folder to its main window being shown, offscreen.
// QUILL_STARTUP_RUNS sets the number of starts (default 7); the reported figure is their median.
class StartupBench : public QObject
{
    Q_OBJECT
private:
    static QString launcherProgram()
    {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../quillmere-launcher");
    }

    // Milliseconds to "main window shown", or -1 when it never came.
    static qint64 timeOneStart()
    {
        QTemporaryDir home;
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "*.debug=true;qt.*.debug=false");
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setProcessChannelMode(QProcess::SeparateChannels);

        QElapsedTimer timer;
        timer.start();
        launcher.start(launcherProgram(), {"--dir", home.filePath("data")});
        QByteArray errors;
        qint64 elapsed = -1;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && launcher.state() != QProcess::NotRunning) {
            launcher.waitForReadyRead(5);
            errors += launcher.readAllStandardError();
            if (errors.contains("<> Main window shown.")) {
                elapsed = timer.elapsed();
                break;
            }
        }
        launcher.kill();
        launcher.waitForFinished(5000);
        return elapsed;
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(launcherProgram()).isExecutable())
            QSKIP("the launcher program is not built");
    }

    void startToMainWindowShown()
    {
        const int runs =
            qEnvironmentVariableIsSet("QUILL_STARTUP_RUNS") ? qEnvironmentVariableIntValue("QUILL_STARTUP_RUNS") : 7;
        QList<qint64> times;
        for (int run = 0; run < std::max(runs, 1); ++run) {
            const qint64 ms = timeOneStart();
            QVERIFY2(ms >= 0, "the main window was never shown");
            times.append(ms);
        }
        std::sort(times.begin(), times.end());
        qInfo("start to main window shown over %lld runs: min %lld ms, median %lld ms, max %lld ms",
              qlonglong(times.size()), times.first(), times.at(times.size() / 2), times.last());
        QTest::setBenchmarkResult(qreal(times.at(times.size() / 2)), QTest::WalltimeMilliseconds);
    }
};

QTEST_GUILESS_MAIN(StartupBench)
#include "StartupBench.moc"
