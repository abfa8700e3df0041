#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Pictures read from files for the window: decoded on the pool, already at the size they are shown, so the
// window only turns them into pixmaps.
namespace FS {
// The picture in the file at `path`, scaled down to fit `bound` keeping its shape (an invalid bound keeps its
// size); null when the file is missing or holds no picture. On the pool.
QImage readImageFile(const QString& path, QSize bound = {});
// The same for a picture in `format` (empty: told by its content) that `device` holds, which is no disk work.
QImage decodeImage(QIODevice* device, const QByteArray& format, QSize bound = {});
}  // namespace FS
