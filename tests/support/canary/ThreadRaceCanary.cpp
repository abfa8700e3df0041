#include <QObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <thread>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

// Races on purpose in each kind of thread the launcher's own code runs on. The thread run expects the
// sanitizer to report every one of them: a run whose options stop checking such a thread fails here instead
// of passing quietly.
namespace {
enum class ThreadKind { PoolJob, QThreadOfItsOwn, StdThread };

int g_unguarded = 0;
QSemaphore g_otherSideDone;

// Both sides of every race name this function.
[[gnu::noinline]] void raceCanaryWrite()
{
    g_unguarded = g_unguarded + 1;
}

void otherSide()
{
    raceCanaryWrite();
    g_otherSideDone.release();
}

class OwnThread final : public QThread
{
protected:
    void run() override { otherSide(); }
};
}  // namespace

Q_DECLARE_METATYPE(ThreadKind)

class ThreadRaceCanary : public QObject
{
    Q_OBJECT

private slots:
    void raceIsReported_data()
    {
        QTest::addColumn<ThreadKind>("kind");
        QTest::newRow("pool") << ThreadKind::PoolJob;
        QTest::newRow("qthread") << ThreadKind::QThreadOfItsOwn;
        QTest::newRow("stdthread") << ThreadKind::StdThread;
    }

    void raceIsReported()
    {
        QFETCH(ThreadKind, kind);
        OwnThread ownThread;
        std::thread stdThread;
        switch (kind) {
            case ThreadKind::PoolJob:
                PoolHandOff::startDetached(Platform::workPool(), otherSide);
                break;
            case ThreadKind::QThreadOfItsOwn:
                ownThread.start();
                break;
            case ThreadKind::StdThread:
                stdThread = std::thread(otherSide);
                break;
        }
        raceCanaryWrite();
        QVERIFY(g_otherSideDone.tryAcquire(1, 10000));
        if (stdThread.joinable())
            stdThread.join();
        QVERIFY(ownThread.wait(10000));
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }
};

QTEST_GUILESS_MAIN(ThreadRaceCanary)
#include "ThreadRaceCanary.moc"
