/*
 * Translates loader flags to names and back through one table, and splits a flag set into a list
 * whose order is fixed by loaderList.
 */
#include "ModLoaderType.h"

#include <array>
#include <utility>

namespace ModPlatform {
namespace {
// Every flag with its name, in flag order; "datapack" has a name but is never read back as a loader.
constexpr std::array<std::pair<ModLoaderType, const char*>, 12> s_loaderNames{{
    {NeoForge, "neoforge"},
    {Forge, "forge"},
    {Cauldron, "cauldron"},
    {LiteLoader, "liteloader"},
    {Fabric, "fabric"},
    {Quilt, "quilt"},
    {DataPack, "datapack"},
    {Babric, "babric"},
    {BTA, "bta-babric"},
    {LegacyFabric, "legacy-fabric"},
    {Ornithe, "ornithe"},
    {Rift, "rift"},
}};
}  // namespace

// This order is separate from the bit order, so a new loader has to be entered here as well as in
// the name table to be listed.
const QList<ModLoaderType> loaderList{NeoForge, Forge, Cauldron,     LiteLoader, Quilt, Fabric,
                                      Babric,   BTA,   LegacyFabric, Ornithe,    Rift};

QString getModLoaderAsString(ModLoaderType type)
{
    // The whole value is compared, not single bits, so Forge | Fabric (2 + 16 = 18) matches no row
    // and gives an empty name.
    for (const auto& [flag, name] : s_loaderNames) {
        if (flag == type)
            return QString::fromLatin1(name);
    }
    return {};
}

ModLoaderType getModLoaderFromString(const QString& name)
{
    for (const auto& [flag, text] : s_loaderNames) {
        if (flag != DataPack && name == QLatin1String(text))
            return flag;
    }
    // Zero has no bit set, so adding it to a flag set changes nothing.
    return ModLoaderType(0);
}

QList<ModLoaderType> modLoaderTypesToList(ModLoaderTypes flags)
{
    QList<ModLoaderType> result;
    for (const ModLoaderType loader : loaderList) {
        if (flags.testFlag(loader))
            result.append(loader);
    }
    return result;
}
}  // namespace ModPlatform
