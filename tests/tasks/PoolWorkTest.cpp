#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "ControlledTask.h"
#include "TaskThreadProbe.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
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
    explicit PoolProbeTask(Work work) : m_function(std::move(work)) {}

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
    PoolWork m_work{this};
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

    void destroyingARunningTaskStopsAndWaitsForTheWork()
    {
        QSemaphore entered;
        auto left = std::make_shared<std::atomic_bool>(false);
        auto sawStop = std::make_shared<std::atomic_bool>(false);
        auto task = std::make_unique<PoolProbeTask>([&entered, left, sawStop](std::stop_token stop, PoolReporter&) {
            entered.release();
            waitForStop(stop);
            *sawStop = stop.stop_requested();
            *left = true;
            return QString();
        });
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        QVERIFY(entered.tryAcquire(1, kWaitMs));
        task.reset();
        QVERIFY(*left);
        QVERIFY(*sawStop);
        // The end the work handed over went with the task.
        settleQueuedCalls();
        QCOMPARE(finished.size(), 0);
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
