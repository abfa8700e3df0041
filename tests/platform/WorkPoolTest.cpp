#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <thread>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/ThreadPriority.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Fills a window-sized picture the way a widget's background is painted: Qt splits it across its own pool and
// waits for the parts.
void paintAWindow()
{
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 40, 50, 200));
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 1600, 1000));
}

// How a job reaches its pool.
enum class Start { Plain, Detached, HandedBack };

// The niceness of the threads that ran `runs` jobs started on `pool`, each held until all began, so that each
// ran on a thread of its own.
QList<int> nicenessOfRuns(QThreadPool* pool, int runs, Start start)
{
    QSemaphore began;
    QSemaphore ended;
    QList<int> niceness(runs, -100);
    for (int i = 0; i < runs; ++i) {
        const auto job = [&, i] {
            niceness[i] = Platform::thisThreadNiceness();
            began.release();
            began.tryAcquire(runs, 5000);
            began.release(runs);
            ended.release();
        };
        switch (start) {
            case Start::Plain:
                pool->start(job);
                break;
            case Start::Detached:
                PoolHandOff::startDetached(pool, job);
                break;
            case Start::HandedBack:
                PoolHandOff::start(pool, QCoreApplication::instance(), [job] {
                    job();
                    return [] {};
                });
                break;
        }
    }
    if (!ended.tryAcquire(runs, 10000))
        return {};
    return niceness;
}
}  // namespace
Q_DECLARE_METATYPE(Start)

class WorkPoolTest : public QObject
{
    Q_OBJECT
private slots:
    // Every work thread held and more work queued behind them: a paint still ends at once.
    void aPaintDoesNotWaitForQueuedWork()
    {
        QVERIFY(Platform::workPool() != QThreadPool::globalInstance());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        for (int i = 0; i < 50; ++i)
            PoolHandOff::startDetached(Platform::workPool(), [] {});
        // Were the paint's parts queued behind the held work, it would end only once this lets the work go.
        std::thread letGo([&blocker] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            blocker.release();
        });
        QElapsedTimer painting;
        painting.start();
        paintAWindow();
        const qint64 paintedMs = painting.elapsed();
        letGo.join();
        QVERIFY2(paintedMs < 1500, qPrintable(QString::number(paintedMs)));
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }

    // Before the window is up, the start-up's work runs at the process's own niceness: the window waits for it.
    void workKeepsTheProcessNicenessUntilLoweringBegins()
    {
        const int main = Platform::thisThreadNiceness();
        for (const Start start : {Start::Detached, Start::HandedBack}) {
            const int runs = std::min(4, Platform::workPool()->maxThreadCount());
            const QList<int> niceness = nicenessOfRuns(Platform::workPool(), runs, start);
            QCOMPARE(niceness.size(), runs);
            for (const int each : niceness)
                QCOMPARE(each, main);
        }
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }

    void workRunsNicerThanTheMainThread_data()
    {
        QTest::addColumn<QThreadPool*>("pool");
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("nicer");
        QTest::newRow("work pool, detached") << Platform::workPool() << Start::Detached << true;
        QTest::newRow("work pool, handed back") << Platform::workPool() << Start::HandedBack << true;
        QTest::newRow("program starts") << Platform::programStartPool() << Start::Plain << false;
        QTest::newRow("Qt's pool, detached") << QThreadPool::globalInstance() << Start::Detached << false;
    }
    // The GUI thread takes a core shared with work first; a program started keeps its starter's niceness.
    void workRunsNicerThanTheMainThread()
    {
        QFETCH(QThreadPool*, pool);
        QFETCH(Start, start);
        QFETCH(bool, nicer);
        Platform::lowerWorkFromNowOn();
        const int main = Platform::thisThreadNiceness();
        // Twice over the same threads: a thread is set once, to the same niceness however often it runs work.
        for (int round = 0; round < 2; ++round) {
            const int runs = std::min(4, pool->maxThreadCount());
            const QList<int> niceness = nicenessOfRuns(pool, runs, start);
            QCOMPARE(niceness.size(), runs);
            for (const int each : niceness) {
                if (nicer)
                    QVERIFY2(each > main, qPrintable(QString("%1 against %2").arg(each).arg(main)));
                else
                    QCOMPARE(each, main);
                QCOMPARE(each, niceness.first());
            }
        }
        QCOMPARE(Platform::thisThreadNiceness(), main);
        QVERIFY(pool->waitForDone(10000));
    }

    // A wait for a run no work thread has begun runs it on the waiting thread, which must not become nicer.
    void aRunTakenBackLeavesItsWaiterAsItIs()
    {
        const int main = Platform::thisThreadNiceness();
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        int ranAt = -100;
        QFuture<void> run = PoolHandOff::start(Platform::workPool(), QCoreApplication::instance(), [&ranAt] {
            ranAt = Platform::thisThreadNiceness();
            return [] {};
        });
        run.waitForFinished();
        blocker.release();
        QCOMPARE(ranAt, main);
        QCOMPARE(Platform::thisThreadNiceness(), main);
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }
};

QUILL_TEST(WorkPoolTest)
#include "WorkPoolTest.moc"
