// ATLauncher version manifests (Configs.json): the reader either fills the record or throws its exception,
// and the type texts it keeps beside the parsed values give those values back. The install's read answers
// either a failure or the version the reader fills.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "modpacks/atlauncher/ATLManifestRead.h"
#include "modpacks/atlauncher/ATLPackManifest.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    QJsonObject root = document.object();
    const ATLauncher::ManifestRead read = ATLauncher::readManifest(Fuzz::bytes(data, size));
    ATLauncher::PackVersion version;
    try {
        ATLauncher::loadVersion(version, root);
    } catch (const Json::JsonException&) {
        FUZZ_CHECK(!read.failure.isEmpty(), "accepted");
        return 0;
    }
    FUZZ_CHECK(read.failure.isEmpty() && read.version.mods.size() == version.mods.size(), read.failure);
    for (const ATLauncher::VersionMod& mod : version.mods) {
        FUZZ_CHECK(mod.download == ATLauncher::parseDownloadType(mod.downloadRaw), mod.downloadRaw);
        FUZZ_CHECK(mod.type == ATLauncher::parseModType(mod.typeRaw) || mod.typeRaw == "forge", mod.typeRaw);
        FUZZ_CHECK(!mod.extractFolder.contains("%s%"), mod.extractFolder);
        FUZZ_CHECK(mod.effectivelyHidden == (mod.hidden || mod.library), mod.name);
    }
    for (const ATLauncher::VersionLibrary& library : version.libraries)
        FUZZ_CHECK(library.download == ATLauncher::parseDownloadType(library.downloadRaw), library.downloadRaw);
    return 0;
}
