// Modrinth search replies and category lists. Every hit that is read has an id and a slug that names one
// plain file.
#include <QJsonDocument>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "net/NetContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    ModrinthAPI::loadModCategories(bytes);
    std::optional<QJsonDocument> document = PlatformReplyReader::parse(bytes, "fuzz", nullptr);
    if (!document)
        return 0;
    const Net::Context net;
    const ModrinthAPI api(net);
    for (const ModPlatform::IndexedPack::Ptr& pack : PlatformReplyReader(api).searchHits(*document)) {
        FUZZ_CHECK(!pack->projectId.toString().isEmpty(), pack->name);
        FUZZ_CHECK(pack->slug.isEmpty() || FS::ConfinedPath::isOneName(pack->slug), pack->slug);
        FUZZ_CHECK(pack->logoName.isEmpty() || FS::ConfinedPath::isOneName(pack->logoName), pack->logoName);
    }
    return 0;
}
