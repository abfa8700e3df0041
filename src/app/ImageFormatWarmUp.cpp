#include "ImageFormatWarmUp.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace ImageFormatWarmUp {
void start(QObject* owner, std::function<void()> thenDecode)
{
    PoolHandOff::start(Platform::workPool(), owner, [thenDecode]() -> std::function<void()> {
        // A format that Qt reads itself and no plugin names: the reader asks every plugin in turn.
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader reader(&empty, "png");
        reader.canRead();
        if (thenDecode)
            thenDecode();
        return [] {};
    });
}
}  // namespace ImageFormatWarmUp
