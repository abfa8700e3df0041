/*
 * Checks that PoolThreadsAhead::make starts a pool's threads before there is work for them. The
 * test compares the process's thread ids, read from Linux's /proc, before and after the call. It
 * then runs as many blocking jobs as threads were made and requires that they ran on exactly those
 * threads.
 */
#include <unistd.h>
#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include "TestRegistry.h"
#include "app/PoolThreadsAhead.h"

namespace {
// The ids of this process's threads; a thread that ends meanwhile only leaves the set.
QSet<QString> threadsOfThisProcess()
{
    const QStringList ids = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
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
        QTest::addColumn<int>("expected");
        QTest::newRow("as many as asked") << 4 << 3 << 3;
        QTest::newRow("no more than the pool runs") << 2 << 5 << 2;
    }
    void threadsAreMadeBeforeTheRunsThatNeedThem()
    {
        QFETCH(int, maxThreads);
        QFETCH(int, asked);
        QFETCH(int, expected);
        QThreadPool pool;
        pool.setMaxThreadCount(maxThreads);
        // Idle threads never expire, so the made ones are still there for the jobs.
        pool.setExpiryTimeout(-1);
        const QSet<QString> before = threadsOfThisProcess();
        PoolThreadsAhead::make(&pool, asked);
        const QSet<QString> made = threadsOfThisProcess() - before;
        QCOMPARE(made.size(), expected);

        // Runs side by side, once the made threads idle, run on them and make none.
        QTRY_COMPARE_WITH_TIMEOUT(pool.activeThreadCount(), 0, 5000);
        QSemaphore running;
        // Holds each job on its thread until all have started; otherwise one thread could run
        // several and `ranOn` would come out too small.
        QSemaphore gate;
        QMutex mutex;
        QSet<QString> ranOn;
        for (int i = 0; i < expected; ++i)
            pool.start([&] {
                {
                    const QMutexLocker locker(&mutex);
                    ranOn.insert(QString::number(gettid()));
                }
                running.release();
                gate.acquire();
            });
        // Checked only after the gate is opened and the pool is done, since the jobs use these
        // locals by reference.
        const bool allRunning = running.tryAcquire(expected, 5000);
        gate.release(expected);
        QVERIFY(pool.waitForDone(5000));
        QVERIFY(allRunning);
        QCOMPARE(ranOn, made);
    }
};

QUILL_TEST(PoolThreadsAheadTest)
#include "PoolThreadsAheadTest.moc"
