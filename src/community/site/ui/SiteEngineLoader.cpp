#include "SiteEngineLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include "SiteEngine.h"

namespace {
constexpr const char* siteEngineLibrary = "libquillmere-site-webengine.so";

SiteEnginePlugin* loadSiteEnginePlugin()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& folder : {programFolder.filePath("plugins"), programFolder.filePath("../plugins")}) {
        const QString path = QDir(folder).filePath(siteEngineLibrary);
        if (!QFileInfo(path).isFile())
            continue;
        QPluginLoader loader(path);
        auto* plugin = qobject_cast<SiteEnginePlugin*>(loader.instance());
        if (plugin)
            return plugin;
        qWarning().noquote() << "The web engine plugin" << path << "could not be used:" << loader.errorString();
    }
    return nullptr;
}
}  // namespace

namespace SiteEngineLoader {
SiteEnginePlugin* plugin()
{
    static SiteEnginePlugin* const loaded = loadSiteEnginePlugin();
    return loaded;
}
}  // namespace SiteEngineLoader
