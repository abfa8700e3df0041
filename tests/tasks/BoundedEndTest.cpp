#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "HeldDurableSync.h"
#include "TestRegistry.h"
#include "tasks/BoundedEnd.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"

namespace {
constexpr int kBoundMs = 300;
// What a loaded machine may add to the bound before the wait returns.
constexpr int kMarginMs = 2000;

enum class Held { Nothing, PoolJob, DurableWrite };
}  // namespace

Q_DECLARE_METATYPE(Held)

class BoundedEndTest : public QObject
{
    Q_OBJECT

private slots:
    void waitReturnsWithinTheBound_data()
    {
        QTest::addColumn<Held>("held");
        QTest::addColumn<bool>("allDone");
        QTest::newRow("nothing held ends at once") << Held::Nothing << true;
        QTest::newRow("a pool job held past the bound") << Held::PoolJob << false;
        QTest::newRow("a durable write held past the bound") << Held::DurableWrite << false;
    }
    void waitReturnsWithinTheBound()
    {
        QFETCH(Held, held);
        QFETCH(bool, allDone);
        QTemporaryDir dir;
        QThreadPool pool;
        HeldDurableSync sync;
        const auto open = std::make_shared<QSemaphore>();
        const auto started = std::make_shared<QSemaphore>();
        if (held == Held::PoolJob) {
            PoolHandOff::startDetached(&pool, [open, started] {
                started->release();
                open->tryAcquire(1, HeldDurableSync::waitMs);
            });
            QVERIFY(started->tryAcquire(1, HeldDurableSync::waitMs));
        } else if (held == Held::DurableWrite) {
            DurableWrites::write(dir.filePath("accounts.json"), "{}");
            QVERIFY(sync.waitForStart());
        } else {
            sync.release();
        }

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(BoundedEnd::waitForWork(&pool, kBoundMs), allDone);
        const qint64 took = timer.elapsed();
        QVERIFY2(took < kBoundMs + kMarginMs, qPrintable(QString::number(took)));
        if (!allDone)
            QVERIFY2(took >= kBoundMs - 20, qPrintable(QString::number(took)));

        open->release();
        sync.release();
        QVERIFY(BoundedEnd::waitForWork(&pool, HeldDurableSync::waitMs));
    }
};

QUILL_TEST(BoundedEndTest)
#include "BoundedEndTest.moc"
