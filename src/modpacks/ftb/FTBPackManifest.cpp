/*
 * Turns parsed JSON of the FTB API into the plain records of the header. loadModpack() and
 * loadVersion() walk the keys in a fixed order through small typed readers: the strict ones throw
 * at a missing or mistyped key, the lenient ones fall back to 0. Nested arrays are first checked
 * as a whole by ftbObjects() and then read element by element. Nothing is caught here, so the
 * caller has to handle Json::JsonException and decide what to do with a partly filled record.
 */
#include "FTBPackManifest.h"

#include <QJsonArray>
#include <QRegularExpression>

#include "util/Json.h"

namespace FTB {

namespace {
int ftbInt(const QJsonObject& object, const QString& key)
{
    // Throws when the key is missing or holds another type; use ftbLenientInt() for a key the API
    // may leave out.
    return Json::requireIsType<int>(object, key);
}

// Time stamps come as 32-bit integers; the members are wide enough for what the API may send later.
qint64 ftbStamp(const QJsonObject& object, const QString& key)
{
    return Json::requireIsType<int>(object, key);
}

QString ftbString(const QJsonObject& object, const QString& key)
{
    return Json::requireIsType<QString>(object, key);
}

bool ftbBool(const QJsonObject& object, const QString& key)
{
    return Json::requireIsType<bool>(object, key);
}

// Optional integers: absent, of another type or not whole reads as 0.
int ftbLenientInt(const QJsonObject& object, const QString& key)
{
    // An absent key yields an undefined value, which is no double and so takes the same way out as
    // a string or null.
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The round trip through int drops the fraction, so 3.5 compares with 3 and reads as 0, while
    // 42.0 reads as 42.
    if (number != double(int(number)))
        return 0;
    return int(number);
}

QList<QJsonObject> ftbObjects(const QJsonObject& object, const QString& key)
{
    // The key itself is required, but its array may be empty. Every element is checked before the
    // first is handed back, so one that is no object throws before the caller has appended
    // anything from this array; the error then names, for example, "art element".
    QList<QJsonObject> elements;
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(object, key))
        elements << Json::requireIsType<QJsonObject>(value, key + " element");
    return elements;
}

void loadSpecs(Specs& specs, QJsonObject& object)
{
    // All three are required: a "specs" object lacking one of them fails the whole pack or
    // version.
    specs.id = ftbInt(object, "id");
    specs.minimum = ftbInt(object, "minimum");
    specs.recommended = ftbInt(object, "recommended");
}
}  // namespace

QString logoNameOf(const QString& packName)
{
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression notAsciiAlphanumeric("[^A-Za-z0-9]");
    // Works on a copy, as remove() changes the string in place. "Sky Pack 2!" and "Sky-Pack 2"
    // both become "skypack2.png"; a name without ASCII letters or digits becomes just ".png".
    return QString(packName).remove(notAsciiAlphanumeric).toLower() + ".png";
}

void loadModpack(Modpack& pack, QJsonObject& object)
{
    // The lists are appended to and never cleared, so pass a fresh record: loading twice into the
    // same one would double its art, authors, versions and tags.
    pack.id = ftbInt(object, "id");
    pack.name = ftbString(object, "name");
    // Derived from the name, so it has to follow the line that reads it.
    pack.logoName = logoNameOf(pack.name);
    pack.synopsis = ftbString(object, "synopsis");
    pack.description = ftbString(object, "description");
    pack.type = ftbString(object, "type");
    pack.featured = ftbBool(object, "featured");
    pack.installs = ftbInt(object, "installs");
    pack.plays = ftbInt(object, "plays");
    pack.updated = ftbStamp(object, "updated");
    // Optional, unlike "updated": a pack without it loads with 0.
    pack.refreshed = ftbLenientInt(object, "refreshed");

    for (const QJsonObject& element : ftbObjects(object, "art")) {
        Art art;
        art.id = ftbInt(element, "id");
        art.url = ftbString(element, "url");
        art.type = ftbString(element, "type");
        art.width = ftbInt(element, "width");
        art.height = ftbInt(element, "height");
        art.compressed = ftbBool(element, "compressed");
        art.sha1 = ftbString(element, "sha1");
        art.size = ftbLenientInt(element, "size");
        art.updated = ftbStamp(element, "updated");
        // Appended only when complete. If a later image throws, those before it stay in the record
        // and the broken one is left out.
        pack.art.append(art);
    }
    for (const QJsonObject& element : ftbObjects(object, "authors")) {
        Author author;
        author.id = ftbInt(element, "id");
        author.name = ftbString(element, "name");
        author.type = ftbString(element, "type");
        author.website = ftbString(element, "website");
        author.updated = ftbStamp(element, "updated");
        pack.authors.append(author);
    }
    // An empty "versions" array is accepted here; it is the list model that drops a pack without
    // versions.
    for (QJsonObject element : ftbObjects(object, "versions")) {
        VersionInfo info;
        info.id = ftbInt(element, "id");
        info.name = ftbString(element, "name");
        info.type = ftbString(element, "type");
        info.updated = ftbStamp(element, "updated");
        // Needs a named local, because loadSpecs() takes a non-const reference, which cannot bind
        // to a temporary.
        QJsonObject specs = Json::requireIsType<QJsonObject>(element, "specs");
        loadSpecs(info.specs, specs);
        pack.versions.append(info);
    }
    for (const QJsonObject& element : ftbObjects(object, "tags")) {
        Tag tag;
        tag.id = ftbInt(element, "id");
        tag.name = ftbString(element, "name");
        pack.tags.append(tag);
    }
}

// Follows the same rules as loadModpack(): a fresh record goes in, and a required key that is
// missing throws.
void loadVersion(Version& version, QJsonObject& object)
{
    version.id = ftbInt(object, "id");
    version.parent = ftbInt(object, "parent");
    version.name = ftbString(object, "name");
    version.type = ftbString(object, "type");
    version.installs = ftbInt(object, "installs");
    version.plays = ftbInt(object, "plays");
    version.updated = ftbStamp(object, "updated");
    version.refreshed = ftbLenientInt(object, "refreshed");
    QJsonObject specs = Json::requireIsType<QJsonObject>(object, "specs");
    loadSpecs(version.specs, specs);

    for (const QJsonObject& element : ftbObjects(object, "targets")) {
        VersionTarget target;
        target.id = ftbInt(element, "id");
        target.name = ftbString(element, "name");
        target.type = ftbString(element, "type");
        target.version = ftbString(element, "version");
        target.updated = ftbStamp(element, "updated");
        version.targets.append(target);
    }
    for (const QJsonObject& element : ftbObjects(object, "files")) {
        VersionFile file;
        file.id = ftbInt(element, "id");
        file.type = ftbString(element, "type");
        file.path = ftbString(element, "path");
        file.name = ftbString(element, "name");
        file.version = ftbString(element, "version");
        // Read without the strict helper: a missing, null or non-string "url" gives an empty
        // string, which marks a file to be found by its CurseForge ids, so it must not fail the
        // manifest.
        file.url = element.value("url").toString();
        file.sha1 = ftbString(element, "sha1");
        // 0 can mean that the manifest gave no usable size, not only that the file is empty.
        file.size = ftbLenientInt(element, "size");
        file.clientonly = ftbBool(element, "clientonly");
        file.serveronly = ftbBool(element, "serveronly");
        file.optional = ftbBool(element, "optional");
        file.updated = ftbStamp(element, "updated");
        // A "curseforge" that is no object reads as an empty one.
        const QJsonObject curseforge = element.value("curseforge").toObject();
        // Both ids are 0 when the file has no "curseforge" object, so 0 stands for no id.
        file.curseforgeProjectId = ftbLenientInt(curseforge, "project");
        file.curseforgeFileId = ftbLenientInt(curseforge, "file");
        version.files.append(file);
    }
}

}  // namespace FTB
