#include "MetaCacheBases.h"

#include <QDebug>

#include "modplatform/PlatformRegistry.h"
#include "net/HttpMetaCache.h"

namespace {
// Named folders of the download cache, relative to the data folder.
const std::pair<const char*, const char*> launcherBases[] = {
    {"asset_indexes", "assets/indexes"},
    {"libraries", "libraries"},
    {"fmllibs", "mods/minecraftforge/libs"},
    {"general", "cache"},
    {"ATLauncherPacks", "cache/ATLauncherPacks"},
    {"FTBPacks", "cache/FTBPacks"},
    {"TechnicPacks", "cache/TechnicPacks"},
    {"FlamePacks", "cache/FlamePacks"},
    {"ModrinthModpacks", "cache/ModrinthModpacks"},
    {"translations", "translations"},
    {"meta", "meta"},
    {"java", "cache/java"},
    {"feed", "cache/feed"},
};

// A base names one folder below "cache/": no separator, nothing hidden or above it.
bool isPlainName(const QString& base)
{
    return !base.isEmpty() && !base.startsWith('.') && !base.contains('/') && !base.contains('\\');
}
}  // namespace

void addMetaCacheBases(HttpMetaCache& cache, const QDir& dataFolder, const ModPlatform::PlatformRegistry& platforms)
{
    for (const auto& [base, folder] : launcherBases)
        cache.addBase(base, dataFolder.absoluteFilePath(folder));
    for (const auto& platform : platforms.all()) {
        const QString base = platform->metaEntryBase();
        if (!isPlainName(base)) {
            qWarning() << "The platform" << platform->id() << "names no usable cache folder:" << base;
            continue;
        }
        // Two platforms may share a base; it is named once.
        if (cache.getBasePath(base).isEmpty())
            cache.addBase(base, dataFolder.absoluteFilePath("cache/" + base));
    }
}
