#pragma once

class SiteEnginePlugin;

namespace SiteEngineLoader {
// The web engine plugin, loaded on the first call from the "plugins" folder beside the program or one level
// above it; null when this build or installation has none. The library stays loaded for the process' life.
SiteEnginePlugin* plugin();
}  // namespace SiteEngineLoader
