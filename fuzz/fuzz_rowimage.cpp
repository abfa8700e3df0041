// The images of resource rows read from an archive: a mod's icon and a pack's "pack.png". A read never fails
// loudly, and an image it answers is in the form the rows cache, 64 pixels on its shorter side.
#include <QFile>
#include <QImage>

#include "FuzzSupport.h"
#include "resources/DataPackUtils.h"
#include "resources/ModUtils.h"
#include "resources/TexturePackUtils.h"

namespace {
void checkCachedForm(const QImage& image, const char* reader)
{
    if (!image.isNull())
        FUZZ_CHECK(qMin(image.width(), image.height()) == 64,
                   QString("%1: %2x%3").arg(reader).arg(image.width()).arg(image.height()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::freshScratchFolder() + "/input.zip";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Fuzz::bytes(data, size)) != qint64(size))
        return 0;
    file.close();
    checkCachedForm(ModUtils::readIcon(path, ResourceType::ZIPFILE, "icon.png"), "mod icon");
    checkCachedForm(DataPackUtils::readImage(path, ResourceType::ZIPFILE), "data pack");
    checkCachedForm(TexturePackUtils::readImage(path, ResourceType::ZIPFILE), "texture pack");
    return 0;
}
