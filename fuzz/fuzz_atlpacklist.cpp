// The ATLauncher pack index as the pack list reads it: only public, non-system packs with a version are
// kept, or the whole index is refused with the reader's exception.
#include <QJsonDocument>

#include "FuzzSupport.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "modpacks/atlauncher/ATLPackListModel.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    try {
        const QList<ATLauncher::IndexedPack> packs = Atl::readListablePacks(document);
        FUZZ_CHECK(packs.size() <= document.array().size(), QString::number(packs.size()));
        for (const ATLauncher::IndexedPack& pack : packs) {
            FUZZ_CHECK(!pack.versions.isEmpty() && pack.type == ATLauncher::PackType::Public && !pack.system,
                       pack.name);
        }
    } catch (const Json::JsonException&) {
    }
    const QString tip = Atl::shortenedPackDescription(Fuzz::text(data, size));
    FUZZ_CHECK(tip.size() <= 100, tip);
    return 0;
}
