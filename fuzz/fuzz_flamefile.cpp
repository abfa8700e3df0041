// CurseForge file replies: a project's file list, as the version request and the file list reader read it,
// the candidates of a dependency, and one file. A file's name is empty or one plain name, and an address it
// offers is http(s).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameModIndex.h"
#include "net/NetContext.h"
#include "util/Json.h"

namespace {
// Shared by every reader below. An entry with neither name nor address passes, so a caller that
// needs one of them must check that itself.
void checkFile(const ModPlatform::IndexedVersion& version)
{
    FUZZ_CHECK(version.fileName.isEmpty() || FS::ConfinedPath::isOneName(version.fileName), version.fileName);
    if (version.downloadUrl.isEmpty())
        return;
    const QString scheme = QUrl(version.downloadUrl, QUrl::TolerantMode).scheme();
    FUZZ_CHECK(scheme == "https" || scheme == "http", version.downloadUrl);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QJsonDocument> document = PlatformReplyReader::parse(Fuzz::bytes(data, size), "fuzz", nullptr);
    if (!document)
        return 0;
    // Each object is built from the one before and destroyed in reverse order, so none outlives
    // what it was built from.
    const Net::Context net;
    const FlameAPI api(net);
    const PlatformReplyReader reader(api);

    for (const ModPlatform::ResourceType type :
         {ModPlatform::ResourceType::Mod, ModPlatform::ResourceType::TexturePack}) {
        for (const ModPlatform::IndexedVersion& version : reader.versions(*document, 7, type)) {
            // Stricter than checkFile: a listed version must have an address, so the early return
            // there is never taken for these.
            FUZZ_CHECK(version.fileId.isValid() && !version.downloadUrl.isEmpty(), version.fileName);
            checkFile(version);
        }
    }

    ResourceAPI::DependencySearchArgs dependencyArgs;
    dependencyArgs.dependency.projectId = 7;
    dependencyArgs.loader = ModPlatform::Forge;
    checkFile(reader.dependencyVersion(*document, dependencyArgs));

    ModPlatform::IndexedPack pack;
    // A missing or non-array "data", or a root that is an array, gives an empty list here instead
    // of an error.
    QJsonArray files = document->object().value("data").toArray();
    try {
        FlameMod::loadIndexedPackVersions(pack, files);
        for (const ModPlatform::IndexedVersion& version : pack.versions)
            checkFile(version);
    } catch (const Json::JsonException&) {
        // The pack starts out fresh, so a set flag would mean that a half-read list passes for a
        // complete one.
        FUZZ_CHECK(!pack.versionsLoaded, "versions loaded after a throw");
    }

    // The root object itself is read as the file here, not its "data" member.
    QJsonObject object = document->object();
    try {
        checkFile(FlameMod::loadIndexedPackVersion(object));
    } catch (const Json::JsonException&) {
    }
    return 0;
}
