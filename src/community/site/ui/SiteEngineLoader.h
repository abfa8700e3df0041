#pragma once

#include <functional>

class QObject;
class SiteEnginePlugin;

namespace SiteEngineLoader {
// The web engine plugin, from the "plugins" folder beside the program or one level above it; null when this
// build or installation has none. The library is looked for and loaded on the pool at the first call, since
// loading the web engine maps a lot from disk, and stays loaded for the process' life. `done(plugin)` runs on
// the main thread once it is there, unless `receiver` went meanwhile; calls made while it loads wait for the
// same load, and calls after it answer at once.
void whenLoaded(QObject* receiver, std::function<void(SiteEnginePlugin*)> done);

// Loads on the calling thread when no load has answered yet: for tests asking before any page whether this
// build shows web pages at all.
SiteEnginePlugin* loadNow();
}  // namespace SiteEngineLoader
