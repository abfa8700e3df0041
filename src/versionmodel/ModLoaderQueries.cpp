// PackProfile's answers to which mod loaders its components bring and which mods they can run.
#include "PackProfile.h"

namespace {
// NeoForge for this one game version still runs mods made for Forge.
const QString g_forgeCompatibleGameVersion = "1.20.1";
}  // namespace

// Looks up each known loader by its uid and joins the flags of those that are listed and enabled.
// No loader gives nullopt rather than an empty flag set, so callers must check before they read
// the flags.
std::optional<ModPlatform::ModLoaderTypes> PackProfile::getModLoaders() const
{
    ModPlatform::ModLoaderTypes result;
    bool found = false;
    for (auto entry = Component::KNOWN_MODLOADERS.cbegin(); entry != Component::KNOWN_MODLOADERS.cend(); ++entry) {
        const auto component = getComponent(entry.key());
        if (component && component->isEnabled()) {
            result |= entry->type;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    return result;
}

std::optional<ModPlatform::ModLoaderTypes> PackProfile::getSupportedModLoaders() const
{
    auto loaders = getModLoaders();
    if (!loaders)
        return std::nullopt;
    // The flags widened here are a local copy, so getModLoaders still reports only what is really
    // installed.
    if (loaders->testFlag(ModPlatform::Quilt))
        *loaders |= ModPlatform::Fabric;
    if (getComponentVersion("net.minecraft") == g_forgeCompatibleGameVersion &&
        loaders->testFlag(ModPlatform::NeoForge))
        *loaders |= ModPlatform::Forge;
    return loaders;
}

QList<ModPlatform::ModLoaderType> PackProfile::getModLoadersList() const
{
    QList<ModPlatform::ModLoaderType> result;
    // Walks the components rather than the known loaders, so the result follows the order of the
    // pack's list.
    for (const auto& component : m_components) {
        const auto entry = Component::KNOWN_MODLOADERS.constFind(component->getID());
        if (entry != Component::KNOWN_MODLOADERS.cend() && component->isEnabled())
            result.append(entry->type);
    }
    // The compatible loader goes to the end and only when it isn't there yet: [Quilt] becomes
    // [Quilt, Fabric], while [Fabric, Quilt] stays as it is.
    if (result.contains(ModPlatform::Quilt) && !result.contains(ModPlatform::Fabric))
        result.append(ModPlatform::Fabric);
    if (getComponentVersion("net.minecraft") == g_forgeCompatibleGameVersion &&
        result.contains(ModPlatform::NeoForge) && !result.contains(ModPlatform::Forge))
        result.append(ModPlatform::Forge);
    return result;
}
