// Mod descriptors as found in dropped jars (Fabric, Quilt, LiteLoader, nil mods). Whatever the input, a reading
// ends with a record, no loader-owned id is listed as a dependency, and a nil mod's id is its file name.
#include "FuzzSupport.h"
#include "resources/FabricModInfo.h"
#include "resources/LiteModInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents = Fuzz::bytes(data, size);
    const ModDetails fabric = ModUtils::ReadFabricModInfo(contents);
    for (const QString& id : fabric.dependencies)
        FUZZ_CHECK(id != "minecraft" && id != "fabricloader" && !id.startsWith("fabric-"), id);
    const ModDetails quilt = ModUtils::ReadQuiltModInfo(contents);
    for (const QString& id : quilt.dependencies)
        FUZZ_CHECK(id != "minecraft" && !id.startsWith("quilt_"), id);
    ModUtils::ReadLiteModInfo(contents);
    const ModDetails nil = ModUtils::ReadNilModInfo(contents, "fuzz.nilmod.css");
    FUZZ_CHECK(nil.mod_id == "fuzz", nil.mod_id);
    return 0;
}
