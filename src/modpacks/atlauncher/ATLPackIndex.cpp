/*
 * Fills the pack index and share code structures from parsed JSON. Required members are checked as
 * they are read, so the first one that is missing or of the wrong type ends the load with an
 * exception and leaves the target partly filled. Index entries try a cheap direct read first,
 * while share code answers always use the checked reader.
 */
#include "ATLPackIndex.h"

#include <QJsonArray>
#include <limits>

#include "util/Json.h"

namespace ATLauncher {
namespace {
// The whole index is read at once: well-formed members skip the checked reader, which builds its error
// texts up front; anything else goes through it and fails with its message.
QString atlIndexText(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : Json::requireIsType<QString>(object, key);
}

// Takes the short way only for a whole number that fits an int: 7.0 gives 7, while 7.5 and
// 3000000000 go on to the checked reader.
int atlIndexInteger(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast, because converting a double that does not fit an
        // int is undefined in C++.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() &&
            number == double(int(number)))
            return int(number);
    }
    return Json::requireIsType<int>(object, key);
}

// Keeps ASCII letters, lower-cased, and digits: "Pack A: Two 2" becomes "packatwo2.png".
QString atlIndexSafeName(const QString& name)
{
    QString safe;
    safe.reserve(name.size() + 4);
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            safe += QChar(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            safe += c;
    }
    return safe + ".png";
}
}  // namespace

void loadIndexedPack(IndexedPack& pack, QJsonObject& object)
{
    pack.id = atlIndexInteger(object, QLatin1StringView("id"));
    pack.position = atlIndexInteger(object, QLatin1StringView("position"));
    pack.name = atlIndexText(object, QLatin1StringView("name"));
    // Any text other than exactly "private" makes the pack public.
    pack.type = atlIndexText(object, QLatin1StringView("type")) == "private" ? PackType::Private : PackType::Public;
    const QJsonValue versions = object.value(QLatin1StringView("versions"));
    const QJsonArray list =
        versions.isArray() ? versions.toArray() : Json::requireIsType<QJsonArray>(object, "versions");
    pack.versions.reserve(list.size());
    for (const QJsonValue& value : list) {
        const QJsonObject element =
            value.isObject() ? value.toObject() : Json::requireIsType<QJsonObject>(value, "Value");
        IndexedVersion version;
        version.version = atlIndexText(element, QLatin1StringView("version"));
        version.minecraft = atlIndexText(element, QLatin1StringView("minecraft"));
        pack.versions << version;
    }
    // These two are optional: a missing member or one of another type gives false or an empty
    // text, not an exception.
    pack.system = object.value(QLatin1StringView("system")).toBool();
    pack.description = object.value(QLatin1StringView("description")).toString();
    pack.safeName = atlIndexSafeName(pack.name);
}

void loadShareCodeResponse(ShareCodeResponse& response, QJsonObject& object)
{
    response.error = Json::requireIsType<bool>(object, "error");
    response.code = Json::requireIsType<int>(object, "code");
    // The message may be absent or null, but any other type still throws.
    if (object.contains("message") && !object.value("message").isNull())
        response.message = Json::requireIsType<QString>(object, "message");
    // An error answer need not carry data, so response.data stays untouched.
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
