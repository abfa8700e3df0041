#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The picture a world folder keeps of itself (its icon.png), read with the world on the pool so that painting
// the list never waits for the disk.
namespace WorldIcon {
// Bigger files are not read; bigger pictures are scaled down to fit `shownBound`.
constexpr qint64 maxFileBytes = 1 << 20;
constexpr QSize shownBound{128, 128};
// Larger announced sizes are refused before anything is decoded.
constexpr QSize maxPixels{4096, 4096};

// Null when the file is missing, a link, too big or no picture. Not on the GUI thread.
QImage read(const QString& path);
// The decode of bytes already read, with the same bounds.
QImage decode(const QByteArray& bytes);
}  // namespace WorldIcon
