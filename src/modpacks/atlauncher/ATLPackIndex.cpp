#include "ATLPackIndex.h"

#include <QJsonArray>
#include <QRegularExpression>

#include "util/Json.h"

namespace ATLauncher {

void loadIndexedPack(IndexedPack& pack, QJsonObject& object)
{
    pack.id = Json::requireIsType<int>(object, "id");
    pack.position = Json::requireIsType<int>(object, "position");
    pack.name = Json::requireIsType<QString>(object, "name");
    pack.type = Json::requireIsType<QString>(object, "type") == "private" ? PackType::Private : PackType::Public;
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(object, "versions")) {
        const QJsonObject element = Json::requireIsType<QJsonObject>(value, "Value");
        IndexedVersion version;
        version.version = Json::requireIsType<QString>(element, "version");
        version.minecraft = Json::requireIsType<QString>(element, "minecraft");
        pack.versions << version;
    }
    pack.system = object.value("system").toBool();
    pack.description = object.value("description").toString();

    static const QRegularExpression notLetterOrDigit("[^A-Za-z0-9]");
    pack.safeName = Json::requireIsType<QString>(object, "name").remove(notLetterOrDigit).toLower() + ".png";
}

void loadShareCodeResponse(ShareCodeResponse& response, QJsonObject& object)
{
    response.error = Json::requireIsType<bool>(object, "error");
    response.code = Json::requireIsType<int>(object, "code");
    if (object.contains("message") && !object.value("message").isNull())
        response.message = Json::requireIsType<QString>(object, "message");
    if (response.error)
        return;
    const QJsonObject data = Json::requireIsType<QJsonObject>(object, "data");
    response.data.pack = Json::requireIsType<QString>(data, "pack");
    response.data.version = Json::requireIsType<QString>(data, "version");
    const QJsonObject mods = Json::requireIsType<QJsonObject>(data, "mods");
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(mods, "optional")) {
        const QJsonObject element = Json::requireIsType<QJsonObject>(value, "Value");
        ShareCodeMod mod;
        mod.selected = Json::requireIsType<bool>(element, "selected");
        mod.name = Json::requireIsType<QString>(element, "name");
        response.data.mods.optional << mod;
    }
}

}  // namespace ATLauncher
