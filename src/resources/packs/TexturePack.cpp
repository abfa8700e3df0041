/*
 * Keeps a texture pack's description under its own lock and leaves the image to PackImage, which
 * does its own locking. Once image() has found the entry dropped, imageRead() offers a read, and
 * passing its result to setImage ends that state.
 */
#include "TexturePack.h"

#include <QDebug>
#include <QMutexLocker>

#include "resources/PixmapCache.h"
#include "resources/TexturePackUtils.h"

TexturePack::TexturePack(QObject* parent) : Resource(parent) {}

TexturePack::TexturePack(const QFileInfo& file) : Resource(file) {}

void TexturePack::setDescription(const QString& description)
{
    QMutexLocker lock(&m_dataLock);
    m_description = description;
}

QString TexturePack::description() const
{
    QMutexLocker lock(&m_dataLock);
    return m_description;
}

void TexturePack::setImage(const QImage& image) const
{
    m_image.store(image);
}

QPixmap TexturePack::image(QSize size, Qt::AspectRatioMode mode) const
{
    QPixmap pixmap;
    const PackImage::Lookup lookup = m_image.find(&pixmap);
    // Reported once per dropped image, so repeated paints do not log and mark the same miss again.
    if (lookup == PackImage::Lookup::Evicted) {
        qDebug() << "Texture Pack" << name() << "Had it's image evicted from the cache. reloading...";
        PixmapCache::markCacheMissByEviciton();
    }
    return lookup == PackImage::Lookup::Found ? m_image.scaled(pixmap, size, mode) : QPixmap();
}

std::function<QImage()> TexturePack::imageRead() const
{
    if (!m_image.wanted())
        return {};
    // Captures copies and not this, so the read does not depend on the pack still existing.
    return [path = fileinfo().filePath(), type = type()] { return TexturePackUtils::readImage(path, type); };
}

bool TexturePack::valid() const
{
    return !description().isEmpty();
}
