// level.dat: a world folder with any level.dat reads as a valid or invalid world without harm, and a valid
// one takes exactly the new name.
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
        // The folder takes a safe form of the name, so it is looked up rather than guessed.
        const QDir saves(QFileInfo(folder).absolutePath());
        const QStringList folders = saves.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        FUZZ_CHECK(folders.size() == 1, folders.join(", "));
        const World again{QFileInfo(saves.filePath(folders.first()))};
        FUZZ_CHECK(again.isValid(), folders.first());
        FUZZ_CHECK(again.name() == QStringLiteral("Renamed 😀"), again.name());
    }
    return 0;
}
