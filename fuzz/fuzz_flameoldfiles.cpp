// CurseForge's answer about the files an older pack version installed, which an update removes. Every path a
// removal is pointed at stays one plain name inside its target folder.
#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modpacks/curseforge/FlameOldFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto files = Flame::readOldFiles(Fuzz::bytes(data, size), &error);
    if (!files) {
        FUZZ_CHECK(!error.isEmpty(), QString::fromUtf8(Fuzz::bytes(data, size)));
        return 0;
    }
    for (const ModPlatform::IndexedVersion& file : *files) {
        if (const std::optional<QString> path = Flame::oldFilePath("mods", file.fileName))
            FUZZ_CHECK(FS::ConfinedPath::isOneName(file.fileName) && *path == "mods/" + file.fileName, *path);
    }
    return 0;
}
