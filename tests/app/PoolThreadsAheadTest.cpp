#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "TestRegistry.h"
#include "app/PoolThreadsAhead.h"

namespace {
int threadsOfThisProcess()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
}  // namespace

class PoolThreadsAheadTest : public QObject
{
    Q_OBJECT
private slots:
    void threadsAreMadeBeforeTheRunsThatNeedThem_data()
    {
        QTest::addColumn<int>("maxThreads");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("made");
        QTest::newRow("as many as asked") << 4 << 3 << 3;
        QTest::newRow("no more than the pool runs") << 2 << 5 << 2;
    }
    void threadsAreMadeBeforeTheRunsThatNeedThem()
    {
        QFETCH(int, maxThreads);
        QFETCH(int, asked);
        QFETCH(int, made);
        QThreadPool pool;
        pool.setMaxThreadCount(maxThreads);
        pool.setExpiryTimeout(-1);
        const int before = threadsOfThisProcess();
        PoolThreadsAhead::make(&pool, asked);
        QCOMPARE(threadsOfThisProcess() - before, made);

        // Runs side by side, once the made threads idle, find their threads there.
        QTRY_COMPARE_WITH_TIMEOUT(pool.activeThreadCount(), 0, 5000);
        QSemaphore running;
        QSemaphore gate;
        for (int i = 0; i < made; ++i)
            pool.start([&] {
                running.release();
                gate.acquire();
            });
        const bool allRunning = running.tryAcquire(made, 5000);
        const int during = threadsOfThisProcess() - before;
        gate.release(made);
        QVERIFY(pool.waitForDone(5000));
        QVERIFY(allRunning);
        QCOMPARE(during, made);
    }
};

QUILL_TEST(PoolThreadsAheadTest)
#include "PoolThreadsAheadTest.moc"
