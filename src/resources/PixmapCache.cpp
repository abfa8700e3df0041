/*
 * Gives static access to Qt's pixmap cache through one installed object. Each public call goes
 * through forward, which runs the matching underscore method on that object if the caller is on
 * its thread, and otherwise returns a fallback value. The object also watches how quickly evicted
 * pixmaps are missed again, using the clock passed to its constructor, and raises the cache limit
 * when that happens too often in a row.
 */
#include "PixmapCache.h"

#include <QDebug>
#include <QThread>

#include "base/Installed.h"

PixmapCache::PixmapCache(QObject* parent, Clock clock) : QObject(parent), m_clock(std::move(clock)) {}

PixmapCache* PixmapCache::instance()
{
    return Installed<PixmapCache>::get();
}

// `absent` is returned both when no cache is installed and when the thread is wrong, so a caller
// sees false, 0 or an invalid key and cannot tell these from an ordinary miss. The call is never
// queued.
template <typename Result, typename Call>
Result PixmapCache::forward(Result absent, Call call)
{
    PixmapCache* cache = instance();
    if (!cache)
        return absent;
    if (QThread::currentThread() == cache->thread())
        return call(cache);
    // Pixmaps are made on the GUI thread; a caller elsewhere waiting for it could wait for ever, as the GUI
    // thread may itself be waiting for that caller's pool work.
    qCritical() << "The pixmap cache was used off the GUI thread";
    return absent;
}

int PixmapCache::cacheLimit()
{
    return forward(0, [](PixmapCache* cache) { return cache->_cacheLimit(); });
}

bool PixmapCache::clear()
{
    return forward(false, [](PixmapCache* cache) { return cache->_clear(); });
}

bool PixmapCache::find(const QString& key, QPixmap* pixmap)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_find(key, pixmap); });
}

bool PixmapCache::find(const QPixmapCache::Key& key, QPixmap* pixmap)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_find(key, pixmap); });
}

bool PixmapCache::insert(const QString& key, const QPixmap& pixmap)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_insert(key, pixmap); });
}

QPixmapCache::Key PixmapCache::insert(const QPixmap& pixmap)
{
    return forward(QPixmapCache::Key(), [&](PixmapCache* cache) { return cache->_insert(pixmap); });
}

bool PixmapCache::remove(const QString& key)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_remove(key); });
}

bool PixmapCache::remove(const QPixmapCache::Key& key)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_remove(key); });
}

bool PixmapCache::replace(QPixmapCache::Key& key, const QPixmap& pixmap)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_replace(key, pixmap); });
}

bool PixmapCache::setCacheLimit(int kilobytes)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_setCacheLimit(kilobytes); });
}

bool PixmapCache::markCacheMissByEviciton()
{
    return forward(false, [](PixmapCache* cache) { return cache->_markCacheMissByEviciton(); });
}

bool PixmapCache::setFastEvictionThreshold(int threshold)
{
    return forward(false, [&](PixmapCache* cache) { return cache->_setFastEvictionThreshold(threshold); });
}

bool PixmapCache::_clear()
{
    QPixmapCache::clear();
    return true;
}

bool PixmapCache::_remove(const QString& key)
{
    QPixmapCache::remove(key);
    return true;
}

bool PixmapCache::_remove(const QPixmapCache::Key& key)
{
    QPixmapCache::remove(key);
    return true;
}

// The key is updated in place. An invalid key returns false and inserts nothing. The old entry
// goes before the new one is inserted, so if the insert fails the old pixmap is gone too and the
// key is left invalid.
bool PixmapCache::_replace(QPixmapCache::Key& key, const QPixmap& pixmap)
{
    if (!key.isValid())
        return false;
    QPixmapCache::remove(key);
    key = QPixmapCache::insert(pixmap);
    return key.isValid();
}

bool PixmapCache::_setCacheLimit(int kilobytes)
{
    QPixmapCache::setCacheLimit(kilobytes);
    return true;
}

bool PixmapCache::_setFastEvictionThreshold(int threshold)
{
    m_fastEvictionThreshold = threshold;
    return true;
}

// Counts misses that follow the previous one within 999 ms; a longer gap resets the count, and the
// first miss only sets the time. With a threshold of 3, misses at 0, 500, 900 and 1300 ms reach it
// on the fourth call. True means the threshold was reached, even if the limit was already at its
// ceiling.
bool PixmapCache::_markCacheMissByEviciton()
{
    const QTime now = m_clock();
    if (m_lastEvictionMiss.isValid()) {
        // Going back across midnight gives a negative gap, which counts as fast.
        if (m_lastEvictionMiss.msecsTo(now) <= 999)
            ++m_consecutiveFastEvictions;
        else
            m_consecutiveFastEvictions = 0;
    }
    m_lastEvictionMiss = now;
    if (m_consecutiveFastEvictions < m_fastEvictionThreshold)
        return false;

    // Added in 64 bits, so a limit near the top of int cannot overflow before it is compared with
    // the ceiling.
    qint64 limit = qint64(QPixmapCache::cacheLimit()) + s_growthKiB;
    if (limit < s_ceilingKiB) {
        qDebug() << m_consecutiveFastEvictions
                 << tr("pixmap cache misses by eviction happened too fast, increasing cache size to") << limit;
    } else {
        qDebug() << m_consecutiveFastEvictions
                 << tr("pixmap cache misses by eviction happened too fast, doing nothing as the cache size reached "
                       "it's limit");
        limit = s_ceilingKiB;
    }
    QPixmapCache::setCacheLimit(int(limit));
    // A full new run of fast misses is needed before the next increase.
    m_consecutiveFastEvictions = 0;
    return true;
}
