// A user's icon file or a copied pack logo: any bytes. The decoder never throws and gives either nothing or
// a picture no larger than an icon may be.
#include "FuzzSupport.h"
#include "instances/IconFolderScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QImage image = IconScan::decodeIcon(Fuzz::bytes(data, size));
    FUZZ_CHECK(image.isNull() || (image.width() <= 4096 && image.height() <= 4096),
               QString("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}
