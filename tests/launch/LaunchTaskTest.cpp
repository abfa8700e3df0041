/*
 * Drives LaunchTask inside the test process with steps that end, fail, pause or hang on demand,
 * and with shell children where real output is needed. The steps and the launch's end signals
 * write into one journal, so a single comparison checks their order. Log tests feed lines through
 * onLogLines or a child and read the log model back as "level:text". Output of the game's streams
 * is parsed on a pool and handed back through the event loop, so those tests settle the queues or
 * wait for the launch's end before they compare. Each test and data row gets a new fixture,
 * instance and launch, taken down in reverse order.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "DiskQueuesSettled.h"
#include "GameInstanceFixture.h"
#include "TestRegistry.h"
#include "launch/CensorFilter.h"
#include "launch/LaunchTask.h"
#include "launch/LoggedProcess.h"
#include "launch/TaskStepWrapper.h"

namespace {
// An upper bound for tests that wait on a shell child; the QTRY macros go on as soon as their
// condition holds.
constexpr int waitMs = 10000;

// A step that ends as told when started, or pauses the launch; it records its calls in a shared journal.
class ScriptedStep final : public LaunchStep
{
public:
    // Unscoped, so that the values convert to int for the QList<int> columns; addSteps casts them
    // back. A Hang step neither ends nor asks for anything, which keeps the launch running until
    // it is aborted or destroyed.
    enum Outcome { Succeed, Fail, Pause, Hang };

    // The journal is not owned and must outlive the step, as finalize() still writes to it while
    // the launch ends.
    ScriptedStep(LaunchTask* parent, QString name, Outcome outcome, QStringList* journal)
        : LaunchStep(parent), m_name(std::move(name)), m_outcome(outcome), m_journal(journal)
    {}

    // Ends a paused step. The entry is written before emitSucceeded(), because that call starts
    // the next step directly and "start 3" would otherwise stand ahead of "proceed 2".
    void proceed() override
    {
        *m_journal << "proceed " + m_name;
        emitSucceeded();
    }
    void finalize() override { *m_journal << "finalize " + m_name; }

protected:
    // Writes to the journal before the step ends, since the following steps and the finalizers may
    // run inside emitSucceeded() or emitFailed().
    void executeTask() override
    {
        *m_journal << "start " + m_name;
        switch (m_outcome) {
            case Succeed:
                emitSucceeded();
                break;
            case Fail:
                emitFailed("failure of " + m_name);
                break;
            // Asks for the go without ending the step; proceed() ends it later.
            case Pause:
                emit readyForLaunch();
                break;
            case Hang:
                break;
        }
    }

private:
    QString m_name;
    Outcome m_outcome;
    QStringList* m_journal;
};

// A task that waits for the test to end it.
class ManualTask final : public Task
{
public:
    using Task::emitFailed;
    using Task::emitSucceeded;

protected:
    // Returns without ending, so the task stays running until the test calls emitSucceeded or
    // emitFailed, which the using lines make public. The status lets a test see that a wrapper
    // passes it on.
    void executeTask() override { setStatus("working"); }
};

// A step that runs a shell child through the launch's log, as the game process does.
class ShellStep final : public LaunchStep
{
public:
    ShellStep(LaunchTask* parent, QString script)
        : LaunchStep(parent), m_process(QStringConverter::Utf8), m_script(std::move(script))
    {
        // The signals are joined before executeTask starts the process, so no output or state
        // change can be missed.
        connect(&m_process, &LoggedProcess::log, this, &LaunchStep::logLines);
        connect(&m_process, &LoggedProcess::outputEnded, this, &LaunchStep::outputEnded);
        // Relies on the order of LoggedProcess::State, where Finished and the states after it mean
        // the child is gone. The step succeeds for any of them, whatever the exit code: a script
        // ending in "exit 2" does not fail the launch here.
        connect(&m_process, &LoggedProcess::stateChanged, this, [this](LoggedProcess::State state) {
            if (state >= LoggedProcess::Finished)
                emitSucceeded();
        });
    }
    LoggedProcess& process() { return m_process; }

protected:
    void executeTask() override { m_process.start("/bin/sh", {"-c", m_script}); }

private:
    LoggedProcess m_process;
    QString m_script;
};

// Gives each row as its level number, a colon and its text, such as "8:careful" for a warning. In
// the rows below 3 is the launcher's own level, 6 info, 8 warning and 9 error.
QStringList modelLines(LogModel& model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // The text is put in last, because a later arg() would fill placeholders inside it; one
        // row logs the literal text "%1 %2".
        lines << QString("%1:%2").arg(model.data(index, LogModel::LevelRole).toInt()).arg(model.data(index).toString());
    }
    return lines;
}

// How many parses of a launch's output are queued or running now.
int queuedParses()
{
    // Must follow the name the launch gives its queue, as a name that does not match counts as
    // nothing. The number in brackets is added up: "a launch's output (2)" counts as 2. The
    // pattern is static because a flood test asks after every read.
    static const QRegularExpression launchQueue(QStringLiteral("^a launch's output \\((\\d+)\\)$"));
    int queued = 0;
    for (const QString& queue : SerialPoolQueue::unfinished()) {
        if (const QRegularExpressionMatch match = launchQueue.match(queue); match.hasMatch())
            queued += match.captured(1).toInt();
    }
    return queued;
}

// Builds a whole event on one line. The message goes in with the last arg(), so placeholders in it
// stay as they are.
QString log4jEvent(const QString& message)
{
    // Made from local time, as the log shows local time again: the clock reads 13:05:09 in
    // whatever time zone the test runs.
    const qint64 time = QDateTime(QDate(2024, 5, 1), QTime(13, 5, 9)).toMSecsSinceEpoch();
    return QString(R"(<log4j:Event logger="net.minecraft.Foo" timestamp="%1" level="INFO" thread="main">)"
                   R"(<log4j:Message><![CDATA[%2]]></log4j:Message></log4j:Event>)")
        .arg(time)
        .arg(message);
}
}  // namespace

// One launch: its steps in order with their clean-up, its pauses and aborts, and its censored, levelled log.
class LaunchTaskTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<GameFixture> m_fixture;
    std::unique_ptr<MinecraftInstance> m_instance;
    // Was created from a bare pointer to m_instance, so it has to go before the instance does.
    shared_qobject_ptr<LaunchTask> m_launch;
    QStringList m_journal;

    void addSteps(const QList<int>& outcomes)
    {
        // Names count from 1, so {Succeed, Fail} gives the steps "1" and "2" and a failure text of
        // "failure of 2".
        for (qsizetype i = 0; i < outcomes.size(); ++i)
            m_launch->appendStep(makeShared<ScriptedStep>(m_launch.get(), QString::number(i + 1),
                                                          ScriptedStep::Outcome(outcomes[i]), &m_journal));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The test object itself
    // lives on between them, so the journal has to be emptied by hand.
    void init()
    {
        m_fixture = std::make_unique<GameFixture>();
        m_instance = m_fixture->open("game", {{"name", "Game"}});
        m_launch = LaunchTask::create(m_instance.get());
        m_journal.clear();
    }
    // Also runs after a failed check. The launch goes first because its steps write to the journal
    // and it points at the instance; the instance goes before the fixture that opened it.
    void cleanup()
    {
        m_launch.reset();
        m_instance.reset();
        m_fixture.reset();
    }

    // The mark is set by create() in init(), before any start().
    void createMarksTheInstanceRunning() { QVERIFY(m_instance->isRunning()); }

    void stepsRunInOrderAndFinalizeLatestFirst_data()
    {
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QString>("failure");
        using S = ScriptedStep;
        // The journal column is not used for this row: the test itself expects just "succeeded".
        QTest::newRow("no steps") << QList<int>{} << QStringList{} << QString();
        // The launch reports its end after the last finalizer, so a listener of succeeded finds
        // the clean-up done.
        QTest::newRow("all succeed") << QList<int>{S::Succeed, S::Succeed, S::Succeed}
                                     << QStringList{"start 1",    "start 2",    "start 3",  "finalize 3",
                                                    "finalize 2", "finalize 1", "succeeded"}
                                     << QString();
        // The failed step is finalized like the one before it. Step 3 was not started and gets no
        // finalize.
        QTest::newRow("second fails") << QList<int>{S::Succeed, S::Fail, S::Succeed}
                                      << QStringList{"start 1", "start 2", "finalize 2", "finalize 1", "failed"}
                                      << "failure of 2";
        QTest::newRow("first fails") << QList<int>{S::Fail, S::Succeed}
                                     << QStringList{"start 1", "finalize 1", "failed"} << "failure of 1";
    }
    void stepsRunInOrderAndFinalizeLatestFirst()
    {
        QFETCH(QList<int>, outcomes);
        QFETCH(QStringList, journal);
        QFETCH(QString, failure);
        addSteps(outcomes);
        // The end signals write to the same journal as the steps, which puts their place after the
        // finalizers under test as well.
        connect(m_launch.get(), &Task::succeeded, this, [this] { m_journal << "succeeded"; });
        connect(m_launch.get(), &Task::failed, this, [this] { m_journal << "failed"; });
        // Sets a crash mark left from an earlier run. A successful launch has to clear it; without
        // this line the check below would pass on an instance nobody touched.
        m_instance->setCrashed(true);
        // These steps end inside executeTask, so the whole launch is over when start() returns and
        // no event loop is needed.
        m_launch->start();

        if (outcomes.isEmpty())
            QCOMPARE(m_journal, QStringList{"succeeded"});
        else
            QCOMPARE(m_journal, journal);
        QCOMPARE(m_launch->failReason(), failure);
        QCOMPARE(m_instance->hasCrashed(), !failure.isEmpty());
        QVERIFY(!m_instance->isRunning());
        // A step that only gives a fail reason still tells the console why, in the error colour.
        QCOMPARE(modelLines(*m_launch->getLogModel()), failure.isEmpty() ? QStringList{} : QStringList{"9:" + failure});
    }

    void pauseWaitsForTheGo()
    {
        addSteps({ScriptedStep::Succeed, ScriptedStep::Pause, ScriptedStep::Succeed});
        QSignalSpy ready(m_launch.get(), &LaunchTask::readyForLaunch);
        // A go given before the start must not be saved up: step 2 still pauses below and the
        // journal shows no "proceed".
        m_launch->proceed();
        m_launch->start();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(m_journal, QStringList({"start 1", "start 2"}));
        QVERIFY(m_launch->isRunning());

        // The go reaches the paused step 2, and the rest of the launch runs within this call.
        m_launch->proceed();
        QVERIFY(m_launch->wasSuccessful());
        QCOMPARE(m_journal,
                 QStringList({"start 1", "start 2", "proceed 2", "start 3", "finalize 3", "finalize 2", "finalize 1"}));
    }

    void proceedWithoutPauseReachesNoStep()
    {
        // The step runs but has not asked for a go, so proceed() must not be passed on to it; a
        // "proceed 1" in the journal would show that it was.
        addSteps({ScriptedStep::Hang});
        m_launch->start();
        m_launch->proceed();
        QCOMPARE(m_journal, QStringList{"start 1"});
    }

    void abortBeforeStartEndsAsAborted()
    {
        addSteps({ScriptedStep::Succeed});
        // The abort succeeds though nothing runs yet, and the instance stops counting as running
        // at once.
        QVERIFY(m_launch->abort());
        QVERIFY(!m_launch->canAbort());
        QVERIFY(!m_instance->isRunning());
        // Attached after abort(), so the one signal it counts comes from start(), which ends the
        // launch without touching step 1.
        QSignalSpy aborted(m_launch.get(), &Task::aborted);
        m_launch->start();
        QCOMPARE(aborted.size(), 1);
        QVERIFY(m_journal.isEmpty());
    }

    void abortGoesThroughTheRunningStep_data()
    {
        QTest::addColumn<bool>("stepCanAbort");
        QTest::newRow("step can abort") << true;
        QTest::newRow("step cannot abort") << false;
    }
    void abortGoesThroughTheRunningStep()
    {
        QFETCH(bool, stepCanAbort);
        // Built by hand and not by addSteps, because the test needs the step itself to set whether
        // it can be aborted. Hang keeps it running until then.
        auto step = makeShared<ScriptedStep>(m_launch.get(), "1", ScriptedStep::Hang, &m_journal);
        step->setAbortable(stepCanAbort);
        m_launch->appendStep(step);
        m_launch->start();

        // The launch gives the running step's answer as its own. When the step refuses, abort()
        // returns false and the launch goes on.
        QCOMPARE(m_launch->canAbort(), stepCanAbort);
        QCOMPARE(m_launch->abort(), stepCanAbort);
        QCOMPARE(m_launch->isFinished(), stepCanAbort);
        if (stepCanAbort) {
            QVERIFY(m_launch->wasAborted());
            // An abort is no crash, yet the running step is still finalized.
            QVERIFY(!m_instance->hasCrashed());
            QCOMPARE(m_journal, QStringList({"start 1", "finalize 1"}));
            QVERIFY(!m_launch->canAbort());
            QVERIFY(!m_instance->isRunning());
        }
    }

    void updateTaskRunsAfterTheProgressGo()
    {
        auto update = makeShared<ManualTask>();
        auto step = makeShared<TaskStepWrapper>(m_launch.get(), update);
        m_launch->appendStep(step);
        QSignalSpy progressAsked(m_launch.get(), &LaunchTask::requestProgress);
        m_launch->start();
        QCOMPARE(progressAsked.size(), 1);
        // The signal carries the wrapping step and not the update, so a progress window follows
        // the step, which passes on the update's status.
        QCOMPARE(progressAsked.first().first().value<Task*>(), step.get());
        // The update has to wait for the go; started at once, it could end before anyone shows its
        // progress.
        QVERIFY(!update->isRunning());

        m_launch->proceed();
        QVERIFY(update->isRunning());
        QCOMPARE(step->getStatusText(), QString("working"));
        // The update's end is the step's end, and as the last step also the launch's.
        update->emitSucceeded();
        QVERIFY(m_launch->wasSuccessful());
    }

    void failedUpdateFailsTheLaunch()
    {
        auto update = makeShared<ManualTask>();
        m_launch->appendStep(makeShared<TaskStepWrapper>(m_launch.get(), update));
        m_launch->start();
        m_launch->proceed();
        update->emitFailed("no network");

        // The wrapper puts its own sentence around the update's reason and ends it with two line
        // feeds. The log keeps that as one row, at level 10 and not at the 9 of a step that fails
        // with a plain reason.
        const QString reason = "Instance update failed because: no network\n\n";
        QCOMPARE(m_launch->failReason(), reason);
        QCOMPARE(modelLines(*m_launch->getLogModel()), QStringList{"10:" + reason});
        QVERIFY(m_instance->hasCrashed());
    }

    void abortReachesTheUpdateTask_data()
    {
        QTest::addColumn<bool>("abortable");
        QTest::newRow("abortable update") << true;
        QTest::newRow("update that cannot abort") << false;
    }
    void abortReachesTheUpdateTask()
    {
        QFETCH(bool, abortable);
        auto update = makeShared<ManualTask>();
        update->setAbortable(abortable);
        m_launch->appendStep(makeShared<TaskStepWrapper>(m_launch.get(), update));
        m_launch->start();
        m_launch->proceed();

        // Asked after the go, while the update runs: the answer comes from the update through the
        // wrapper and the launch.
        QCOMPARE(m_launch->canAbort(), abortable);
        QCOMPARE(m_launch->abort(), abortable);
        QCOMPARE(m_launch->isFinished(), abortable);
        if (abortable) {
            // The player stopped it: no failure, no crash mark, nothing in red.
            QVERIFY(m_launch->wasAborted());
            QVERIFY(!m_instance->hasCrashed());
            QVERIFY(!m_instance->isRunning());
            QCOMPARE(modelLines(*m_launch->getLogModel()), QStringList{});
        } else {
            // The refused abort left the update running, so it is ended here and does not reach
            // cleanup() unfinished.
            update->emitSucceeded();
        }
    }

    // A launch that goes while its update runs takes the update down with it, instead of leaving it running
    // with nobody to hear its end.
    void launchThatGoesStopsItsRunningUpdate()
    {
        // The test holds its own pointer, so the update outlives the launch and can still be
        // looked at afterwards.
        auto update = makeShared<ManualTask>();
        update->setAbortable(true);
        m_launch->appendStep(makeShared<TaskStepWrapper>(m_launch.get(), update));
        m_launch->start();
        m_launch->proceed();
        QVERIFY(update->isRunning());
        QSignalSpy aborted(update.get(), &Task::aborted);
        // Drops the test's hold on the launch while the update is still running. The abort may
        // need the event loop to arrive, hence the wait below.
        m_launch.reset();
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 5000);
        QVERIFY(update->isFinished());
    }

    void logLinesAreCensoredAndLevelled_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("stored");
        const int out = MessageLevel::StdOut;
        // The opening of an event means nothing in a launcher line: the text is not held back for
        // an end that will not come.
        QTest::newRow("launcher line is stored as it is, censored")
            << QStringList{"user tok <log4j:Event"} << int(MessageLevel::Launcher)
            << QStringList{"3:user <ACCESS TOKEN> <log4j:Event"};
        QTest::newRow("game event") << QStringList{log4jEvent("hi tok")} << out
                                    << QStringList{"6:[13:05:09] [main/INFO] [net.minecraft.Foo]: hi <ACCESS TOKEN>"};
        QTest::newRow("message is not read for placeholders")
            << QStringList{log4jEvent("%1 %2")} << out
            << QStringList{"6:[13:05:09] [main/INFO] [net.minecraft.Foo]: %1 %2"};
        // Nothing in the text tells a level, so the row gets 0 and not the number of standard
        // output.
        QTest::newRow("plain game line with the token")
            << QStringList{"Setting user: Alex tok"} << out << QStringList{"0:Setting user: Alex <ACCESS TOKEN>"};
        // Unlike a plain line of standard output, one without a level keeps 2, the mark of the
        // error stream, and so does the indented line after it.
        QTest::newRow("plain standard-error line keeps its stream")
            << QStringList{"Picked up _JAVA_OPTIONS: -Xss2M", "\tand more"} << int(MessageLevel::StdErr)
            << QStringList{"2:Picked up _JAVA_OPTIONS: -Xss2M", "2:\tand more"};
        // The marker sets the level and is cut from the text.
        QTest::newRow("level marker") << QStringList{"!![WARN]!careful"} << out << QStringList{"8:careful"};
        // The exception's name gives the level 9. The line that starts with a tab has none of its
        // own and takes that of the line before.
        QTest::newRow("guessed level and continuation")
            << QStringList{"java.lang.RuntimeException: boom", "\tat net.minecraft.Foo"} << int(MessageLevel::StdErr)
            << QStringList{"9:java.lang.RuntimeException: boom", "9:\tat net.minecraft.Foo"};
        // One line makes two rows: the parser's complaint at level 9 and then the untouched input
        // at level 1, so no output is lost.
        QTest::newRow("rejected event shows the error and the raw line")
            << QStringList{R"(<log4j:Event logger=""><log4j:Message>x</log4j:Message></log4j:Event>)"} << out
            << QStringList{
                   "9:[Log4j Parse Error] Failed to parse log4j log event: log4j:Event Missing required "
                   "attribute: logger",
                   R"(1:<log4j:Event logger=""><log4j:Message>x</log4j:Message></log4j:Event>)"};
    }
    void logLinesAreCensoredAndLevelled()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, level);
        QFETCH(QStringList, stored);
        auto session = std::make_shared<AuthSession>();
        // The filter made from the session replaces this token wherever it stands in a line.
        session->access_token = "tok";
        m_launch->setCensorFilter(createCensorFilterFromSession(session));
        // The lines of one read reach the log's views as one change.
        QSignalSpy inserted(m_launch->getLogModel().get(), &QAbstractItemModel::rowsInserted);
        m_launch->onLogLines(lines, MessageLevel(MessageLevel::Enum(level)));
        QVERIFY(diskQueuesSettled());
        QCOMPARE(modelLines(*m_launch->getLogModel()), stored);
        // Holds for the rows that store two lines as well, also when both come from one rejected
        // event.
        QCOMPARE(inserted.count(), 1);
    }

    void burstIsParsedOffTheWindowInOrder_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("stored");
        QStringList plain;
        QStringList plainStored;
        for (int i = 0; i < 5000; ++i) {
            switch (i % 3) {
                case 0:
                    plain << QString("[12:00:00] [main/WARN]: line %1 tok").arg(i);
                    plainStored << QString("8:[12:00:00] [main/WARN]: line %1 <ACCESS TOKEN>").arg(i);
                    break;
                case 1:
                    plain << QString("java.lang.RuntimeException: boom %1").arg(i);
                    plainStored << QString("9:java.lang.RuntimeException: boom %1").arg(i);
                    break;
                default:
                    // A continuation takes the level of the line before, also from the read before.
                    plain << QString("\tat tok.Frame%1").arg(i);
                    plainStored << QString("9:\tat <ACCESS TOKEN>.Frame%1").arg(i);
            }
        }
        QTest::newRow("plain lines with guessed levels") << plain << plainStored;
        QStringList events;
        QStringList eventsStored;
        const qint64 start = QDateTime(QDate(2024, 5, 1), QTime(13, 0, 0)).toMSecsSinceEpoch();
        // Three lines each: most events are cut by the end of a read and finished by the next.
        for (int i = 0; i < 1667; ++i) {
            const qint64 time = start + i * 1000;
            const QString level = i % 2 ? "WARN" : "INFO";
            // The first read holds the events 0 to 232 whole, which is 699 lines, and the opening
            // tag of event 233. Its message and end come with the second read.
            events
                << QString(R"(<log4j:Event logger="a" timestamp="%1" level="%2" thread="main">)").arg(time).arg(level)
                << QString("<log4j:Message><![CDATA[event %1 tok]]></log4j:Message>").arg(i) << "</log4j:Event>";
            eventsStored << QString("%1:[%2] [main/%3] [a]: event %4 <ACCESS TOKEN>")
                                .arg(i % 2 ? 8 : 6)
                                .arg(QDateTime::fromMSecsSinceEpoch(time).toString("HH:mm:ss"), level)
                                .arg(i);
        }
        QTest::newRow("log4j events across reads") << events << eventsStored;
    }
    void burstIsParsedOffTheWindowInOrder()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, stored);
        m_launch->setCensorFilter({{"tok", "<ACCESS TOKEN>"}});
        const shared_qobject_ptr<LogModel> model = m_launch->getLogModel();
        // Above the 5000 rows of the larger case, so the log's own limit drops nothing.
        model->setMaxLines(10000);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        int reads = 0;
        // 5000 lines make eight reads, seven of 700 and one of 100. The event loop does not run in
        // between, so nothing the pool finishes can reach the model yet.
        for (qsizetype first = 0; first < lines.size(); first += 700, ++reads)
            m_launch->onLogLines(lines.mid(first, 700), MessageLevel::StdOut);
        // The window thread only appends what the pool parsed (the parse itself fails the test on it).
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(diskQueuesSettled());
        QCOMPARE(modelLines(*model), stored);
        // The first read alone, then the reads that came during its parse as one batch.
        QVERIFY(reads > 2);
        // The first insert holds what came from the first 700 lines, the second what came from the
        // seven reads that waited.
        QCOMPARE(inserted.count(), 2);
    }

    void floodWaitsAsOneBatchBehindTheParse_data()
    {
        // Read by read, cycled: o a line of standard output, e of standard error, l the launcher's own, x a log4j
        // event cut into one read per line.
        QTest::addColumn<QString>("pattern");
        // Every how many reads the window takes what the pool handed back; 0: never, the first parse's end waits.
        QTest::addColumn<int>("handBackEvery");
        // With 0 the event loop does not run during the flood, so the first parse cannot be handed
        // back and the other reads pile up behind it.
        QTest::newRow("first parse held, one stream") << "o" << 0;
        QTest::newRow("first parse held, streams mixed") << "ooeolx" << 0;
        // Every 40th read lets finished parses come back, so new ones start in the middle of the
        // flood and order must hold across them.
        QTest::newRow("parses ending during the flood") << "ooeolx" << 40;
    }
    void floodWaitsAsOneBatchBehindTheParse()
    {
        QFETCH(QString, pattern);
        QFETCH(int, handBackEvery);
        const shared_qobject_ptr<LogModel> model = m_launch->getLogModel();
        model->setMaxLines(20000);
        // Waits out earlier work, so the counter read next starts from rest and the difference at
        // the end belongs to this flood.
        QVERIFY(diskQueuesSettled());
        const quint64 askedBefore = SerialPoolQueue::changesAsked();
        const qint64 eventTime = QDateTime(QDate(2024, 5, 1), QTime(13, 5, 9)).toMSecsSinceEpoch();
        const QString eventClock = QDateTime::fromMSecsSinceEpoch(eventTime).toString("HH:mm:ss");
        QStringList stored;
        int reads = 0;
        int mostQueued = 0;
        // Feeds one line as one read, then takes the highest number of queued parses seen so far.
        // The sample comes before processEvents(), which could hide a peak by taking results back.
        const auto read = [&](const QString& line, MessageLevel level) {
            m_launch->onLogLine(line, level);
            ++reads;
            mostQueued = std::max(mostQueued, queuedParses());
            if (handBackEvery > 0 && reads % handBackEvery == 0)
                QCoreApplication::processEvents();
        };
        for (int i = 0; i < 3000; ++i) {
            switch (pattern.at(i % pattern.size()).unicode()) {
                case 'o':
                    read(QString("[12:00:00] [main/WARN]: out %1").arg(i), MessageLevel::StdOut);
                    stored << QString("8:[12:00:00] [main/WARN]: out %1").arg(i);
                    break;
                case 'e':
                    read(QString("[12:00:00] [main/ERROR]: err %1").arg(i), MessageLevel::StdErr);
                    stored << QString("9:[12:00:00] [main/ERROR]: err %1").arg(i);
                    break;
                case 'l':
                    read(QString("launcher %1").arg(i), MessageLevel::Launcher);
                    stored << QString("3:launcher %1").arg(i);
                    break;
                default:
                    // Three reads but one stored row. The next lines may come from the other
                    // stream or the launcher, and the event must still come out whole and in its
                    // place.
                    read(
                        QString(R"(<log4j:Event logger="a" timestamp="%1" level="INFO" thread="main">)").arg(eventTime),
                        MessageLevel::StdOut);
                    read(QString("<log4j:Message><![CDATA[event %1]]></log4j:Message>").arg(i), MessageLevel::StdOut);
                    read("</log4j:Event>", MessageLevel::StdOut);
                    stored << QString("6:[%1] [main/INFO] [a]: event %2").arg(eventClock).arg(i);
            }
        }
        QVERIFY(diskQueuesSettled());
        QCOMPARE(modelLines(*model), stored);
        // Two allows for one parse running and one waiting; more would mean that reads queue up
        // parses of their own.
        QVERIFY2(mostQueued <= 2, qPrintable(QString("%1 parses queued at once").arg(mostQueued)));
        // One run for the first read and one per hand-back at most, however many reads came.
        const quint64 runs = SerialPoolQueue::changesAsked() - askedBefore;
        // For "ooeolx" the 3000 turns make 4000 reads, as each of the 500 events takes three. A
        // hand-back every 40 reads gives 100, so at most 102 runs are allowed; without hand-backs
        // the limit is 2.
        const int handBacks = handBackEvery > 0 ? reads / handBackEvery : 0;
        QVERIFY2(runs <= quint64(handBacks + 2), qPrintable(QString("%1 runs for %2 reads").arg(runs).arg(reads)));
    }

    void gameLinesAreNotParsedOnceTheLogStopped_data()
    {
        QTest::addColumn<bool>("shownBeforeTheFlood");
        // The overflow is already known when the flood begins, so its lines can be dropped on
        // arrival.
        QTest::newRow("log stopped before the reads") << true;
        // The flood arrives while the parse that will overflow the log is still out, so its lines
        // wait first and must be dropped when that parse comes back.
        QTest::newRow("log stopped by the parse the reads wait behind") << false;
    }
    void gameLinesAreNotParsedOnceTheLogStopped()
    {
        QFETCH(bool, shownBeforeTheFlood);
        const shared_qobject_ptr<LogModel> model = m_launch->getLogModel();
        model->setMaxLines(3);
        model->setStopOnOverflow(true);
        QVERIFY(diskQueuesSettled());
        const quint64 askedBefore = SerialPoolQueue::changesAsked();
        // Four lines for a log of three: this one read is enough to stop it.
        m_launch->onLogLines({"a", "b", "c", "d"}, MessageLevel::StdOut);
        if (shownBeforeTheFlood) {
            QVERIFY(diskQueuesSettled());
            QVERIFY(model->isOverFlow());
        }
        for (int i = 0; i < 200; ++i)
            m_launch->onLogLine(QString("flood %1").arg(i), i % 2 ? MessageLevel::StdErr : MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        // The single run is the one for the first four lines; the 200 reads of the flood must not
        // cost another, on either stream.
        QCOMPARE(SerialPoolQueue::changesAsked() - askedBefore, quint64(1));
        const QStringList shown = modelLines(*model);
        // The notice takes the third place, so "c" is gone as well as "d".
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.mid(0, 2), QStringList({"0:a", "0:b"}));
        QVERIFY(shown.last().startsWith("10:Stopped watching the game log"));
    }

    void floodPastTheLogWaitsBoundedWithANote_data()
    {
        // Read by read, cycled: o a line of standard output, x a log4j event cut into one read per line.
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain lines") << "o";
        QTest::newRow("log4j events") << "x";
        QTest::newRow("lines and events") << "oxo";
    }
    void floodPastTheLogWaitsBoundedWithANote()
    {
        QFETCH(QString, pattern);
        const shared_qobject_ptr<LogModel> model = m_launch->getLogModel();
        // A small log that keeps rolling: old rows may go, so of lines that would be pushed out
        // again anyway some can be dropped before they are parsed.
        model->setMaxLines(100);
        model->setStopOnOverflow(false);
        QVERIFY(diskQueuesSettled());
        // The expected texts, one for each stored row, without the level and, for events, without
        // the clock.
        QStringList sent;
        // The window takes nothing back meanwhile: everything after the first read waits behind its parse.
        for (int i = 0; i < 3000; ++i) {
            if (pattern.at(i % pattern.size()) == 'o') {
                m_launch->onLogLine(QString("out %1").arg(i), MessageLevel::StdOut);
                sent << QString("out %1").arg(i);
                continue;
            }
            m_launch->onLogLine(R"(<log4j:Event logger="a" timestamp="1" level="INFO" thread="main">)",
                                MessageLevel::StdOut);
            m_launch->onLogLine(QString("<log4j:Message><![CDATA[event %1]]></log4j:Message>").arg(i),
                                MessageLevel::StdOut);
            m_launch->onLogLine("</log4j:Event>", MessageLevel::StdOut);
            // The clock in front is left out, as timestamp 1 shows a different hour in each time
            // zone; the comparison below looks at the end of the row for that reason.
            sent << QString("[main/INFO] [a]: event %1").arg(i);
        }
        QVERIFY(diskQueuesSettled());
        const QStringList shown = modelLines(*model);
        // The note is a warning row, level 8, and stands where lines are missing. How many were
        // dropped is left open, as the test does not fix the number.
        const qsizetype note = shown.indexOf(QRegularExpression("8:Dropped \\d+ line.*"));
        QVERIFY2(note >= 0, qPrintable(shown.join('\n')));
        // After the note the newest lines follow whole and in order, up to the last one sent.
        const QStringList after = shown.mid(note + 1);
        // Without this the loop below would pass on an empty list.
        QVERIFY(!after.isEmpty());
        // Both lists are lined up at their ends. If 99 rows follow the note, the first is compared
        // with sent.at(2901) and the last with sent.at(2999), so a gap or a half event among them
        // fails.
        for (qsizetype i = 0; i < after.size(); ++i)
            QVERIFY2(after.at(i).endsWith(sent.at(sent.size() - after.size() + i)), qPrintable(after.at(i)));
    }

    void exitLineComesAfterTheLastBurst()
    {
        m_launch->appendStep(makeShared<ShellStep>(m_launch.get(), "seq 1 5000; exit 2"));
        QStringList atEnd;
        // Takes a copy at the moment the launch reports its end. Lines that came later would be
        // missing from it, which a look after the wait could not tell.
        connect(m_launch.get(), &Task::finished, this, [&] { atEnd = modelLines(*m_launch->getLogModel()); });
        m_launch->getLogModel()->setMaxLines(10000);
        m_launch->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_launch->isFinished(), waitMs);
        // The 5000 numbers and the exit line. The exit line must come last although it needs no
        // parse and the numbers before it do.
        QCOMPARE(atEnd.size(), 5001);
        QCOMPARE(atEnd.first(), "0:1");
        QCOMPARE(atEnd.at(4999), "0:5000");
        QCOMPARE(atEnd.last(), "3:Process exited with code 2.");
    }

    void abortDropsTheOutputStillParsed()
    {
        auto step = makeShared<ScriptedStep>(m_launch.get(), "1", ScriptedStep::Hang, &m_journal);
        step->setAbortable(true);
        m_launch->appendStep(step);
        m_launch->start();
        QStringList burst;
        for (int i = 0; i < 5000; ++i)
            burst << QString("line %1").arg(i);
        for (qsizetype first = 0; first < 2100; first += 700)
            m_launch->onLogLines(burst.mid(first, 700), MessageLevel::StdOut);
        QVERIFY(m_launch->abort());
        // The remaining 2900 lines come after the abort and on the other stream, so the drop must
        // cover late output and both streams.
        for (qsizetype first = 2100; first < burst.size(); first += 700)
            m_launch->onLogLines(burst.mid(first, 700), MessageLevel::StdErr);
        // A line at the error level is the launcher's word to the player and must survive the
        // abort that drops the game's output.
        m_launch->onLogLines({"Process was killed by user."}, MessageLevel::Error);
        QVERIFY(diskQueuesSettled());
        // The launch need not be over when abort() returns, so its end is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(m_launch->isFinished(), waitMs);
        QVERIFY(m_launch->wasAborted());
        QCOMPARE(modelLines(*m_launch->getLogModel()), QStringList{"9:Process was killed by user."});
    }

    void streamsAreParsedApart()
    {
        // Opens an event on standard output and leaves it unfinished while the other stream
        // writes. With one parser for both, the exception line would land inside the event.
        m_launch->onLogLine(R"(<log4j:Event logger="a" thread="main">)", MessageLevel::StdOut);
        m_launch->onLogLine("Exception in thread \"x\"", MessageLevel::StdErr);
        m_launch->onLogLine("<log4j:Message>m</log4j:Message></log4j:Event>", MessageLevel::StdOut);
        QVERIFY(diskQueuesSettled());
        // The exception stands first because it was complete first. The event names no time and no
        // level, so those fields stay empty and the row gets level 6.
        QCOMPARE(modelLines(*m_launch->getLogModel()),
                 QStringList({"9:Exception in thread \"x\"", "6:[] [main/] [a]: m"}));
    }

    void logModelTakesTheInstanceLimits()
    {
        // Set after the launch was created but before the first getLogModel(), so the model has to
        // read the limits when it is first asked for.
        m_instance->settings()->set("ConsoleMaxLines", 3);
        m_instance->settings()->set("ConsoleOverflowStop", true);
        const shared_qobject_ptr<LogModel> model = m_launch->getLogModel();
        // A second call must return the same model, or views and the launch would hold different
        // logs.
        QCOMPARE(m_launch->getLogModel(), model);
        m_launch->onLogLines({"a", "b", "c", "d"});
        // Read without settling the queues: lines sent without a level must be in the model when
        // onLogLines returns. The rows are "a", "b" and the notice.
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(model->data(model->index(2))
                    .toString()
                    .startsWith("Stopped watching the game log because the log length surpassed 3 lines.\n"));
    }

    void childOutputReachesTheLog()
    {
        // The sleep splits the line "abc" over two reads, which must be joined again. The carriage
        // return is cut off, and the last text has no line end, so the child's end must push it
        // out. In the raw strings printf itself reads the \r and \n.
        auto step = makeShared<ShellStep>(m_launch.get(), R"(printf ab; sleep 0.1; printf 'c\r\nd\n'; )"
                                                          R"(printf 'tok crashed'; exit 3)");
        m_launch->setCensorFilter({{"tok", "<ACCESS TOKEN>"}});
        m_launch->appendStep(step);
        m_launch->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_launch->isFinished(), waitMs);
        QCOMPARE(modelLines(*m_launch->getLogModel()),
                 QStringList({"0:abc", "0:d", "0:<ACCESS TOKEN> crashed", "3:Process exited with code 3."}));
    }

    void cutOffOutputIsWrittenBeforeTheEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("stored");
        // The event can no longer be finished, so its raw text becomes a single row with the line
        // feed inside it, censored like any other.
        QTest::newRow("event cut off by a crash")
            << R"(printf '<log4j:Event logger="a" timestamp="1">\n<log4j:Message>tok'; exit 3)"
            << QStringList{"0:<log4j:Event logger=\"a\" timestamp=\"1\">\n<log4j:Message><ACCESS TOKEN>",
                           "3:Process exited with code 3."};
        // A final less-than could be the beginning of an event, so it is held back from "done "
        // and written as a row of its own when the output ends.
        QTest::newRow("last line ends in a less-than")
            << R"(printf 'done <\n')" << QStringList{"0:done ", "0:<", "3:Process exited with code 0."};
        // Each stream holds back its own rest. At the end that of standard output comes first at
        // level 0, then that of standard error at its level 2, and both stand before the exit
        // line.
        QTest::newRow("both streams hold text")
            << R"(printf 'x\n<log4j:Ev'; printf 'Exception: <' >&2)"
            << QStringList{"0:x", "9:Exception: ", "0:<log4j:Ev", "2:<", "3:Process exited with code 0."};
    }
    void cutOffOutputIsWrittenBeforeTheEnd()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, stored);
        m_launch->setCensorFilter({{"tok", "<ACCESS TOKEN>"}});
        m_launch->appendStep(makeShared<ShellStep>(m_launch.get(), script));
        m_launch->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_launch->isFinished(), waitMs);
        // The exit line as the last row shows that the held text was written before the launch's
        // end and not after it.
        QCOMPARE(modelLines(*m_launch->getLogModel()), stored);
    }

    void killedChildIsReportedByUser()
    {
        auto step = makeShared<ShellStep>(m_launch.get(), "sleep 30");
        m_launch->appendStep(step);
        m_launch->start();
        // Waits until the child really runs, so the kill meets a live process and not one still
        // being started.
        QTRY_COMPARE_WITH_TIMEOUT(step->process().state(), LoggedProcess::Running, waitMs);
        step->process().kill();
        QTRY_VERIFY_WITH_TIMEOUT(m_launch->isFinished(), waitMs);
        // This line stands in place of the one with the exit code, and its level is 9 and not the
        // launcher's 3.
        QCOMPARE(modelLines(*m_launch->getLogModel()), QStringList{"9:Process was killed by user."});
    }

    void commandsExpandTheInstanceVariables()
    {
        m_fixture->globalSettings()->set("Env", R"({"EXTRA": "v"})");
        // Both values of the flag must give the same result: the instance's name comes from the
        // fixture, EXTRA from the global settings, and the unknown name stays as written.
        for (const bool isLaunch : {true, false}) {
            const QString command = "run $INST_NAME ${EXTRA}x $NOPE";
            QCOMPARE(m_launch->substituteVariables(command, isLaunch), QString("run Game vx $NOPE"));
        }
    }

    void expandVariables_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expanded");
        // A slash cannot be part of a name, so HOME is looked up and the slash is kept.
        QTest::newRow("name ends at a slash") << "$HOME/x"
                                              << "/h/x";
        QTest::newRow("braces") << "${HOME}x"
                                << "/hx";
        // The longest name counts: HOME_X is looked up, is not set and stays. The result is not
        // "/h_X".
        QTest::newRow("underscore belongs to the name") << "$HOME_X"
                                                        << "$HOME_X";
        QTest::newRow("unknown braced") << "${NOPE}"
                                        << "${NOPE}";
        QTest::newRow("unknown") << "a $NOPE b"
                                 << "a $NOPE b";
        // A variable set to nothing is treated like an unknown one and is not replaced by an empty
        // text.
        QTest::newRow("empty value stays") << "$EMPTY"
                                           << "$EMPTY";
        QTest::newRow("lone dollar at the end") << "cost $"
                                                << "cost $";
        QTest::newRow("unclosed brace") << "${HOME"
                                        << "${HOME";
        QTest::newRow("adjacent variables") << "$A$B"
                                            << "ab";
        // B is set, but right behind an unknown name it is left as written too; the row with
        // "$A$B" shows it replaced behind a known one.
        QTest::newRow("unknown before a known one") << "$NOPE$B"
                                                    << "$NOPE$B";
        // The second dollar does not begin a variable either, so the text stays whole and does not
        // become "$/h".
        QTest::newRow("doubled dollar") << "$$HOME"
                                        << "$$HOME";
        // The value of LOOP is itself "$HOME" and goes in as plain text. With a single pass,
        // variables that name each other cannot run in circles.
        QTest::newRow("values are not scanned again") << "$LOOP"
                                                      << "$HOME";
        // Names may hold letters outside ASCII; the full stop ends this one and is kept behind the
        // value.
        QTest::newRow("letters beyond ASCII") << "$\u00c9T\u00c9."
                                              << "summer.";
        QTest::newRow("empty braces") << "${}"
                                      << "${}";
    }
    void expandVariables()
    {
        QFETCH(QString, input);
        QFETCH(QString, expanded);
        // Built from nothing and not from the system's environment, so HOME is "/h" on every
        // machine.
        QProcessEnvironment environment;
        environment.insert("HOME", "/h");
        environment.insert("A", "a");
        environment.insert("B", "b");
        environment.insert("EMPTY", "");
        environment.insert("LOOP", "$HOME");
        environment.insert("\u00c9T\u00c9", "summer");
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the free function under test.
        QCOMPARE(::expandVariables(input, environment), expanded);
    }
};

// The class has its Q_OBJECT in a .cpp file, so the generated moc code is included below it, where
// the class is already defined.
QUILL_TEST(LaunchTaskTest)
#include "LaunchTaskTest.moc"
