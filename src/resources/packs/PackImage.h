#pragma once

#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>

// A pack's image, kept as one 64 by 64 (expanding) entry of the shared pixmap cache. The lock guards only the
// swap of the key and the flag: no cache call runs under it, since the cache runs every call on the GUI thread.
class PackImage final
{
public:
    enum class Lookup { Found, Evicted, None };

    PackImage() = default;
    Q_DISABLE_COPY_MOVE(PackImage)

    // Replaces the cached entry; a refused insertion leaves no image.
    void store(const QImage& image);
    // Found: `pixmap` holds the cached image. Evicted: an image was cached but the cache dropped it.
    Lookup find(QPixmap* pixmap) const;

    // The pixmap at `size` with `mode`; a 0 by 0 size leaves it as it is.
    static QPixmap scaled(const QPixmap& pixmap, QSize size, Qt::AspectRatioMode mode);

private:
    mutable QMutex m_lock;
    QPixmapCache::Key m_key;
    bool m_wasCached = false;
};
