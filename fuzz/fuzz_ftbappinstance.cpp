// An FTB App instance folder whose "instance.json" and older ".ftbapp/version.json" hold the input. The
// reader never throws; a record it gives names the folder and a loader only with one of the four it knows.
#include <QDir>

#include "FuzzSupport.h"
#include "modpacks/ftbapp/FTBAppInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = Fuzz::freshScratchFolder();
    const QByteArray bytes = Fuzz::bytes(data, size);
    if (!QDir().mkpath(folder + "/.ftbapp") || !Fuzz::writeInput(folder + "/instance.json", bytes) ||
        !Fuzz::writeInput(folder + "/.ftbapp/version.json", bytes))
        return 0;
    const FTBImportAPP::Modpack pack = FTBImportAPP::parseDirectory(folder);
    FUZZ_CHECK(pack.path.isEmpty() || pack.path == folder, pack.path);
    if (pack.loaderType) {
        const auto type = *pack.loaderType;
        FUZZ_CHECK(type == ModPlatform::NeoForge || type == ModPlatform::Forge || type == ModPlatform::Fabric ||
                       type == ModPlatform::Quilt,
                   QString::number(type));
    }
    return 0;
}
