#pragma once

#include <QString>

namespace Platform {
// The mounted volume that holds a path, as the system reports it.
struct Volume
{
    QString typeName;  // as the mount table names it, for example "ext4" or "btrfs"
    QString name;
    QString rootPath;
    int blockSize = 0;
    qint64 bytesAvailable = 0;
    qint64 bytesFree = 0;
    qint64 bytesTotal = 0;
};

// The path must exist; an invalid volume (empty root) otherwise.
Volume volumeOf(const QString& existingPath);
}  // namespace Platform
