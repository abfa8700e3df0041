// Fabric and Quilt mod descriptors as found in dropped jars. Whatever the input, a reading ends with a record, and
// no loader-owned id is listed as a dependency.
#include "FuzzSupport.h"
#include "resources/FabricModInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents = Fuzz::bytes(data, size);
    const ModDetails fabric = ModUtils::ReadFabricModInfo(contents);
    for (const QString& id : fabric.dependencies)
        FUZZ_CHECK(id != "minecraft" && id != "fabricloader" && !id.startsWith("fabric-"), id);
    const ModDetails quilt = ModUtils::ReadQuiltModInfo(contents);
    for (const QString& id : quilt.dependencies)
        FUZZ_CHECK(id != "minecraft" && !id.startsWith("quilt_"), id);
    return 0;
}
