// Modrinth project replies, as the project request reads them: the project and its extra data, with or
// without a "data" wrapper. Whatever is read names the project's metadata file and icon by one plain name.
#include <QJsonDocument>
#include <QUrl>

#include "FuzzSupport.h"
#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "net/NetContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QJsonDocument> document = PlatformReplyReader::parse(Fuzz::bytes(data, size), "fuzz", nullptr);
    if (!document)
        return 0;
    const Net::Context net;
    const ModrinthAPI api(net);
    ModPlatform::IndexedPack pack;
    PlatformReplyReader(api).projectInfo(*document, pack);
    FUZZ_CHECK(pack.slug.isEmpty() || FS::ConfinedPath::isOneName(pack.slug), pack.slug);
    FUZZ_CHECK(pack.logoName.isEmpty() || FS::ConfinedPath::isOneName(pack.logoName), pack.logoName);
    const QString logoScheme = QUrl(pack.logoUrl, QUrl::TolerantMode).scheme();
    FUZZ_CHECK(pack.logoUrl.isEmpty() || logoScheme == "https" || logoScheme == "http", pack.logoUrl);
    return 0;
}
