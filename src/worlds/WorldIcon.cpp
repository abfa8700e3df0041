#include "WorldIcon.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "filesystem/BoundedRead.h"
#include "util/MainThreadCheck.h"

namespace WorldIcon {
QImage read(const QString& path)
{
    MainThreadCheck::warnIfMain("reading a world's icon");
    // The game writes a plain file; a link may lead anywhere on the player's disk.
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile() || file.size() > maxFileBytes)
        return {};
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // A byte past the bound shows a file that grew since the look above.
    return decode(FS::readUpTo(in, maxFileBytes + 1));
}

QImage decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxFileBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid() || size.width() > maxPixels.width() || size.height() > maxPixels.height())
        return {};
    if (size.width() > shownBound.width() || size.height() > shownBound.height()) {
        size.scale(shownBound, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    return reader.read();
}
}  // namespace WorldIcon
