// The FTB App's logo file of an instance: a type byte, then a picture. The reader never throws and gives
// either nothing or a picture that fits the size asked for.
#include <QFile>

#include "FuzzSupport.h"
#include "modpacks/ftbapp/FTBAppInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::freshScratchFolder() + "/logo";
    const QByteArray bytes = Fuzz::bytes(data, size);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const QSize bound(32, 32);
    const QImage image = FTBImportAPP::loadFTBIcon(path, bound);
    FUZZ_CHECK(image.isNull() || (image.width() <= bound.width() && image.height() <= bound.height()),
               QString("%1x%2").arg(image.width()).arg(image.height()));
    return 0;
}
