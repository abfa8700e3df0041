#pragma once

#include <QMetaType>
#include <QString>
#include <set>

namespace ModPlatform {
// The kind of a platform project or local resource file. The numbers cross many parts of the launcher and
// are stored as they are: no kind has 6.
enum class ResourceType : qint32 {
    Mod = 0,
    ResourcePack = 1,
    ShaderPack = 2,
    Modpack = 3,
    DataPack = 4,
    WorldSave = 5,
    TexturePack = 7,
    Unknown = 8,
};

namespace ResourceTypeUtils {
// The kinds a local file may be imported into an instance as.
extern const std::set<ResourceType> VALID_RESOURCES;

// The lower-case display name in the current language, for use inside a sentence; empty for a kind without
// a name of its own (Modpack).
QString getName(ResourceType type);
}  // namespace ResourceTypeUtils
}  // namespace ModPlatform

Q_DECLARE_METATYPE(ModPlatform::ResourceType)
