#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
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

// A lane on a pool of its own, with held jobs the test lets go of.
struct GatedLane
{
    GatedLane(int poolThreads, int mostThreads) : lane(&pool, mostThreads) { pool.setMaxThreadCount(poolThreads); }
    // A test that stops early still lets its held jobs end before the gates go.
    ~GatedLane()
    {
        gates.open.release(1000);
        pool.waitForDone();
    }

    void hold() { lane.start(&receiver, gates.held()); }
    void handQuick() { lane.start(&receiver, gates.quick()); }
    bool begin(int jobs, int withinMs = kWaitMs) { return gates.begun.tryAcquire(jobs, withinMs); }
    // Lets `held` jobs go; true once the pool is at rest.
    bool letGo(int held)
    {
        gates.open.release(held);
        return pool.waitForDone(kWaitMs);
    }
    int ran() const { return gates.ran.load(); }

    QThreadPool pool;
    QObject receiver;
    Gates gates;
    PoolLane lane;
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
        GatedLane gated(4, 4);
        gated.hold();
        QVERIFY(gated.begin(1));
        gated.hold();
        QVERIFY(!gated.begin(1, kNoWakeMs));
        gated.hold();
        QVERIFY(gated.begin(1));
        QVERIFY(gated.letGo(3));
        QVERIFY(gated.begin(1));
        QCOMPARE(gated.ran(), 3);
    }

    void theLaneNeverHoldsMoreThreadsThanItsMost()
    {
        GatedLane gated(8, 2);
        gated.hold();
        QVERIFY(gated.begin(1));
        gated.hold();
        gated.hold();
        QVERIFY(gated.begin(1));
        for (int i = 0; i < 4; ++i)
            gated.handQuick();
        QVERIFY(!gated.begin(1, kNoWakeMs));
        QCOMPARE(gated.ran(), 0);
        QVERIFY(gated.letGo(3));
        QVERIFY(gated.begin(5));
        QCOMPARE(gated.ran(), 7);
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
