/*
 * Reads the JSON reply about a pack's old files into version records by file id, and builds from a
 * record's file name the path to remove. The two functions share no state;
 * FlamePackUpdate::askOldFiles runs the first on the pool, then the second on each record.
 */
#include "FlameOldFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "filesystem/ConfinedPath.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/flame/FlameModIndex.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace Flame {
std::optional<QMap<int, ModPlatform::IndexedVersion>> readOldFiles(const QByteArray& reply, QString* error)
{
    // An older version's answer holds a record of each of its files.
    if (reply.size() > 64 * 1024)
        MainThreadCheck::warnIfMain("JSON parse over 64 KiB");
    const std::optional<QJsonDocument> document =
        PlatformReplyReader::parse(reply, "Error while parsing JSON response from Flame files task at", error);
    if (!document)
        return std::nullopt;
    QMap<int, ModPlatform::IndexedVersion> files;
    try {
        const QJsonObject root = Json::requireObject(*document, "Flame files reply");
        const QJsonValue data = root.value("data");
        QJsonArray entries;
        // A lone object is wrapped in an array so that one loop reads both shapes; a missing
        // "data" throws in the other branch.
        if (data.isObject())
            entries.append(data);
        else
            entries = Json::requireIsType<QJsonArray>(root, "data");
        for (const QJsonValue& entry : entries) {
            QJsonObject file = Json::requireIsType<QJsonObject>(entry, "file");
            const int id = Json::requireIsType<int>(file, "id");
            // A repeated id replaces the earlier record.
            files.insert(id, FlameMod::loadIndexedPackVersion(file));
        }
    } catch (const Json::JsonException& e) {
        // One bad entry drops the records already read.
        if (error)
            *error = e.cause();
        return std::nullopt;
    }
    return files;
}

std::optional<QString> oldFilePath(const QString& targetFolder, const QString& fileName)
{
    if (targetFolder.isEmpty() || !FS::ConfinedPath::isOneName(fileName))
        return std::nullopt;
    // "mods" and "a.jar" give "mods/a.jar".
    return targetFolder + '/' + fileName;
}
}  // namespace Flame
