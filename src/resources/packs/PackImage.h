#pragma once

#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>

// A pack's image, kept as one 64 by 64 (expanding) entry of the shared pixmap cache. The lock guards only the
// swap of the key and the flags: no cache call runs under it, since the cache runs every call on the GUI thread.
class PackImage final
{
public:
    // Evicted: the cache dropped the image, found now; Wanted: found so before, and not stored again since.
    enum class Lookup { Found, Evicted, Wanted, None };

    PackImage() = default;
    Q_DISABLE_COPY_MOVE(PackImage)

    // Replaces the cached entry; a null image, or a refused insertion, leaves none.
    void store(const QImage& image);
    // Found: `pixmap` holds the cached image.
    Lookup find(QPixmap* pixmap) const;
    // Whether a find saw the image dropped and none has been stored since.
    bool wanted() const;

    // The found pixmap at `size` with `mode`; a 0 by 0 size leaves it as it is. Rows are painted again and again:
    // the last scaled form is kept until the pixmap, the size or the mode changes. GUI thread only.
    QPixmap scaled(const QPixmap& pixmap, QSize size, Qt::AspectRatioMode mode) const;

private:
    mutable QMutex m_lock;
    QPixmapCache::Key m_key;
    mutable bool m_cached = false;
    mutable bool m_wanted = false;
    mutable QPixmap m_scaled;
    mutable qint64 m_scaledFrom = 0;
    mutable QSize m_scaledSize;
    mutable Qt::AspectRatioMode m_scaledMode = Qt::IgnoreAspectRatio;
};
