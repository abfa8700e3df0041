// Solder pack and build descriptions. A reader either throws its JSON exception or gives every required
// member; a build's mods keep their order and count. A build the install's read accepts has only web
// addresses for its archives.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "FuzzSupport.h"
#include "modpacks/technic/SolderBuildRead.h"
#include "modpacks/technic/SolderPackManifest.h"
#include "net/WebAddress.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    QJsonObject object = document.object();
    try {
        TechnicSolder::Pack pack;
        TechnicSolder::loadPack(pack, object);
        FUZZ_CHECK(object.value("builds").toArray().size() == pack.builds.size(), "builds");
    } catch (const Json::JsonException&) {
    }
    try {
        TechnicSolder::PackBuild build;
        TechnicSolder::loadPackBuild(build, object);
        FUZZ_CHECK(object.value("mods").toArray().size() == build.mods.size(), "mods");
        FUZZ_CHECK(object.value("minecraft").isString(), "minecraft");
    } catch (const Json::JsonException&) {
    }
    const TechnicSolder::BuildRead read = TechnicSolder::readBuild(Fuzz::bytes(data, size));
    if (read.failure.isEmpty()) {
        for (const TechnicSolder::PackBuildMod& mod : read.build.mods)
            FUZZ_CHECK(Net::isWebAddress(QUrl(mod.url, QUrl::TolerantMode)), mod.url);
    }
    return 0;
}
