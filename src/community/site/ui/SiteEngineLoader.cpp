#include "SiteEngineLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "SiteEngine.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr const char* siteEngineLibrary = "libquillmere-site-webengine.so";

// The plugin's library loaded (the whole web engine mapped and relocated), or why not; on any thread. The
// loader answered stays on this thread's side until the main thread takes it.
std::shared_ptr<QPluginLoader> loadSiteEngineLibrary()
{
    MainThreadCheck::warnIfMain("loading the web engine plugin");
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& folder : {programFolder.filePath("plugins"), programFolder.filePath("../plugins")}) {
        const QString path = QDir(folder).filePath(siteEngineLibrary);
        if (!QFileInfo(path).isFile())
            continue;
        auto loader = std::make_shared<QPluginLoader>(path);
        if (loader->load()) {
            loader->moveToThread(QCoreApplication::instance()->thread());
            return loader;
        }
        qWarning().noquote() << "The web engine plugin" << path << "could not be loaded:" << loader->errorString();
    }
    return nullptr;
}

// Makes the plugin's object, on the main thread, from a library already loaded.
SiteEnginePlugin* pluginOf(QPluginLoader* loader)
{
    if (!loader)
        return nullptr;
    auto* plugin = qobject_cast<SiteEnginePlugin*>(loader->instance());
    if (!plugin)
        qWarning().noquote() << "The web engine plugin" << loader->fileName()
                             << "could not be used:" << loader->errorString();
    return plugin;
}

struct Waiter
{
    QPointer<QObject> receiver;
    std::function<void(SiteEnginePlugin*)> done;
};

// Touched on the main thread only.
struct LoadState
{
    bool loading = false;
    bool answered = false;
    SiteEnginePlugin* plugin = nullptr;
    std::vector<Waiter> waiters;
};

LoadState& state()
{
    static LoadState loadState;
    return loadState;
}

void answer(SiteEnginePlugin* plugin)
{
    LoadState& load = state();
    load.loading = false;
    load.answered = true;
    load.plugin = plugin;
    for (Waiter& waiter : std::exchange(load.waiters, {})) {
        if (waiter.receiver)
            waiter.done(plugin);
    }
}
}  // namespace

namespace SiteEngineLoader {
void whenLoaded(QObject* receiver, std::function<void(SiteEnginePlugin*)> done)
{
    LoadState& load = state();
    if (load.answered) {
        done(load.plugin);
        return;
    }
    load.waiters.push_back({receiver, std::move(done)});
    if (load.loading)
        return;
    load.loading = true;
    runOnPoolFor(QCoreApplication::instance(), loadSiteEngineLibrary, [](std::shared_ptr<QPluginLoader> loader) {
        // A test's loadNow() may have answered meanwhile; the library is the same one.
        answer(state().answered ? state().plugin : pluginOf(loader.get()));
    });
}

SiteEnginePlugin* loadNow()
{
    if (!state().answered)
        answer(pluginOf(loadSiteEngineLibrary().get()));
    return state().plugin;
}
}  // namespace SiteEngineLoader
