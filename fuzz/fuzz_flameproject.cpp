// CurseForge project replies: a search page, one project as the project request reads it, and the category
// list. Whatever is read names the project's metadata file and icon by one plain name.
#include <QJsonDocument>
#include <QUrl>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/flame/FlameAPI.h"
#include "net/NetContext.h"

namespace {
void checkProject(const ModPlatform::IndexedPack& pack)
{
    FUZZ_CHECK(pack.slug.isEmpty() || FS::ConfinedPath::isOneName(pack.slug), pack.slug);
    FUZZ_CHECK(pack.logoName.isEmpty() || FS::ConfinedPath::isOneName(pack.logoName), pack.logoName);
    for (const QString& address : {pack.logoUrl, pack.websiteUrl}) {
        const QString scheme = QUrl(address, QUrl::TolerantMode).scheme();
        FUZZ_CHECK(address.isEmpty() || scheme == "https" || scheme == "http", address);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    FlameAPI::loadModCategories(bytes);
    std::optional<QJsonDocument> document = PlatformReplyReader::parse(bytes, "fuzz", nullptr);
    if (!document)
        return 0;
    const Net::Context net;
    const FlameAPI api(net);
    const PlatformReplyReader reader(api);
    for (const ModPlatform::IndexedPack::Ptr& pack : reader.searchHits(*document)) {
        FUZZ_CHECK(pack->provider == ModPlatform::ResourceProvider::FLAME, pack->slug);
        checkProject(*pack);
    }
    ModPlatform::IndexedPack pack;
    reader.projectInfo(*document, pack);
    checkProject(pack);
    return 0;
}
