// level.dat: a world folder with any level.dat reads as a valid or invalid world without harm, and a valid
// one renames to exactly the new name.
#include <QDir>
#include <QFile>

#include "FuzzSupport.h"
#include "worlds/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = Fuzz::freshScratchFolder() + "/saves/world";
    QDir().mkpath(folder);
    QFile file(folder + "/level.dat");
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(Fuzz::bytes(data, size));
    file.close();

    World world{QFileInfo(folder)};
    (void)world.gameType().toLogString();
    if (world.isValid() && world.rename(QStringLiteral("Renamed 😀"))) {
        const QString renamed = QFileInfo(folder).absolutePath() + "/Renamed 😀";
        const World again{QFileInfo(renamed)};
        FUZZ_CHECK(again.isValid(), renamed);
        FUZZ_CHECK(again.name() == QStringLiteral("Renamed 😀"), again.name());
    }
    return 0;
}
