#include "filesystem/BoundedRead.h"

#include <QIODevice>
#include <algorithm>

namespace FS {
QByteArray readUpTo(QIODevice& device, qint64 maxSize)
{
    QByteArray data;
    // A byte more than the device holds shows that it grew meanwhile, and the reading goes on.
    const qint64 held = device.isSequential() ? device.bytesAvailable() : device.size() - device.pos();
    qint64 step = std::clamp<qint64>(held + 1, 1, std::max<qint64>(maxSize, 1));
    while (data.size() < maxSize) {
        const qint64 offset = data.size();
        const qint64 wanted = std::min(step, maxSize - offset);
        data.resize(offset + wanted);
        const qint64 got = device.read(data.data() + offset, wanted);
        data.resize(offset + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
        // A file read short is at its end; a stream may give more.
        if (got < wanted && !device.isSequential())
            break;
        step = std::max<qint64>(qint64(64) * 1024, data.size());
    }
    return data;
}
}  // namespace FS
