#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include "DiskQueuesSettled.h"
#include "TestRegistry.h"
#include "platform/WorkPool.h"
#include "tasks/SerialPoolQueue.h"

namespace {
constexpr int kWaitMs = 10000;

// What the changes saw, in the order they ran, and on which threads.
struct Record
{
    QMutex mutex;
    QStringList ran;
    QList<QThread*> threads;
    QStringList ended;

    void note(const QString& name)
    {
        QMutexLocker lock(&mutex);
        ran << name;
        threads << QThread::currentThread();
    }
    QStringList ranSoFar()
    {
        QMutexLocker lock(&mutex);
        return ran;
    }
};
}  // namespace

// Disk changes on the pool: one after another in the order asked for, their ends on the main thread in the
// same order, and nothing of them lost when the one who asked goes first.
class SerialPoolQueueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changesRunOneByOneOffTheMainThreadAndEndInOrder()
    {
        SerialPoolQueue queue;
        QObject receiver;
        auto record = std::make_shared<Record>();
        QSemaphore firstMayEnd;
        // The first change holds the line while the others are asked for: they wait behind it.
        queue.run(
            &receiver,
            [record, &firstMayEnd] {
                record->note("first");
                return firstMayEnd.tryAcquire(1, kWaitMs);
            },
            [record](bool done) { record->ended << QString("first=%1").arg(done); });
        for (const QString name : {"second", "third"})
            queue.run(
                &receiver,
                [record, name] {
                    record->note(name);
                    return name == "second";
                },
                [record, name](bool done) { record->ended << QString("%1=%2").arg(name).arg(done); });
        QTest::qWait(50);
        QCOMPARE(record->ranSoFar(), QStringList{"first"});
        firstMayEnd.release();
        QTRY_COMPARE_WITH_TIMEOUT(record->ended.size(), 3, kWaitMs);
        QCOMPARE(record->ranSoFar(), (QStringList{"first", "second", "third"}));
        QCOMPARE(record->ended, (QStringList{"first=1", "second=1", "third=0"}));
        QMutexLocker lock(&record->mutex);
        for (QThread* thread : std::as_const(record->threads))
            QVERIFY(thread != QThread::currentThread());
    }

    // Owners that ask for the queue of one folder, however they spell it, share one line; another folder's
    // changes do not wait behind it.
    void aFoldersQueueIsSharedByItsOwners()
    {
        QObject receiver;
        auto record = std::make_shared<Record>();
        QSemaphore firstMayEnd;
        SerialPoolQueue::ofFolder("/tmp/quill-queue-test/game").run(&receiver, [record, &firstMayEnd] {
            record->note("first");
            return firstMayEnd.tryAcquire(1, kWaitMs);
        });
        SerialPoolQueue::ofFolder("/tmp/quill-queue-test/other/../game/").run(&receiver, [record] {
            record->note("same folder");
            return true;
        });
        SerialPoolQueue::ofFolder("/tmp/quill-queue-test/other").run(&receiver, [record] {
            record->note("other folder");
            return true;
        });
        const auto ranSorted = [record] {
            QStringList ran = record->ranSoFar();
            ran.sort();
            return ran;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ranSorted(), (QStringList{"first", "other folder"}), kWaitMs);
        QTest::qWait(50);
        QCOMPARE(ranSorted(), (QStringList{"first", "other folder"}));
        firstMayEnd.release();
        QTRY_COMPARE_WITH_TIMEOUT(record->ranSoFar().size(), 3, kWaitMs);
        QCOMPARE(record->ranSoFar().last(), QStringLiteral("same folder"));
        QVERIFY(diskQueuesSettled());
    }

    // A kept place holds back the changes asked after it, however it is let go, and none asked before it; one
    // let go before the line reached it holds nothing.
    void aKeptPlaceHoldsTheChangesAfterIt_data()
    {
        QTest::addColumn<QString>("release");
        QTest::newRow("let go") << "let go";
        QTest::newRow("last copy gone") << "last copy gone";
        QTest::newRow("let go before it is reached") << "early";
    }
    void aKeptPlaceHoldsTheChangesAfterIt()
    {
        QFETCH(QString, release);
        QObject receiver;
        auto record = std::make_shared<Record>();
        QSemaphore firstMayEnd;
        SerialPoolQueue queue("kept place");
        queue.run(&receiver, [record, &firstMayEnd] {
            record->note("before");
            return firstMayEnd.tryAcquire(1, kWaitMs);
        });
        auto held = std::make_unique<SerialPoolQueue::Hold>(queue.hold());
        // A copy, as a run's work takes one.
        auto copy = std::make_unique<SerialPoolQueue::Hold>(*held);
        queue.run(&receiver, [record] {
            record->note("after");
            return true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(record->ranSoFar(), QStringList{"before"}, kWaitMs);
        if (release == "early") {
            held->letGo();
            firstMayEnd.release();
            QTRY_COMPARE_WITH_TIMEOUT(record->ranSoFar(), (QStringList{"before", "after"}), kWaitMs);
            QVERIFY(diskQueuesSettled());
            return;
        }
        firstMayEnd.release();
        QTest::qWait(100);
        QCOMPARE(record->ranSoFar(), QStringList{"before"});
        QVERIFY(!SerialPoolQueue::waitForAll(0));
        if (release == "let go") {
            held->letGo();
        } else {
            held.reset();
            QTest::qWait(50);
            QCOMPARE(record->ranSoFar(), QStringList{"before"});
            copy.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(record->ranSoFar(), (QStringList{"before", "after"}), kWaitMs);
        QVERIFY(diskQueuesSettled());
    }

    // The changes asked for are made when their receiver is gone; only their ends are dropped.
    void changesOutliveTheirReceiver()
    {
        auto record = std::make_shared<Record>();
        {
            SerialPoolQueue queue;
            auto receiver = std::make_unique<QObject>();
            for (const QString name : {"a", "b"})
                queue.run(
                    receiver.get(),
                    [record, name] {
                        record->note(name);
                        QThread::msleep(20);
                        return true;
                    },
                    [record, name](bool) { record->ended << name; });
            receiver.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(record->ranSoFar(), (QStringList{"a", "b"}), kWaitMs);
        QTest::qWait(50);
        QVERIFY(record->ended.isEmpty());
    }

    // At the end of the process no event loop runs any more: the changes queued behind a running one are made
    // all the same, and the pool's wait covers them.
    void changesQueuedBehindOneAtTheEndAllLand()
    {
        SerialPoolQueue queue("mods");
        QObject receiver;
        auto record = std::make_shared<Record>();
        QSemaphore firstMayEnd;
        queue.run(&receiver, [record, &firstMayEnd] {
            record->note("first");
            return firstMayEnd.tryAcquire(1, kWaitMs);
        });
        for (const QString name : {"second", "third"})
            queue.run(&receiver, [record, name] {
                record->note(name);
                return true;
            });
        firstMayEnd.release();
        QVERIFY(Platform::workPool()->waitForDone(kWaitMs));
        QCOMPARE(record->ranSoFar(), (QStringList{"first", "second", "third"}));
        QVERIFY(SerialPoolQueue::waitForAll(0));
        QCOMPARE(SerialPoolQueue::unfinished(), QStringList());
    }

    // A change held past the end's bound leaves its queue named, with the changes it holds up.
    void changesNotMadeAtTheBoundAreNamed()
    {
        SerialPoolQueue queue("/instances/a/mods");
        SerialPoolQueue other("/instances/b/mods");
        QSemaphore held;
        queue.run(nullptr, [&held] { return held.tryAcquire(1, kWaitMs); });
        queue.run(nullptr, [] { return true; });
        other.run(nullptr, [] { return true; });
        QTRY_COMPARE_WITH_TIMEOUT(SerialPoolQueue::unfinished(), QStringList{"/instances/a/mods (2)"}, kWaitMs);
        QVERIFY(!SerialPoolQueue::waitForAll(100));
        held.release();
        QVERIFY(SerialPoolQueue::waitForAll(kWaitMs));
        QCOMPARE(SerialPoolQueue::unfinished(), QStringList());
    }

    // An end that asks for another change whose work is over before the wait looks again: the wait still lets the
    // second end run, though no change is unfinished any more.
    void aSettledWaitRunsTheEndsOfChangesAskedByEnds()
    {
        SerialPoolQueue queue("icons");
        QObject receiver;
        QSemaphore secondWorked;
        bool secondEnded = false;
        queue.run(
            &receiver, [] { return true; },
            [&](bool) {
                queue.run(
                    &receiver,
                    [&secondWorked] {
                        secondWorked.release();
                        return true;
                    },
                    [&secondEnded](bool) { secondEnded = true; });
                QVERIFY(secondWorked.tryAcquire(1, kWaitMs));
                // Without letting events in, which would run the second end here.
                QVERIFY(SerialPoolQueue::waitForAll(kWaitMs));
            });
        QVERIFY(diskQueuesSettled(kWaitMs));
        QVERIFY(secondEnded);
    }
};

QUILL_TEST(SerialPoolQueueTest)
#include "SerialPoolQueueTest.moc"
