#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "TestRegistry.h"
#include "tasks/PoolLane.h"

namespace {
constexpr int kWaitMs = 10000;
// Long enough for a woken pool thread to have begun a job, had one been woken.
constexpr int kNoWakeMs = 150;

// Jobs that tell when they begin and wait for a gate, so a test knows which threads are held.
struct Gates
{
    QSemaphore begun;
    QSemaphore open;
    std::atomic<int> ran = 0;

    PoolHandOff::Job held()
    {
        return [this]() -> std::function<void()> {
            begun.release();
            open.acquire();
            ++ran;
            return [] {};
        };
    }
    PoolHandOff::Job quick()
    {
        return [this]() -> std::function<void()> {
            begun.release();
            ++ran;
            return [] {};
        };
    }
};
}  // namespace

class PoolLaneTest : public QObject
{
    Q_OBJECT

private slots:
    void everyJobRunsOnceAndAnswersOnItsReceiversThread()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QObject receiver;
        constexpr int jobs = 300;
        std::vector<std::atomic<int>> runs(jobs);
        int answered = 0;
        bool answeredElsewhere = false;
        {
            PoolLane lane(&pool, 3);
            for (int i = 0; i < jobs; ++i)
                lane.start(&receiver, [&runs, &answered, &answeredElsewhere, i]() -> std::function<void()> {
                    ++runs[std::size_t(i)];
                    return [&answered, &answeredElsewhere] {
                        answeredElsewhere =
                            answeredElsewhere || QThread::currentThread() != QCoreApplication::instance()->thread();
                        ++answered;
                    };
                });
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered, jobs, kWaitMs);
        QVERIFY(!answeredElsewhere);
        for (const std::atomic<int>& ran : runs)
            QCOMPARE(ran.load(), 1);
        QVERIFY(pool.waitForDone(kWaitMs));
    }

    // One job waiting behind a busy thread waits for it; the second one waiting wakes another thread.
    void aJobWaitsForTheBusyThreadUntilMoreWaitThanRun()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QObject receiver;
        Gates gates;
        PoolLane lane(&pool, 4);
        lane.start(&receiver, gates.held());
        QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
        lane.start(&receiver, gates.held());
        QVERIFY(!gates.begun.tryAcquire(1, kNoWakeMs));
        lane.start(&receiver, gates.held());
        QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
        gates.open.release(3);
        QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
        QVERIFY(pool.waitForDone(kWaitMs));
        QCOMPARE(gates.ran.load(), 3);
    }

    void theLaneNeverHoldsMoreThreadsThanItsMost()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        QObject receiver;
        Gates gates;
        PoolLane lane(&pool, 2);
        lane.start(&receiver, gates.held());
        QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
        lane.start(&receiver, gates.held());
        lane.start(&receiver, gates.held());
        QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
        for (int i = 0; i < 4; ++i)
            lane.start(&receiver, gates.quick());
        QVERIFY(!gates.begun.tryAcquire(1, kNoWakeMs));
        QCOMPARE(gates.ran.load(), 0);
        gates.open.release(3);
        QVERIFY(gates.begun.tryAcquire(5, kWaitMs));
        QVERIFY(pool.waitForDone(kWaitMs));
        QCOMPARE(gates.ran.load(), 7);
    }

    void jobsHandedOverRunAfterTheLaneIsGone()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        QObject receiver;
        Gates gates;
        int answered = 0;
        {
            PoolLane lane(&pool, 1);
            lane.start(&receiver, gates.held());
            QVERIFY(gates.begun.tryAcquire(1, kWaitMs));
            for (int i = 0; i < 5; ++i)
                lane.start(&receiver, [&gates, &answered]() -> std::function<void()> {
                    ++gates.ran;
                    return [&answered] { ++answered; };
                });
        }
        gates.open.release();
        QVERIFY(pool.waitForDone(kWaitMs));
        QCOMPARE(gates.ran.load(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(answered, 5, kWaitMs);
    }
};

QUILL_TEST(PoolLaneTest)
#include "PoolLaneTest.moc"
