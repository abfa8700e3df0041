/*
 * Turns the raw bytes of a Fabric or Quilt mod description into a ModDetails value. Both readers
 * share the helpers for schema numbers, licenses and icons. The Fabric reader is lenient: a value
 * that is missing or of the wrong type mostly becomes an empty one. The Quilt reader insists on
 * certain values and stops at the first that fails, keeping what it had read by then.
 */
#include "FabricModInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "util/Json.h"

namespace {
// A missing key and a value that is not a string both give an empty string, so callers need no
// check for optional text.
QString stringOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

QJsonObject objectOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

// A whole number that fits 32 bits, else 0.
int schemaVersion(const QJsonValue& value)
{
    // A version written as text, such as "1", is not a number and counts as 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range first: converting a number beyond it to an integer is undefined.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        return 0;
    // The conversion drops any fraction, and comparing back detects it: 1.5 becomes 1, which
    // differs from 1.5, so the result is 0, while 1.0 gives 1.
    const int whole = int(number);
    return double(whole) == number ? whole : 0;
}

ModLicense licenseFromObject(const QJsonObject& object)
{
    return {stringOf(object, "name"), stringOf(object, "id"), stringOf(object, "url"), stringOf(object, "description")};
}

// Accepts a string, an object or an array mixing both, and appends to the list. Values of other
// types are passed over without a word.
void readLicenses(const QJsonValue& value, QList<ModLicense>& licenses)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (element.isString())
                licenses.append(ModLicense(element.toString()));
            else if (element.isObject())
                licenses.append(licenseFromObject(element.toObject()));
        }
    } else if (value.isString()) {
        licenses.append(ModLicense(value.toString()));
    } else if (value.isObject()) {
        licenses.append(licenseFromObject(value.toObject()));
    }
}

// A path, or a map from image size ("64" or "64x64") to path: the largest size wins.
QString readIcon(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (!value.isObject())
        return {};
    const QJsonObject sizes = value.toObject();
    int largest = 0;
    QString chosen;
    // Keys come in text order, not by number, so each is compared as a number: with "128x128" and
    // "32" the first sets 128 and the second is not larger, so the 128 path stays.
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        bool ok = false;
        const int size = it.key().section('x', 0, 0).toInt(&ok, 10);
        if (ok && size > largest) {
            largest = size;
            chosen = it.value().toString();
        }
    }
    // No key held a positive size: the first entry serves as the icon, and an empty map gives no
    // path.
    if (largest > 0)
        return chosen;
    return sizes.isEmpty() ? QString() : sizes.begin().value().toString();
}
}  // namespace

namespace ModUtils {

ModDetails ReadFabricModInfo(const QByteArray& contents)
{
    // Bytes that are not valid JSON give an empty object, so every field below ends up empty and
    // no error is raised.
    const QJsonObject object = QJsonDocument::fromJson(contents).object();
    ModDetails details;
    const int schema = object.contains("schemaVersion") ? schemaVersion(object.value("schemaVersion")) : 0;
    details.mod_id = stringOf(object, "id");
    details.version = stringOf(object, "version");
    // The id stands in only when the key is absent; a name present but not a string leaves the
    // name empty.
    details.name = object.contains("name") ? stringOf(object, "name") : details.mod_id;
    details.description = stringOf(object, "description");
    if (schema <= 0)
        return details;

    // An author is either a plain string or an object with a name.
    for (const QJsonValue& author : object.value("authors").toArray())
        details.authors.append(author.isObject() ? stringOf(author.toObject(), "name") : author.toString());
    if (object.contains("contact")) {
        const QJsonObject contact = objectOf(object, "contact");
        if (contact.contains("homepage"))
            details.homepage = stringOf(contact, "homepage");
        if (contact.contains("issues"))
            details.issueTracker = stringOf(contact, "issues");
    }
    if (object.contains("license"))
        readLicenses(object.value("license"), details.licenses);
    if (object.contains("icon"))
        details.iconFile = readIcon(object.value("icon"));
    if (object.value("depends").isObject()) {
        const QJsonObject depends = objectOf(object, "depends");
        // Only the keys matter here: they are the ids, and the version ranges they map to are not
        // kept.
        for (auto it = depends.begin(); it != depends.end(); ++it) {
            const QString id = it.key();
            // The game, the loader and ids such as "fabric-api" are not listed as dependencies.
            if (id == "fabricloader" || id == "minecraft" || id.startsWith("fabric-"))
                continue;
            details.dependencies.append(id);
        }
    }
    return details;
}

// Fields are filled in the order they are read, so a failure leaves the earlier ones in the
// result: a homepage that is not a string still gives id, version, name, description and authors,
// but no license, icon or dependencies.
ModDetails ReadQuiltModInfo(const QByteArray& contents)
{
    ModDetails details;
    try {
        const QJsonObject object = Json::requireObject(QJsonDocument::fromJson(contents), "quilt.mod.json");
        // Another schema version gives wholly empty details and, unlike a failed requirement, logs
        // nothing.
        if (schemaVersion(object.value("schema_version")) != 1)
            return {};
        const QJsonObject loader = Json::requireIsType<QJsonObject>(object.value("quilt_loader"), "Quilt mod info");
        details.mod_id = Json::requireIsType<QString>(loader.value("id"), "Mod ID");
        details.version = Json::requireIsType<QString>(loader.value("version"), "Mod version");

        const QJsonObject metadata = objectOf(loader, "metadata");
        details.name = metadata.value("name").isString() ? stringOf(metadata, "name") : details.mod_id;
        details.description = stringOf(metadata, "description");
        // The contributors object maps names to roles; the names are kept and the roles dropped.
        details.authors = objectOf(metadata, "contributors").keys();

        const QJsonObject contact = objectOf(metadata, "contact");
        if (contact.contains("homepage"))
            details.homepage = Json::requireIsType<QString>(contact.value("homepage"), "Value");
        if (contact.contains("issues"))
            details.issueTracker = Json::requireIsType<QString>(contact.value("issues"), "Value");

        if (metadata.contains("license"))
            readLicenses(metadata.value("license"), details.licenses);
        if (metadata.contains("icon"))
            details.iconFile = readIcon(metadata.value("icon"));

        if (loader.value("depends").isArray()) {
            for (const QJsonValue& element : loader.value("depends").toArray()) {
                QString id;
                if (element.isString()) {
                    id = element.toString();
                } else if (element.isObject()) {
                    const QJsonObject dependency = element.toObject();
                    // Only a literal true makes a dependency optional; the text "true" leaves it
                    // required.
                    if (dependency.contains("optional") && dependency.value("optional") == QJsonValue(true))
                        continue;
                    id = stringOf(dependency, "id");
                } else {
                    continue;
                }
                if (id == "minecraft" || id.startsWith("quilt_"))
                    continue;
                details.dependencies.append(id);
            }
        }
    } catch (const Json::JsonException& e) {
        qWarning() << "Unable to parse mod info:" << e.cause();
    }
    return details;
}

}  // namespace ModUtils
