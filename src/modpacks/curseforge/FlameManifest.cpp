/*
 * Parses a pack's manifest from JSON into a Manifest and hands its file list back separately, for
 * addFiles to turn all or some of it into entries. The type and layout version are checked before
 * anything else is read. Required keys throw when missing or of the wrong type, while optional
 * ones fall back to a default.
 */
#include "FlameManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "filesystem/FileIO.h"
#include "util/Json.h"

namespace {
// Optional keys read leniently: absent or of another type gives the fallback.
QString flameManifestString(const QJsonObject& object, const QString& key, const QString& fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

bool flameManifestBool(const QJsonObject& object, const QString& key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

// Gives 0 for anything but a whole number that fits: 4096 gives 4096, while 4096.5, 3000000000 and
// the text "4096" all give 0.
qint32 flameManifestRam(const QJsonObject& object)
{
    const QJsonValue value = object.value("recommendedRam");
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range has to be tested before the cast below, as converting a double that does not fit
    // is undefined behaviour.
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max() ||
        std::fmod(number, 1) != 0)
        return 0;
    return static_cast<qint32>(number);
}

void loadFlameMinecraft(Flame::Minecraft& minecraft, const QJsonObject& object)
{
    minecraft.version = Json::requireIsType<QString>(object, "version");
    minecraft.libraries = flameManifestString(object, "libraries");
    // An absent list gives an empty array and so no loaders, but a listed loader that is no object
    // or lacks its id throws.
    for (const QJsonValue& item : object.value("modLoaders").toArray()) {
        const QJsonObject loader = Json::requireIsType<QJsonObject>(item, "Value");
        minecraft.modLoaders.append(
            {Json::requireIsType<QString>(loader, "id"), flameManifestBool(loader, "primary", false)});
    }
    minecraft.recommendedRam = flameManifestRam(object);
}
}  // namespace

namespace Flame {

QList<FileEntry> readManifestFile(Manifest& manifest, const QString& filepath)
{
    return readManifest(manifest, FS::readAtMost(filepath, maxManifestBytes));
}

QList<FileEntry> readManifest(Manifest& manifest, const QByteArray& data)
{
    const QJsonObject root = Json::requireObject(Json::requireDocument(data, "Document"), "Document");

    manifest.manifestType = Json::requireIsType<QString>(root, "manifestType");
    if (manifest.manifestType != "minecraftModpack")
        throw Json::JsonException("Not a modpack manifest!");
    manifest.manifestVersion = Json::requireIsType<int>(root, "manifestVersion");
    if (manifest.manifestVersion != 1)
        throw Json::JsonException(QString("Unknown manifest version (%1)").arg(manifest.manifestVersion));

    loadFlameMinecraft(manifest.minecraft, Json::requireIsType<QJsonObject>(root, "minecraft"));
    manifest.name = flameManifestString(root, "name", "Unnamed");
    manifest.version = flameManifestString(root, "version");
    manifest.author = flameManifestString(root, "author", "Anonymous");

    // A pack lists thousands of files: the keys are made once, not for every entry.
    const QString projectKey = QStringLiteral("projectID");
    const QString fileKey = QStringLiteral("fileID");
    const QString requiredKey = QStringLiteral("required");
    // A manifest without "files" is accepted and gives an empty list.
    const QJsonArray items = root.value("files").toArray();
    QList<FileEntry> entries;
    entries.reserve(items.size());
    for (const QJsonValue& item : items) {
        const QJsonObject object = Json::requireIsType<QJsonObject>(item);
        // Both ids must be there, or the whole reading ends in an exception. A file that does not
        // say whether it is required counts as required.
        entries.append({Json::requireIsType<int>(object, projectKey), Json::requireIsType<int>(object, fileKey),
                        flameManifestBool(object, requiredKey, true)});
    }

    manifest.overrides = flameManifestString(root, "overrides", "overrides");
    // Set after everything that can throw, so a true value means the reading reached its end. The
    // files are still missing from the manifest until addFiles is called.
    manifest.isLoaded = true;
    return entries;
}

void addFiles(Manifest& manifest, const QList<FileEntry>& entries)
{
    for (const FileEntry& entry : entries) {
        // Starts from the defaults, so until the resolution fills them the records are empty and
        // the target folder is "mods".
        File file;
        file.projectId = entry.projectId;
        file.fileId = entry.fileId;
        file.required = entry.required;
        // The file id alone is the key: project 5 with file 10, then project 6 with file 10,
        // leaves one entry, that of project 6.
        manifest.files.insert(file.fileId, std::move(file));
    }
}

}  // namespace Flame
