#pragma once

#include <QObject>
#include <QPixmap>
#include <QPixmapCache>
#include <QTime>
#include <functional>

// The one gateway to the toolkit's process-wide pixmap cache of resource images (mod icons, pack images). The
// cache may only be used on the GUI thread: a call from another thread is refused with a critical log line and
// answered as by a cache that holds nothing. It also raises the cache's limit when cached images are found
// evicted in quick succession. The application installs its one instance (Installed<PixmapCache>).
class PixmapCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PixmapCache)
public:
    using Clock = std::function<QTime()>;

    explicit PixmapCache(QObject* parent = nullptr, Clock clock = &QTime::currentTime);

    // The installed instance, or null; the forwarders answer as a cache that holds nothing when there is none.
    static PixmapCache* instance();

    static int cacheLimit();
    static bool clear();
    static bool find(const QString& key, QPixmap* pixmap);
    static bool find(const QPixmapCache::Key& key, QPixmap* pixmap);
    static bool insert(const QString& key, const QPixmap& pixmap);
    // Invalid when the cache does not take the pixmap.
    static QPixmapCache::Key insert(const QPixmap& pixmap);
    static bool remove(const QString& key);
    static bool remove(const QPixmapCache::Key& key);
    static bool replace(QPixmapCache::Key& key, const QPixmap& pixmap);
    static bool setCacheLimit(int kilobytes);
    // An owner found its cached image gone; true when that raised the limit.
    static bool markCacheMissByEviciton();
    static bool setFastEvictionThreshold(int threshold);

    // The limit grows by this much at a time, never beyond the ceiling.
    static constexpr int s_growthKiB = 10240;
    static constexpr int s_ceilingKiB = 536870911;

    int _cacheLimit() const { return QPixmapCache::cacheLimit(); }
    bool _clear();
    bool _find(const QString& key, QPixmap* pixmap) { return QPixmapCache::find(key, pixmap); }
    bool _find(const QPixmapCache::Key& key, QPixmap* pixmap) { return QPixmapCache::find(key, pixmap); }
    bool _insert(const QString& key, const QPixmap& pixmap) { return QPixmapCache::insert(key, pixmap); }
    QPixmapCache::Key _insert(const QPixmap& pixmap) { return QPixmapCache::insert(pixmap); }
    bool _remove(const QString& key);
    bool _remove(const QPixmapCache::Key& key);
    bool _replace(QPixmapCache::Key& key, const QPixmap& pixmap);
    bool _setCacheLimit(int kilobytes);
    bool _markCacheMissByEviciton();
    bool _setFastEvictionThreshold(int threshold);

private:
    template <typename Result, typename Call>
    static Result forward(Result absent, Call call);

    Clock m_clock;
    QTime m_lastEvictionMiss;
    int m_consecutiveFastEvictions = 0;
    int m_fastEvictionThreshold = 15;
};
