/*
 * Writes generated game output to a file, has a launch with a single step play it through a child
 * process, and measures how long the text takes to reach the log model. The step's process hands
 * its lines to the launch, which censors them and fills the model. A 1 ms ticker in the same event
 * loop records the longest pause meanwhile. Afterwards the row count and the last output line are
 * checked, then time and pause against the limits.
 */
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "filesystem/PathUtils.h"
#include "launch/LaunchTask.h"
#include "launch/LoggedProcess.h"
#include "meta/MetaContext.h"
#include "minecraft/MinecraftInstance.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"

namespace {
// Every launcher-wide key a game instance mirrors, so opening its settings stays quiet.
void registerBenchGlobals(SettingsObject* settings)
{
    for (const char* key : {"ShowGameTime", "RecordGameTime", "ShowConsoleOnError", "LogPrePostOutput",
                            "IgnoreJavaCompatibility", "LowMemWarning"})
        settings->registerSetting(key, true);
    for (const char* key : {"ShowConsole", "AutoCloseConsole", "ConsoleOverflowStop", "LaunchMaximized",
                            "UseNativeOpenAL", "UseNativeGLFW", "EnableFeralGamemode", "EnableMangoHud",
                            "UseDiscreteGpu", "UseZink", "CloseAfterLaunch", "QuitAfterGameStop", "OnlineFixes"})
        settings->registerSetting(key, false);
    for (const char* key :
         {"PreLaunchCommand", "WrapperCommand", "PostExitCommand", "JavaPath", "JavaSignature", "JavaArchitecture",
          "JavaRealArchitecture", "JavaVersion", "JavaVendor", "JvmArgs", "CustomOpenALPath", "CustomGLFWPath"})
        settings->registerSetting(key, "");
    // An empty JSON object rather than an empty string, so the value still parses as JSON.
    settings->registerSetting("Env", "{}");
    // Caps the log at 100,000 lines, which the plain case overruns on purpose.
    settings->registerSetting("ConsoleMaxLines", 100000);
    for (const char* key : {"MinecraftWinWidth", "MinecraftWinHeight", "MinMemAlloc", "MaxMemAlloc", "PermGen"})
        settings->registerSetting(key, 512);
}

// Plays a file through `cat` into the launch's log, the way the game's output arrives.
class CatStep final : public LaunchStep
{
public:
    CatStep(LaunchTask* parent, QString file) : LaunchStep(parent), m_process(QStringConverter::Utf8)
    {
        m_process.setProgram("/bin/cat");
        m_process.setArguments({std::move(file)});
        connect(&m_process, &LoggedProcess::log, this, &LaunchStep::logLines);
        // Finished ends the step with success, and any other state beyond Running ends it as
        // failed. States up to Running are just progress and are ignored.
        connect(&m_process, &LoggedProcess::stateChanged, this, [this](LoggedProcess::State state) {
            if (state == LoggedProcess::Finished)
                emitSucceeded();
            else if (state > LoggedProcess::Running)
                emitFailed("cat did not finish");
        });
    }

protected:
    // Only starts the process. The step ends later, when a state change arrives through the event
    // loop.
    void executeTask() override { m_process.start(); }

private:
    LoggedProcess m_process;
};

QByteArray plainLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray("[12:00:00] [Render thread/INFO]: plain output line ")
                    .append(QByteArray::number(i))
                    .leftJustified(80, '.') +
                '\n';
    return text;
}

// Each event spans three lines of text but counts as one log entry, so 50,000 events are 150,000
// lines to parse.
QByteArray log4jEvents(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "<log4j:Event logger=\"net.minecraft.client.Minecraft\" timestamp=\"" +
                QByteArray::number(1700000000000LL + i) + "\" level=\"INFO\" thread=\"Render thread\">\n";
        // The token stands in every event, so the censor has a replacement to make each time.
        text += "  <log4j:Message><![CDATA[Loaded resource number " + QByteArray::number(i) +
                " with token secret-token]]></log4j:Message>\n";
        text += "</log4j:Event>\n";
    }
    return text;
}
}  // namespace

// Game output through a real child process, the logged process and the launch's log path (parser, censor,
// log model): 200,000 plain 80-character lines in under 4 s and 50,000 log4j events in under 3 s, with no
// event-loop stall of 100 ms or more.
class LaunchLogBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gameOutputReachesTheLog_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("expectedLines");
        QTest::addColumn<qint64>("limitMs");
        // Expects 100,000 rather than 200,000 because the log keeps no more than ConsoleMaxLines.
        QTest::newRow("200,000 plain lines") << plainLines(200000) << 100000 << qint64(4000);
        QTest::newRow("50,000 log4j events") << log4jEvents(50000) << 50000 << qint64(3000);
    }
    void gameOutputReachesTheLog()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, expectedLines);
        QFETCH(qint64, limitMs);

        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile file(data.filePath("output.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(output) == output.size());
        // Closing flushes what is still buffered, so cat reads the complete file.
        file.close();
        INISettingsObject globals(data.filePath("global.cfg"));
        registerBenchGlobals(&globals);
        const QString root = data.filePath("instances/bench");
        QVERIFY(QDir().mkpath(root));
        // The network and metadata contexts are declared before the instance that is given them,
        // so they are destroyed after it.
        const Net::Context net;
        Meta::Context metadata(net);
        MinecraftInstance instance(&globals, std::make_unique<INISettingsObject>(FS::PathCombine(root, "instance.cfg")),
                                   root, net, metadata, nullptr);

        const shared_qobject_ptr<LaunchTask> launch = LaunchTask::create(&instance);
        // Must be set before the launch starts, or early lines would pass uncensored.
        launch->setCensorFilter({{"secret-token", "<ACCESS TOKEN>"}});
        launch->appendStep(makeShared<CatStep>(launch.get(), file.fileName()));
        const shared_qobject_ptr<LogModel> model = launch->getLogModel();

        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticker;
        // A coarse timer may fire late by design, and that slack would count as a stall.
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        // restart() returns the time since the last tick and begins the next span in one step, so
        // no time falls between two spans.
        connect(&ticker, &QTimer::timeout, this, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });

        QElapsedTimer wall;
        wall.start();
        // Runs before the ticker does, since the first tick already reads it.
        sinceTick.start();
        ticker.start();
        // A plain event loop, as the launcher runs: a test wait would sleep between its passes.
        QEventLoop loop;
        connect(launch.get(), &Task::finished, &loop, &QEventLoop::quit);
        // Ends the wait after two minutes if the launch hangs; the isFinished() check then fails.
        // With the loop as context, the timer cannot reach it once it is destroyed.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        launch->start();
        loop.exec();
        // Read right after the loop ends, so the checks below do not add to it.
        const qint64 elapsed = wall.elapsed();
        QVERIFY(launch->isFinished());
        ticker.stop();

        QVERIFY(launch->wasSuccessful());
        // The last lines are the final event or line and the exit line.
        QCOMPARE(model->rowCount(), std::min(expectedLines + 1, model->getMaxLines()));
        // The exit line is the last row, so the final output stands one before it. With 50,000
        // events there are 50,001 rows, and row 49,999 holds the last event.
        const QString last = model->data(model->index(model->rowCount() - 2)).toString();
        QVERIFY2(!last.contains("secret-token"), qPrintable(last));
        // Printed ahead of the limit checks, so a run that is too slow still reports its figures.
        qInfo().noquote() << QString("%1: %2 ms (limit %3 ms), longest event-loop stall %4 ms (limit 100 ms)")
                                 .arg(QTest::currentDataTag())
                                 .arg(elapsed)
                                 .arg(limitMs)
                                 .arg(longestStall);
        QVERIFY(elapsed < limitMs);
        QVERIFY(longestStall < 100);
    }
};

QTEST_GUILESS_MAIN(LaunchLogBench)
#include "LaunchLogBench.moc"
