/*
 * Keeps one image as an entry of the shared pixmap cache and tells callers whether it is still
 * there. A store swaps in the new key and clears the wanted flag; a find that misses answers
 * Evicted once, then Wanted until the next store.
 */
#include "PackImage.h"

#include <QDebug>
#include <QMutexLocker>

#include "resources/PixmapCache.h"
#include "resources/ResourceImageQueue.h"

void PackImage::store(const QImage& image)
{
    // Stays invalid for a null image or a refused insertion; the swap below then still drops the
    // old entry.
    QPixmapCache::Key key;
    if (!image.isNull()) {
        key = PixmapCache::insert(QPixmap::fromImage(ResourceImageQueue::cachedForm(image)));
        if (!key.isValid())
            qWarning() << "Could not insert a image cache entry! Ignoring it.";
    }
    QPixmapCache::Key old;
    {
        QMutexLocker lock(&m_lock);
        old = m_key;
        m_key = key;
        m_cached = key.isValid();
        m_wanted = false;
    }
    // Removed only after the swap, so a find that starts now already reads the new key.
    if (old.isValid())
        PixmapCache::remove(old);
}

PackImage::Lookup PackImage::find(QPixmap* pixmap) const
{
    QPixmapCache::Key key;
    {
        QMutexLocker lock(&m_lock);
        if (!m_cached)
            return m_wanted ? Lookup::Wanted : Lookup::None;
        key = m_key;
    }
    if (PixmapCache::find(key, pixmap))
        return Lookup::Found;
    // The cache's eviction also invalidates the key, so the flag tells a dropped image from none.
    QMutexLocker lock(&m_lock);
    // Checked again because another thread may have noted the miss between the two locks; only one
    // caller gets Evicted.
    if (!m_cached)
        return m_wanted ? Lookup::Wanted : Lookup::None;
    m_cached = false;
    m_wanted = true;
    return Lookup::Evicted;
}

bool PackImage::wanted() const
{
    QMutexLocker lock(&m_lock);
    return m_wanted;
}

QPixmap PackImage::scaled(const QPixmap& pixmap, QSize size, Qt::AspectRatioMode mode) const
{
    // True when either side is zero or less, not just for 0 by 0.
    if (size.isEmpty())
        return pixmap;
    if (m_scaled.isNull() || m_scaledFrom != pixmap.cacheKey() || m_scaledSize != size || m_scaledMode != mode) {
        m_scaled = pixmap.scaled(size, mode, Qt::SmoothTransformation);
        m_scaledFrom = pixmap.cacheKey();
        m_scaledSize = size;
        m_scaledMode = mode;
    }
    return m_scaled;
}
