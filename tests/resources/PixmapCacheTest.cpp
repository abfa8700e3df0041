/*
 * Checks a pixmap cache whose static calls are served by the instance currently installed. Tests
 * that need one build a cache on the stack and then a scope that installs it, so the scope ends
 * before the cache does. Eviction tests pass in a clock that reads a local variable, which lets
 * them move time without sleeping. The others check the calls from a second thread, with an
 * invalid key and with no instance at all.
 */
#include <QPixmap>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <thread>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "base/Installed.h"
#include "resources/PixmapCache.h"

namespace {
// A new pixmap's contents are uninitialised, so it is filled. Tests tell pixmaps apart by size,
// not by colour.
QPixmap square(int size, QColor color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}
}  // namespace

class PixmapCacheTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt runs this before each test function. The limit is process-wide, so one raised by an
    // earlier test would otherwise carry over.
    void init() { QPixmapCache::setCacheLimit(10240); }

    void fastEvictionsRaiseTheLimitOnce()
    {
        QTime now(12, 0);
        PixmapCache cache(nullptr, [&now] { return now; });
        Installed<PixmapCache>::Scope installed(&cache);
        const int start = PixmapCache::cacheLimit();
        int raised = 0;
        // The first miss has no earlier one to be measured from, so sixteen calls make fifteen
        // gaps of 100 ms.
        for (int i = 0; i < 16; ++i) {
            raised += PixmapCache::markCacheMissByEviciton() ? 1 : 0;
            now = now.addMSecs(100);
        }
        QCOMPARE(raised, 1);
        QCOMPARE(PixmapCache::cacheLimit(), start + PixmapCache::s_growthKiB);
        // The count starts again: fourteen more fast misses are not enough.
        for (int i = 0; i < 14; ++i) {
            QVERIFY(!PixmapCache::markCacheMissByEviciton());
            now = now.addMSecs(100);
        }
        // A pause of a second starts over.
        now = now.addMSecs(1000);
        // The loop had already moved the clock on by 100 ms, so this gap is 1100 ms.
        QVERIFY(!PixmapCache::markCacheMissByEviciton());
        QCOMPARE(PixmapCache::cacheLimit(), start + PixmapCache::s_growthKiB);
    }

    void theLimitStopsAtItsCeiling()
    {
        QTime now(23, 59, 59);
        PixmapCache cache(nullptr, [&now] { return now; });
        Installed<PixmapCache>::Scope installed(&cache);
        // Starts 100 KiB below the ceiling, so the single raise must end exactly on it.
        QVERIFY(PixmapCache::setCacheLimit(PixmapCache::s_ceilingKiB - 100));
        QVERIFY(PixmapCache::setFastEvictionThreshold(2));
        QVERIFY(!PixmapCache::markCacheMissByEviciton());
        // Across midnight the gap is negative, which counts as fast.
        now = QTime(0, 0);
        QVERIFY(!PixmapCache::markCacheMissByEviciton());
        // The clock has not moved, so this gap is zero. It is the second fast one after the
        // midnight gap and meets the threshold of 2.
        QVERIFY(PixmapCache::markCacheMissByEviciton());
        QCOMPARE(PixmapCache::cacheLimit(), PixmapCache::s_ceilingKiB);
    }

    // Served without the GUI thread's events: a call that waited for that thread would never come back.
    void anotherThreadIsRefusedWithoutWaiting()
    {
        const QPixmap pixmap = square(8, Qt::green);
        QPixmapCache::Key key;
        // Starts true so that only a refused lookup can make it false.
        bool found = true;
        QSemaphore done;
        LogCapture log;
        // Joined after the cache has gone, which lets go of a call still waiting for it.
        std::jthread other;
        PixmapCache cache;
        Installed<PixmapCache>::Scope installed(&cache);
        other = std::jthread([&] {
            key = PixmapCache::insert(pixmap);
            QPixmap cached;
            found = PixmapCache::find(key, &cached);
            done.release();
        });
        // Blocks this thread without running its event loop, so a call queued to it could not
        // finish within the five seconds.
        QVERIFY(done.tryAcquire(1, 5000));
        other.join();
        QVERIFY(!key.isValid());
        QVERIFY(!found);
        QVERIFY(log.contains("The pixmap cache was used off the GUI thread", QtCriticalMsg));
        // The GUI thread itself is served.
        key = PixmapCache::insert(pixmap);
        QPixmap cached;
        QVERIFY(PixmapCache::find(key, &cached));
        QCOMPARE(cached.size(), QSize(8, 8));
    }

    void replace()
    {
        PixmapCache cache;
        Installed<PixmapCache>::Scope installed(&cache);
        QPixmapCache::Key invalid;
        QVERIFY(!PixmapCache::replace(invalid, square(4, Qt::red)));
        QVERIFY(!invalid.isValid());
        QPixmapCache::Key key = PixmapCache::insert(square(4, Qt::red));
        // The sizes differ so that the width found below, 6 and not 4, proves the key now leads to
        // the new pixmap.
        QVERIFY(PixmapCache::replace(key, square(6, Qt::blue)));
        QPixmap found;
        QVERIFY(PixmapCache::find(key, &found));
        QCOMPARE(found.width(), 6);
    }

    void withoutAnInstanceNothingIsCached()
    {
        QVERIFY(!PixmapCache::insert(square(4, Qt::red)).isValid());
        QVERIFY(!PixmapCache::markCacheMissByEviciton());
    }
};

QUILL_GUI_TEST(PixmapCacheTest)
#include "PixmapCacheTest.moc"
