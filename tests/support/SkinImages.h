#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Skin images made by the tests: every pixel a colour of its own (so a moved pixel is told by its colour),
// or one colour throughout.
namespace SkinImages {
// Pixel (x, y) is opaque, red x * 4, green y * 4, blue 200.
inline QImage patterned(int width = 64, int height = 64)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 4) % 256, (y * 4) % 256, 200, 255));
    return image;
}

inline QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline bool write(const QString& path, const QImage& image)
{
    return image.save(path, "PNG");
}
}  // namespace SkinImages
