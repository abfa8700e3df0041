// CurseForge pack manifests. A read either throws the reader's exception or gives a loaded manifest of the one
// known type and version whose file map is keyed by each file's own id.
#include "FuzzSupport.h"
#include "modpacks/curseforge/FlameManifest.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Flame::Manifest manifest;
    try {
        Flame::addFiles(manifest, Flame::readManifest(manifest, Fuzz::bytes(data, size)));
    } catch (const Json::JsonException&) {
        FUZZ_CHECK(!manifest.isLoaded, "loaded after a throw");
        return 0;
    }
    FUZZ_CHECK(manifest.isLoaded, "not loaded");
    FUZZ_CHECK(manifest.manifestType == "minecraftModpack", manifest.manifestType);
    FUZZ_CHECK(manifest.manifestVersion == 1, QString::number(manifest.manifestVersion));
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it)
        FUZZ_CHECK(it.key() == it->fileId, QString::number(it.key()));
    return 0;
}
