/*
 * Decodes a picture from a path or an open device through one shared routine, which asks the
 * reader to shrink it before any pixels are read.
 */
#include "ImageFile.h"

#include <QImageReader>

#include "util/MainThreadCheck.h"

namespace FS {

namespace {
QImage readScaled(QImageReader& reader, QSize bound)
{
    QSize size = reader.size();
    // Scaled while decoding: a large picture is never held whole.
    if (bound.isValid() && size.isValid() && (size.width() > bound.width() || size.height() > bound.height())) {
        size.scale(bound, Qt::KeepAspectRatio);
        // A 2000x1 picture bound to 100x100 scales to 100x0; the 1x1 floor makes that 100x1, so
        // the picture is not lost.
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    return reader.read();
}
}  // namespace

QImage readImageFile(const QString& path, QSize bound)
{
    MainThreadCheck::warnIfMain("decoding a picture file");
    QImageReader reader(path);
    return readScaled(reader, bound);
}

QImage decodeImage(QIODevice* device, const QByteArray& format, QSize bound)
{
    QImageReader reader(device, format);
    return readScaled(reader, bound);
}

}  // namespace FS
