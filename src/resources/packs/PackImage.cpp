#include "PackImage.h"

#include <QDebug>
#include <QMutexLocker>

#include "resources/PixmapCache.h"

void PackImage::store(const QImage& image)
{
    const QPixmap pixmap =
        QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    const QPixmapCache::Key key = PixmapCache::insert(pixmap);
    QPixmapCache::Key old;
    {
        QMutexLocker lock(&m_lock);
        old = m_key;
        m_key = key;
        m_wasCached = key.isValid();
    }
    if (old.isValid())
        PixmapCache::remove(old);
    if (!key.isValid())
        qWarning() << "Could not insert a image cache entry! Ignoring it.";
}

PackImage::Lookup PackImage::find(QPixmap* pixmap) const
{
    QPixmapCache::Key key;
    bool wasCached = false;
    {
        QMutexLocker lock(&m_lock);
        key = m_key;
        wasCached = m_wasCached;
    }
    if (key.isValid() && PixmapCache::find(key, pixmap))
        return Lookup::Found;
    return wasCached ? Lookup::Evicted : Lookup::None;
}

QPixmap PackImage::scaled(const QPixmap& pixmap, QSize size, Qt::AspectRatioMode mode)
{
    if (size.isEmpty())
        return pixmap;
    return pixmap.scaled(size, mode, Qt::SmoothTransformation);
}
