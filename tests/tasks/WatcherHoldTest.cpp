#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WatchOwnerGoing.h"
#include "tasks/WatcherHold.h"

class WatcherHoldTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(WatchOwnerGoing::earlierOwnersClosed()); }

    // Folders and files alike: what the owner watched goes with the hold, the descriptor later.
    void aHoldThatGoesDropsEveryWatchAtOnceAndClosesLater_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("the hold goes") << false;
        QTest::newRow("the owner releases it") << true;
    }
    void aHoldThatGoesDropsEveryWatchAtOnceAndClosesLater()
    {
        QFETCH(bool, released);
        QTemporaryDir dir;
        writeFile(dir.filePath("a/file.txt"), "x");
        const WatchOwnerGoing going;
        auto hold = std::make_unique<WatcherHold<>>();
        QVERIFY(hold->get()->addPath(dir.path()));
        QVERIFY(hold->get()->addPath(dir.filePath("a")));
        QVERIFY(hold->get()->addPath(dir.filePath("a/file.txt")));
        QVERIFY(going.watching());
        if (released) {
            hold->release();
            QVERIFY(!hold->get());
        }
        hold.reset();
        going.checkWentWithoutClosing();
    }

    // The owner lets go from a slot of its watcher's own signal: the watcher outlives that delivery, and
    // what the owner connected hears nothing more.
    void anOwnerThatGoesWhileItsWatcherDeliversKeepsTheWatcherAlive()
    {
        QTemporaryDir dir;
        const WatchOwnerGoing going;
        auto hold = std::make_unique<WatcherHold<>>();
        QVERIFY(hold->get()->addPath(dir.path()));
        QPointer<QFileSystemWatcher> watcher = hold->get();
        int heard = 0;
        bool aliveAfterGoing = false;
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [&] {
            ++heard;
            hold.reset();
            aliveAfterGoing = !watcher.isNull();
        });
        {
            // The hand-over waits for the pool, so the wait for the delivery cannot see it end.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            writeFile(dir.filePath("one"), "1");
            QTRY_COMPARE_WITH_TIMEOUT(heard, 1, 5000);
        }
        QVERIFY(aliveAfterGoing);
        going.checkWentWithoutClosing();
        QVERIFY(watcher.isNull());
        writeFile(dir.filePath("two"), "2");
        QTest::qWait(100);
        QCOMPARE(heard, 1);
    }

    // A question box runs a loop of its own over its opener's frames: a watcher let go under it goes only once
    // the loop ended, even when the kernel settled long before.
    void aHoldLetGoUnderANestedLoopGoesOnlyAfterIt()
    {
        QTemporaryDir dir;
        const WatchOwnerGoing going;
        auto hold = std::make_unique<WatcherHold<>>();
        QVERIFY(hold->get()->addPath(dir.path()));
        QPointer<QFileSystemWatcher> watcher = hold->get();
        bool aliveInTheLoop = false;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            hold.reset();
            QTimer::singleShot(300, &loop, [&] {
                aliveInTheLoop = !watcher.isNull();
                loop.quit();
            });
        });
        loop.exec();
        QVERIFY(aliveInTheLoop);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isNull(), 5000);
        QCOMPARE(releasesAfterWatchesPending(), 0);
    }
};

QUILL_TEST(WatcherHoldTest)
#include "WatcherHoldTest.moc"
