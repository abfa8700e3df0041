// A legacy FTB pack list as the pack fetch reads it: either refused whole, appending nothing, or read into
// packs whose versions hold no empty entry and that are broken exactly when no version is left.
#include "FuzzSupport.h"
#include "modpacks/legacyftb/LegacyFTBPackFetchTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LegacyFTB::ModpackList packs{LegacyFTB::Modpack{}};
    const bool ok =
        LegacyFTB::PackFetchTask::parseAndAddPacks(Fuzz::bytes(data, size), LegacyFTB::PackType::Private, packs);
    FUZZ_CHECK(ok || packs.size() == 1, QString::number(packs.size()));
    for (qsizetype i = 1; i < packs.size(); ++i) {
        const LegacyFTB::Modpack& pack = packs.at(i);
        FUZZ_CHECK(!pack.oldVersions.contains(QString()), pack.name);
        FUZZ_CHECK(pack.broken == pack.oldVersions.isEmpty(), pack.name);
        FUZZ_CHECK(pack.type == LegacyFTB::PackType::Private && pack.packCode.isEmpty(), pack.name);
    }
    return 0;
}
