/*
 * Tests that BoundedEnd::waitForWork gives up at its bounds, names what is unfinished and leaves
 * that work able to end later. The tests hold work back, with a semaphore in a pool job or queued
 * change, or with HeldDurableSync for a durable write, then time the wait and check warnings and
 * files. Afterwards they release what they held and wait again, so that nothing is still running
 * when the locals it uses go.
 */
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "HeldDurableSync.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedFile.h"
#include "tasks/BoundedEnd.h"
#include "tasks/DurableWrites.h"
#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"

namespace {
// The pool's share of the wait. Durable writes and queued changes get this and the next share, 300
// + 400 = 700 ms together.
constexpr int kWorkMs = 300;
constexpr int kLastWritesMs = 400;
// What a loaded machine may add to the bound before the wait returns.
constexpr int kMarginMs = 2000;

enum class Held { Nothing, PoolJob, DurableWrite, QueuedChange };

// Holds a job on `pool` until the returned semaphore is released, at most the helper's wait.
std::shared_ptr<QSemaphore> holdPool(QThreadPool* pool)
{
    // Both semaphores are shared with the job by value, so they outlive this function and a caller
    // that drops its pointer early.
    const auto open = std::make_shared<QSemaphore>();
    const auto started = std::make_shared<QSemaphore>();
    PoolHandOff::startStoppable(pool, "held job", [open, started](const std::stop_token&) {
        started->release();
        open->tryAcquire(1, HeldDurableSync::waitMs);
    });
    // Returning only once the job has started means the caller times a wait on running work, not
    // on a job still in the queue.
    started->tryAcquire(1, HeldDurableSync::waitMs);
    return open;
}
}  // namespace

// Lets the enum travel through QVariant for addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Held)

class BoundedEndTest : public QObject
{
    Q_OBJECT

private slots:
    void waitReturnsWithinTheBound_data()
    {
        QTest::addColumn<Held>("held");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<int>("leastMs");
        QTest::newRow("nothing held ends at once") << Held::Nothing << true << 0;
        QTest::newRow("a pool job held past the bound") << Held::PoolJob << false << kWorkMs;
        // The write waits through the pool's share and its own.
        QTest::newRow("a durable write held past the bound") << Held::DurableWrite << false << kWorkMs + kLastWritesMs;
        QTest::newRow("a disk change held past the bound") << Held::QueuedChange << false << kWorkMs + kLastWritesMs;
    }
    void waitReturnsWithinTheBound()
    {
        QFETCH(Held, held);
        QFETCH(bool, allDone);
        QFETCH(int, leastMs);
        QTemporaryDir dir;
        QThreadPool pool;
        HeldDurableSync sync;
        std::shared_ptr<QSemaphore> open;
        const QString target = dir.filePath("accounts.json");
        SerialPoolQueue mods(dir.filePath("mods"));
        const QStringList jars{"a.jar", "b.jar", "c.jar"};
        if (held == Held::PoolJob) {
            open = holdPool(&pool);
            // An expected message that does not come fails the test, so these two lines also check
            // that the warning is given.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Work on the pool was still running at the end"));
            QTest::ignoreMessage(QtWarningMsg, "Still running at the end: \"held job\"");
        } else if (held == Held::DurableWrite) {
            DurableWrites::write(target, "{}");
            // The write has to be inside its held sync before the clock starts, or the row would
            // not show a write stuck on the disk.
            QVERIFY(sync.waitForStart());
            // What did not land is named.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not written at the end: \".*/accounts\\.json\"$"));
        } else if (held == Held::QueuedChange) {
            // The changes only open files in this folder and do not make it, so it has to be there
            // first.
            QVERIFY(QDir(dir.path()).mkdir("mods"));
            open = std::make_shared<QSemaphore>();
            // Only the change for a.jar waits on the semaphore. The queue runs one change at a
            // time, so b.jar and c.jar stay behind it and the warning counts 3.
            for (const QString& jar : jars)
                mods.run(nullptr, [open, path = dir.filePath("mods/" + jar), first = jar == jars.first()] {
                    if (first && !open->tryAcquire(1, HeldDurableSync::waitMs))
                        return false;
                    QFile file(path);
                    return file.open(QIODevice::WriteOnly) && file.write("jar") == 3;
                });
            // The queue is named with the changes it still holds.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Disk changes not made at the end: \".*/mods \\(3\\)\"$"));
            // Durable syncs run freely here, which leaves the queue as the only thing held.
            sync.release();
        } else {
            sync.release();
        }

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(BoundedEnd::waitForWork(&pool, kWorkMs, kLastWritesMs), allDone);
        const qint64 took = timer.elapsed();
        // The upper limit is 300 + 400 + 2000 = 2700 ms for every row.
        QVERIFY2(took < kWorkMs + kLastWritesMs + kMarginMs, qPrintable(QString::number(took)));
        // The 20 ms allow for timer rounding: a held pool job must take at least 280 ms, a held
        // write or change at least 680 ms.
        QVERIFY2(took >= leastMs - 20, qPrintable(QString::number(took)));

        if (held == Held::QueuedChange)
            QCOMPARE(QDir(dir.filePath("mods")).entryList(QDir::Files), QStringList());
        if (open)
            open->release();
        // The durable write row depends on this release; its write cannot finish before it.
        sync.release();
        // The last writes get 0 ms here, so the released work has to land within the first share.
        QVERIFY(BoundedEnd::waitForWork(&pool, HeldDurableSync::waitMs, 0));
        if (held == Held::QueuedChange)
            QCOMPARE(QDir(dir.filePath("mods")).entryList(QDir::Files, QDir::Name), jars);
    }

    // A pool job that takes the whole share of the pool's work leaves the last writes their own share: a write
    // that needs longer than the pool's share still lands before the wait gives up.
    void aLongPoolJobDoesNotStarveTheLastWrites()
    {
        QTemporaryDir dir;
        QThreadPool pool;
        // The release runs on a pool of its own, so it is not part of the work that the wait below
        // is timing.
        QThreadPool releaser;
        HeldDurableSync sync;
        const std::shared_ptr<QSemaphore> open = holdPool(&pool);
        const QString target = dir.filePath("metacache");
        DurableWrites::write(target, "index");
        QVERIFY(sync.waitForStart());
        PoolHandOff::startDetached(&releaser, [&sync] {
            // 450 ms is past the pool's share of 300 ms but far inside the 4000 ms for writes, so
            // the write lands only if the second share is really granted.
            QThread::msleep(kWorkMs + 150);
            sync.release();
        });
        const int writesShareMs = 4000;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Work on the pool was still running at the end"));
        QTest::ignoreMessage(QtWarningMsg, "Still running at the end: \"held job\"");

        QElapsedTimer timer;
        timer.start();
        // The answer is false because of the held job alone; the write itself lands, as the checks
        // below show.
        QVERIFY(!BoundedEnd::waitForWork(&pool, kWorkMs, writesShareMs));
        const qint64 took = timer.elapsed();
        // At least 430 ms shows that the wait lasted until the release. Less than 4300 ms shows
        // that it ended with the write and did not use up the whole bound.
        QVERIFY2(took >= kWorkMs + 150 - 20 && took < kWorkMs + writesShareMs, qPrintable(QString::number(took)));
        QCOMPARE(readFile(target), QByteArray("index"));
        QCOMPARE(DurableWrites::unfinished(), QStringList());

        open->release();
        QVERIFY(BoundedEnd::waitForWork(&pool, HeldDurableSync::waitMs, 0));
        // The releasing job refers to the local sync, so it has to be over before this function
        // returns.
        releaser.waitForDone();
    }

    // A durable write held past the bound leaves its scratch file beside the target when the process ends
    // there; the next start's sweep takes it away, and only it.
    void aWriteHeldAtTheBoundLeavesNothingPastTheNextStart()
    {
        QTemporaryDir dir;
        QThreadPool pool;
        HeldDurableSync sync;
        writeFile(dir.filePath("quillmere-launcher.cfg"), "settings");
        DurableWrites::write(dir.filePath("metacache"), QByteArray(2100 * 1024, 'i'));
        QVERIFY(sync.waitForStart());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not written at the end: \".*/metacache\"$"));
        QVERIFY(!BoundedEnd::waitForWork(&pool, 50, 50));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The two files are the settings and the scratch file. The dot in the next check tells the
        // scratch file from the target, which must not exist yet.
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.first().startsWith("metacache."), qPrintable(left.first()));

        // The time limit lies 1 s ahead, so that a scratch file made a moment ago already counts
        // as a leftover.
        QCOMPARE(StagedFile::removeScratchLeftovers(dir.path(), QDateTime::currentDateTime().addSecs(1)), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quillmere-launcher.cfg"});
        // The held write then fails: its scratch file is gone.
        sync.release();
        // A write that failed is no longer pending, so this wait succeeds although the target was
        // never made.
        QVERIFY(DurableWrites::waitForAll(HeldDurableSync::waitMs));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"quillmere-launcher.cfg"});
    }
};

QUILL_TEST(BoundedEndTest)
#include "BoundedEndTest.moc"
