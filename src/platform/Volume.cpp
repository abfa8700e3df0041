/*
 * Copies what QStorageInfo reports for the file system holding a path into a plain Volume, so
 * callers get a snapshot that does not refresh itself.
 */
#include "Volume.h"

#include <QStorageInfo>

namespace Platform {
Volume volumeOf(const QString& existingPath)
{
    const QStorageInfo storage(existingPath);
    Volume volume;
    volume.typeName = QString::fromUtf8(storage.fileSystemType());
    volume.name = storage.name();
    volume.rootPath = storage.rootPath();
    volume.blockSize = storage.blockSize();
    volume.bytesAvailable = storage.bytesAvailable();
    volume.bytesFree = storage.bytesFree();
    volume.bytesTotal = storage.bytesTotal();
    return volume;
}
}  // namespace Platform
