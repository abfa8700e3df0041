#pragma once

#include <QByteArray>

class QIODevice;

namespace FS {
// Up to `maxSize` bytes of an open device, from where it stands. QIODevice::read(maxSize) sets all of `maxSize`
// aside first, which for the generous bounds of small files (icons, pack files) maps and unmaps megabytes per file;
// this takes room for what the device says it holds and grows only with what comes.
QByteArray readUpTo(QIODevice& device, qint64 maxSize);
}  // namespace FS
