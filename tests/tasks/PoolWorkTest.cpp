#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ControlledTask.h"
#include "TaskThreadProbe.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/Exception.h"

namespace {
constexpr int kWaitMs = 10000;

// Runs one function on the pool; an empty answer succeeds, any other text fails the task with it.
class PoolProbeTask : public Task
{
    Q_OBJECT
public:
    using Work = std::function<QString(std::stop_token, PoolReporter&)>;
    explicit PoolProbeTask(Work work) : m_function(std::move(work)), m_work(this) {}

    bool abort() override { return m_work.requestStop(); }

protected:
    void executeTask() override
    {
        m_work.start(m_function, [this](const PoolOutcome<QString>& outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            if (outcome.value.isEmpty())
                emitSucceeded();
            else
                emitFailed(outcome.value);
        });
    }

private:
    Work m_function;
    PoolWork m_work;
};

// A task whose pool run its owner can drop while the task stays, as a queue inside a task does.
class DroppableRunTask : public Task
{
    Q_OBJECT
public:
    using Work = std::function<QString(std::stop_token, PoolReporter&)>;
    explicit DroppableRunTask(Work work) : m_function(std::move(work)) {}

    void dropRun() { m_work.reset(); }
    bool concluded() const { return m_concluded; }

protected:
    void executeTask() override
    {
        m_work->start(m_function, [this](const PoolOutcome<QString>&) {
            m_concluded = true;
            emitSucceeded();
        });
    }

private:
    Work m_function;
    bool m_concluded = false;
    std::unique_ptr<PoolWork> m_work = std::make_unique<PoolWork>(this);
};

// The end signals of a task, and whether each came on the task's thread.
struct EndRecord
{
    QStringList seen;
    int foreign = 0;
    explicit EndRecord(Task* task)
    {
        QThread* owner = task->thread();
        const auto note = [this, owner](const QString& what) {
            seen.append(what);
            if (QThread::currentThread() != owner)
                ++foreign;
        };
        QObject::connect(task, &Task::succeeded, [note] { note("succeeded"); });
        QObject::connect(task, &Task::failed, [note](const QString& reason) { note("failed:" + reason); });
        QObject::connect(task, &Task::aborted, [note] { note("aborted"); });
        QObject::connect(task, &Task::finished, [note] { note("finished"); });
    }
};

// Waits, bounded, until the work is asked to stop.
void waitForStop(const std::stop_token& stop)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!stop.stop_requested() && !deadline.hasExpired())
        QThread::msleep(1);
}
}  // namespace

class PoolWorkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endsOnceOnTheTaskThread_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("returns") << "ok" << QStringList{"succeeded", "finished"};
        QTest::newRow("returns a failure") << "fail" << QStringList{"failed:broken", "finished"};
        QTest::newRow("throws the launcher's exception") << "exception" << QStringList{"failed:bad file", "finished"};
        QTest::newRow("throws a standard exception") << "std" << QStringList{"failed:oops", "finished"};
        QTest::newRow("throws anything else") << "other" << QStringList{"failed:An unknown error occurred", "finished"};
    }
    void endsOnceOnTheTaskThread()
    {
        QFETCH(QString, outcome);
        QFETCH(QStringList, expected);
        auto task = makeShared<PoolProbeTask>([outcome](std::stop_token, PoolReporter&) -> QString {
            if (outcome == "fail")
                return "broken";
            if (outcome == "exception")
                throw Exception("bad file");
            if (outcome == "std")
                throw std::runtime_error("oops");
            if (outcome == "other")
                throw 42;
            return {};
        });
        EndRecord ends(task.get());
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QVERIFY(finished.wait(kWaitMs));
        settleQueuedCalls();
        QCOMPARE(ends.seen, expected);
        QCOMPARE(ends.foreign, 0);
        QVERIFY(!task->isRunning());
    }

    void abortWhileRunningStopsTheWork()
    {
        QSemaphore entered;
        std::atomic_bool sawStop = false;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token stop, PoolReporter&) {
            entered.release();
            waitForStop(stop);
            sawStop = stop.stop_requested();
            return QString();
        });
        QVERIFY(!task->abort());
        EndRecord ends(task.get());
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QVERIFY(entered.tryAcquire(1, kWaitMs));
        QVERIFY(task->abort());
        QVERIFY(!task->abort());
        QVERIFY(finished.wait(kWaitMs));
        settleQueuedCalls();
        QVERIFY(sawStop);
        QCOMPARE(ends.seen, (QStringList{"aborted", "finished"}));
        QCOMPARE(task->failReason(), QString("Aborted"));
        QVERIFY(!task->abort());
    }

    // When the application is about to quit, every run going and every stoppable job is asked to stop, so the
    // end's bounded wait is not spent on them; work started afterwards runs as usual.
    void stopAllStopsTheRunsGoingAndNothingAfter()
    {
        QSemaphore entered;
        std::atomic_bool runSawStop = false;
        std::atomic_bool jobSawStop = false;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token stop, PoolReporter&) {
            entered.release();
            waitForStop(stop);
            runSawStop = stop.stop_requested();
            return QString();
        });
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QThreadPool jobs;
        PoolHandOff::startStoppable(&jobs, "held", [&](const std::stop_token& stop) {
            entered.release();
            waitForStop(stop);
            jobSawStop = stop.stop_requested();
        });
        QVERIFY(entered.tryAcquire(2, kWaitMs));
        // Both are named while they run, for the end to say what it did not wait for.
        const QStringList running = PoolHandOff::stoppableRunning();
        QVERIFY2(running.contains("held") && running.contains(task->describe()), qPrintable(running.join(", ")));

        PoolHandOff::stopAll();
        QVERIFY(jobs.waitForDone(kWaitMs));
        QVERIFY(jobSawStop);
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(runSawStop);
        QCOMPARE(task->failReason(), QString("Aborted"));

        std::atomic_bool laterSawStop = true;
        PoolHandOff::startStoppable(&jobs, "later",
                                    [&](const std::stop_token& stop) { laterSawStop = stop.stop_requested(); });
        QVERIFY(jobs.waitForDone(kWaitMs));
        QVERIFY(!laterSawStop);
        auto later = makeShared<PoolProbeTask>(
            [](std::stop_token stop, PoolReporter&) { return stop.stop_requested() ? QString("stopped") : QString(); });
        QSignalSpy laterFinished(later.get(), &Task::finished);
        later->start();
        QVERIFY(laterFinished.wait(kWaitMs));
        QVERIFY(later->wasSuccessful());
        QCOMPARE(PoolHandOff::stoppableRunning(), QStringList());
    }

    void abortBeforeTheWorkStartsSkipsIt()
    {
        std::atomic_int calls = 0;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token, PoolReporter&) {
            ++calls;
            return QString();
        });
        EndRecord ends(task.get());
        QSignalSpy finished(task.get(), &Task::finished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            task->start();
            QVERIFY(task->abort());
        }
        QVERIFY(finished.wait(kWaitMs));
        settleQueuedCalls();
        QCOMPARE(calls.load(), 0);
        QCOMPARE(ends.seen, (QStringList{"aborted", "finished"}));
    }

    void reportsArriveOnTheTaskThreadBeforeTheEnd()
    {
        auto task = makeShared<PoolProbeTask>([](std::stop_token, PoolReporter& report) {
            report.setStatus("working");
            report.setDetails("file a");
            report.advanceProgress();
            report.advanceProgress(2);
            report.logWarning("odd entry");
            return QString();
        });
        // Advancing continues from what the task showed when the work started.
        task->setProgress(5, 10);
        TaskThreadProbe probe(task.get());
        QSignalSpy warnings(task.get(), &Task::warningLogged);
        QString statusAtEnd;
        qint64 progressAtEnd = 0;
        connect(task.get(), &Task::succeeded, this, [&] {
            statusAtEnd = task->getStatusText();
            progressAtEnd = task->getProgressValue();
        });
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(statusAtEnd, QString("working"));
        QCOMPARE(progressAtEnd, qint64(8));
        QCOMPARE(task->getProgressTotal(), qint64(10));
        QCOMPARE(task->getDetailsText(), QString("file a"));
        QCOMPARE(task->warnings(), QStringList{"odd entry"});
        QCOMPARE(warnings.size(), 1);
        QVERIFY(probe.changes() > 0);
        QCOMPARE(probe.foreignChanges(), 0);
    }

    void manyReportsCoalesce()
    {
        constexpr int kReports = 10000;
        QSemaphore reported;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token, PoolReporter& report) {
            for (int i = 1; i <= kReports; ++i) {
                report.setProgress(i, kReports);
                report.setStatus(QString::number(i));
            }
            reported.release();
            return QString();
        });
        QSignalSpy progress(task.get(), &Task::progress);
        QSignalSpy status(task.get(), &Task::status);
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // The task's thread takes nothing while the work reports: everything must merge into one delivery.
        QVERIFY(reported.tryAcquire(1, kWaitMs));
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(kReports));
        QCOMPARE(progress.first().at(1).toLongLong(), qint64(kReports));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString::number(kReports));
    }

    // An idle task thread would wake for every report; it takes them about once a frame instead, the last one
    // included.
    void steadyReportsReachTheTaskAboutOnceAFrame()
    {
        constexpr int kReports = 400;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token, PoolReporter& report) {
            for (int i = 1; i <= kReports; ++i) {
                report.setStatus(QString::number(i));
                QThread::usleep(500);
            }
            return QString();
        });
        QSignalSpy status(task.get(), &Task::status);
        QSignalSpy finished(task.get(), &Task::finished);
        QElapsedTimer clock;
        clock.start();
        task->start();
        QVERIFY(finished.wait(kWaitMs));
        const qint64 frames = clock.elapsed() / 16;
        QVERIFY2(status.size() <= frames + 2,
                 qPrintable(QString("%1 deliveries in %2 frames").arg(status.size()).arg(frames)));
        QVERIFY(status.size() >= 2);
        QCOMPARE(status.last().first().toString(), QString::number(kReports));
    }

    // Whoever drops a running run returns at once, the work still running; the run is asked to stop, and its
    // reports and its end reach nobody, whether the task went with it or stayed.
    void droppingARunningRunNeverWaitsForIt_data()
    {
        QTest::addColumn<bool>("taskGoesToo");
        QTest::newRow("the task goes") << true;
        QTest::newRow("the owner goes, the task stays") << false;
    }
    void droppingARunningRunNeverWaitsForIt()
    {
        QFETCH(bool, taskGoesToo);
        struct Shared
        {
            QSemaphore entered;
            QSemaphore gate;
            std::atomic_bool sawStop = false;
            std::atomic_bool left = false;
        };
        auto shared = std::make_shared<Shared>();
        auto task = std::make_unique<DroppableRunTask>([shared](std::stop_token stop, PoolReporter& reporter) {
            shared->entered.release();
            // Blind to its token until let go, as a long read is.
            shared->gate.tryAcquire(1, kWaitMs);
            shared->sawStop = stop.stop_requested();
            reporter.setStatus("late");
            shared->left = true;
            return QString();
        });
        EndRecord ends(task.get());
        task->start();
        QVERIFY(shared->entered.tryAcquire(1, kWaitMs));

        QElapsedTimer dropping;
        dropping.start();
        if (taskGoesToo)
            task.reset();
        else
            task->dropRun();
        QVERIFY2(dropping.elapsed() < 1000, qPrintable(QString::number(dropping.elapsed())));
        QVERIFY(!shared->left);

        shared->gate.release();
        QDeadlineTimer deadline(kWaitMs);
        while (!shared->left && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(shared->left);
        QVERIFY(shared->sawStop);
        settleQueuedCalls();
        if (task) {
            QVERIFY(!task->concluded());
            QCOMPARE(task->getStatusText(), QString());
            QVERIFY(ends.seen.isEmpty());
        }
    }

    // A run no pool thread has begun is not waited for behind the pool's queue, and it never begins.
    void droppingARunNotBegunSkipsIt()
    {
        auto calls = std::make_shared<std::atomic_int>(0);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            auto task = std::make_unique<PoolProbeTask>([calls](std::stop_token, PoolReporter&) {
                ++*calls;
                return QString();
            });
            task->start();
            QVERIFY(blocker.endsWithoutThePool([&task] { task.reset(); }, 1000));
        }
        Platform::workPool()->waitForDone(kWaitMs);
        QCOMPARE(calls->load(), 0);
        // Nor is it listed as running at the end.
        QCOMPARE(PoolHandOff::stoppableRunning(), QStringList());
    }

    void runOnPoolHandsTheResultToTheReceiversThread()
    {
        QObject receiver;
        QThread* workThread = nullptr;
        QThread* doneThread = nullptr;
        QString got;
        const QString input = "shot";
        QFuture<void> run = runOnPool(
            Platform::workPool(), &receiver,
            [input, &workThread] {
                workThread = QThread::currentThread();
                return input + ".png";
            },
            [&](const QString& result) {
                doneThread = QThread::currentThread();
                got = result;
            });
        QTRY_COMPARE_WITH_TIMEOUT(got, QString("shot.png"), kWaitMs);
        run.waitForFinished();
        QVERIFY(workThread && workThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
    }

    void runOnPoolDropsTheResultOfAReceiverThatWent()
    {
        auto receiver = std::make_unique<QObject>();
        bool done = false;
        QFuture<void> run = runOnPool(
            Platform::workPool(), receiver.get(), [] { return 1; }, [&done](int) { done = true; });
        // The result is queued to the receiver by now, which goes before the queue is served.
        run.waitForFinished();
        receiver.reset();
        settleQueuedCalls();
        QVERIFY(!done);
    }

    void runInPartsRunsEveryPartOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("fewer than the pool's threads") << 3;
        QTest::newRow("many more than the pool's threads") << 500;
    }

    void runInPartsRunsEveryPartOnce()
    {
        QFETCH(int, count);
        std::vector<std::atomic_int> runs(static_cast<size_t>(count));
        runInParts(Platform::workPool(), count, [&runs](qsizetype i) { ++runs[size_t(i)]; });
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[size_t(i)].load(), 1);
    }

    // Callers with little work ask for one part instead of running it themselves: it costs no hand-off.
    void runInPartsRunsASinglePartOnTheCaller()
    {
        QThread* ranOn = nullptr;
        runInParts(Platform::workPool(), 1, [&ranOn](qsizetype) { ranOn = QThread::currentThread(); });
        QCOMPARE(ranOn, QThread::currentThread());
    }

    // Every pool thread is taken and stays so: the caller does all the parts itself instead of waiting for
    // threads that never come.
    void runInPartsDoesNotWaitForAFullPool()
    {
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        QThread* const caller = QThread::currentThread();
        std::atomic_int onCaller = 0;
        runInParts(Platform::workPool(), 40, [&](qsizetype) {
            if (QThread::currentThread() == caller)
                ++onCaller;
        });
        QCOMPARE(onCaller.load(), 40);
    }

    // A pool of one thread that runs parts from inside its own work: the parts queued behind that work are
    // done by it, so it ends.
    void runInPartsFromInsidePoolWorkEnds()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        auto done = std::make_shared<QSemaphore>();
        auto sum = std::make_shared<std::atomic_int>(0);
        PoolHandOff::startDetached(&pool, [&pool, done, sum] {
            runInParts(&pool, 10, [sum](qsizetype i) { *sum += int(i); });
            done->release();
        });
        QVERIFY(done->tryAcquire(1, kWaitMs));
        QCOMPARE(sum->load(), 45);
        QVERIFY(pool.waitForDone(kWaitMs));
    }

    // No part is still running when the error comes back, and none begins afterwards.
    void runInPartsThrowsAfterTheRunningPartsEnd()
    {
        std::atomic_int running = 0;
        std::atomic_int begun = 0;
        bool threw = false;
        try {
            runInParts(Platform::workPool(), 200, [&](qsizetype i) {
                ++running;
                ++begun;
                QThread::usleep(200);
                --running;
                if (i == 5)
                    throw std::runtime_error("part failed");
            });
        } catch (const std::runtime_error& e) {
            threw = QByteArray(e.what()) == "part failed";
            QCOMPARE(running.load(), 0);
        }
        QVERIFY(threw);
        const int begunAtThrow = begun.load();
        QVERIFY(begunAtThrow < 200);
        QVERIFY(Platform::workPool()->waitForDone(kWaitMs));
        QCOMPARE(begun.load(), begunAtThrow);
    }

    void awaitedWorkRunsOnThePool()
    {
        std::atomic<QThread*> ranOn = nullptr;
        AwaitedPoolResult<QString> answer(Platform::workPool(), [&ranOn] {
            ranOn = QThread::currentThread();
            return QString("answer");
        });
        // Idle, the pool takes it up before the wait.
        QTRY_VERIFY_WITH_TIMEOUT(ranOn.load() != nullptr, kWaitMs);
        QCOMPARE(answer.get(), QString("answer"));
        QVERIFY(ranOn.load() != QThread::currentThread());
        QCOMPARE(AwaitedPoolResult<QString>().get(), QString());
    }

    // The pool is full of other work: the waiter takes the work back and runs it once, itself.
    void awaitedWorkIsTakenBackFromAFullPool()
    {
        auto calls = std::make_shared<std::atomic_int>(0);
        std::atomic<QThread*> ranOn = nullptr;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            AwaitedPoolResult<int> answer(Platform::workPool(), [calls, &ranOn] {
                ranOn = QThread::currentThread();
                return ++*calls;
            });
            QCOMPARE(answer.get(), 1);
            QCOMPARE(ranOn.load(), QThread::currentThread());
        }
        QVERIFY(Platform::workPool()->waitForDone(kWaitMs));
        QCOMPARE(calls->load(), 1);
    }

    // Every item runs once; a run shorter than one part's least stays on the calling thread.
    void forEachInPartsRunsEveryItemOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("leastPerPart");
        QTest::addColumn<bool>("onlyHere");
        QTest::newRow("none") << 0 << 16 << true;
        QTest::newRow("fewer than a part") << 15 << 16 << true;
        QTest::newRow("many parts") << 1000 << 16 << false;
    }
    void forEachInPartsRunsEveryItemOnce()
    {
        QFETCH(int, count);
        QFETCH(int, leastPerPart);
        QFETCH(bool, onlyHere);
        std::vector<std::atomic_int> runs(static_cast<std::size_t>(count));
        std::atomic_bool elsewhere = false;
        QThread* const here = QThread::currentThread();
        forEachInPartsOnWorkPool(count, 4, leastPerPart, [&](qsizetype i) {
            ++runs[std::size_t(i)];
            if (QThread::currentThread() != here)
                elsewhere = true;
            // Long enough for the pool's threads to take parts of a long run.
            QThread::usleep(50);
        });
        for (const std::atomic_int& run : runs)
            QCOMPARE(run.load(), 1);
        if (onlyHere)
            QVERIFY(!elsewhere.load());
    }

    // Work somebody will wait for goes before the work queued ahead of it that nobody waits for.
    void awaitedWorkGoesBeforeQueuedBackgroundWork()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        auto gate = std::make_shared<QSemaphore>();
        PoolHandOff::startDetached(&pool, [gate] { gate->tryAcquire(1, kWaitMs); });
        auto started = std::make_shared<std::atomic_int>(0);
        constexpr int queued = 8;
        for (int i = 0; i < queued; ++i)
            PoolHandOff::startDetached(&pool, [started] { ++*started; });
        AwaitedPoolResult<int> answer(&pool, [started] { return (*started)++; });
        gate->release();
        // Waited for only once all ran, so the pool ran it, in its order.
        QVERIFY(pool.waitForDone(kWaitMs));
        QCOMPARE(started->load(), queued + 1);
        QCOMPARE(answer.get(), 0);
    }

    void runsAgainAfterEnding()
    {
        std::atomic_int calls = 0;
        auto task = makeShared<PoolProbeTask>([&](std::stop_token, PoolReporter&) {
            ++calls;
            return QString();
        });
        QSignalSpy succeeded(task.get(), &Task::succeeded);
        for (int run = 1; run <= 2; ++run) {
            task->start();
            QVERIFY(succeeded.size() == run || succeeded.wait(kWaitMs));
        }
        QCOMPARE(calls.load(), 2);
        QCOMPARE(succeeded.size(), 2);
    }
};

QUILL_TEST(PoolWorkTest)
#include "PoolWorkTest.moc"
