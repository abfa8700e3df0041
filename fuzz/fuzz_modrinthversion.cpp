// Modrinth version replies: a version list, one version, and the candidates of a dependency. A version that
// is offered for download has an id, a web address and a file name that is one plain name.
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "net/NetContext.h"
#include "util/Json.h"

namespace {
void checkOffered(const ModPlatform::IndexedVersion& version)
{
    // An empty address means that nothing is offered, so a default version passes. Callers that
    // need an address have to check for it themselves.
    if (version.downloadUrl.isEmpty())
        return;
    const QUrl url(version.downloadUrl, QUrl::TolerantMode);
    FUZZ_CHECK(url.scheme() == "https" || url.scheme() == "http", version.downloadUrl);
    FUZZ_CHECK(FS::ConfinedPath::isOneName(version.fileName), version.fileName);
    FUZZ_CHECK(version.fileId.isValid(), version.downloadUrl);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QJsonDocument> document = PlatformReplyReader::parse(Fuzz::bytes(data, size), "fuzz", nullptr);
    if (!document)
        return 0;
    // Each object is built from the one before it. Destruction runs in reverse, so none outlives
    // what it was built from.
    const Net::Context net;
    const ModrinthAPI api(net);
    const PlatformReplyReader reader(api);

    const QList<ModPlatform::IndexedVersion> versions =
        reader.versions(*document, QString("fuzz"), ModPlatform::ResourceType::Mod);
    for (const ModPlatform::IndexedVersion& version : versions) {
        // Every version in a list must carry an address. This needs its own check, because
        // checkOffered returns early on an empty one.
        FUZZ_CHECK(!version.downloadUrl.isEmpty(), version.fileName);
        checkOffered(version);
    }

    ResourceAPI::DependencySearchArgs dependencyArgs;
    dependencyArgs.dependency.projectId = QString("fuzz");
    dependencyArgs.dependency.versionId = QString("v");
    dependencyArgs.loader = ModPlatform::Fabric;
    // Here an empty address is acceptable: it is how checkOffered sees a reply with no fitting
    // candidate.
    checkOffered(reader.dependencyVersion(*document, dependencyArgs));

    // For a document that holds an array, object() gives an empty object, so the loader then runs
    // on one without any keys.
    QJsonObject object = document->object();
    // A JsonException counts as a proper refusal of the input. An exception of another type is not
    // caught here and ends the run as a failure.
    try {
        checkOffered(Modrinth::loadIndexedPackVersion(object, "sha512", "fabric"));
    } catch (const Json::JsonException&) {
    }
    return 0;
}
