/*
 * Copies the members of a Solder reply into plain structs, replacing the lists they held; a throw
 * midway leaves the struct partly filled.
 */
#include "SolderPackManifest.h"

#include <QJsonArray>

#include "util/Json.h"

namespace TechnicSolder {

void loadPack(Pack& pack, QJsonObject& obj)
{
    pack.recommended = Json::requireIsType<QString>(obj, "recommended");
    pack.latest = Json::requireIsType<QString>(obj, "latest");
    pack.builds.clear();
    for (const QJsonValue& build : Json::requireIsType<QJsonArray>(obj, "builds"))
        pack.builds.append(Json::requireIsType<QString>(build, "builds"));
}

void loadPackBuild(PackBuild& packBuild, QJsonObject& obj)
{
    packBuild.minecraft = Json::requireIsType<QString>(obj, "minecraft");
    packBuild.mods.clear();
    for (const QJsonValue& value : Json::requireIsType<QJsonArray>(obj, "mods")) {
        const QJsonObject entry = Json::requireIsType<QJsonObject>(value, "mods");
        PackBuildMod mod;
        mod.name = Json::requireIsType<QString>(entry, "name");
        // The version may be missing or no string and is then empty. The md5 must be present but
        // may be an empty string, which the install takes as an archive without a checksum.
        mod.version = entry.value("version").toString();
        mod.md5 = Json::requireIsType<QString>(entry, "md5");
        mod.url = Json::requireIsType<QString>(entry, "url");
        packBuild.mods.append(mod);
    }
}

}  // namespace TechnicSolder
