// ATLauncher pack index elements and share-code answers: each reader fills its record or throws, and a
// pack's logo name is letters and digits with ".png".
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "modpacks/atlauncher/ATLPackIndex.h"
#include "util/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    static const QRegularExpression logoName("^[a-z0-9]*\\.png$");
    for (const QJsonValue& element : document.array()) {
        QJsonObject object = element.toObject();
        ATLauncher::IndexedPack pack;
        try {
            ATLauncher::loadIndexedPack(pack, object);
            FUZZ_CHECK(logoName.match(pack.safeName).hasMatch(), pack.safeName);
        } catch (const Json::JsonException&) {
        }
    }
    QJsonObject root = document.object();
    ATLauncher::ShareCodeResponse response;
    try {
        ATLauncher::loadShareCodeResponse(response, root);
        FUZZ_CHECK(!response.error || response.data.mods.optional.isEmpty(), response.message);
    } catch (const Json::JsonException&) {
    }
    return 0;
}
