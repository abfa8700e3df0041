#pragma once

#include <QDir>

class HttpMetaCache;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// Names the folders of the download cache below the data folder: the launcher's own, and the one of each
// registered platform's project icons (`Platform::metaEntryBase`, under "cache/").
void addMetaCacheBases(HttpMetaCache& cache, const QDir& dataFolder, const ModPlatform::PlatformRegistry& platforms);
