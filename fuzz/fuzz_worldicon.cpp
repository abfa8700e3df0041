// A world's icon.png: any bytes decode to nothing or to a picture within the shown bound, and a file past the
// size bound is never decoded.
#include <QImage>

#include "FuzzSupport.h"
#include "worlds/WorldIcon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QImage image = WorldIcon::decode(bytes);
    if (image.isNull())
        return 0;
    FUZZ_CHECK(bytes.size() <= WorldIcon::maxFileBytes, QString::number(bytes.size()));
    FUZZ_CHECK(image.width() <= WorldIcon::shownBound.width() && image.height() <= WorldIcon::shownBound.height(),
               QString("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}
