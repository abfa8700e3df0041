/*
 * Builds the settings, network, cache and contexts that metadata code needs, all inside one data
 * folder and pointed at a given base URL. The constructor creates them in order of dependence, as
 * the contexts keep plain pointers to the rest, and the destructor takes them down from the
 * contexts backwards. The load functions run a task in a local event loop, so a test gets its
 * result from an ordinary call.
 */
#include "MetaTestEnvironment.h"
#include "CacheLookUpHere.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>

#include "FixtureSettings.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"

namespace {
// Owns neither pointer; Private keeps both objects and must outlive this one.
class MetaTestNetContext final : public Net::Context
{
public:
    MetaTestNetContext(QNetworkAccessManager* network, HttpMetaCache* cache) : m_network(network), m_cache(cache) {}
    QNetworkAccessManager* network() const override { return m_network; }
    HttpMetaCache* metacache() const override { return m_cache; }

private:
    QNetworkAccessManager* m_network;
    HttpMetaCache* m_cache;
};

void runToEnd(const Task::Ptr& task)
{
    // The spy is in place before start(), so a quick finish is not missed. A task that ends inside
    // start() skips the wait, which would otherwise last the full ten seconds. A timeout is not
    // reported to the caller.
    QSignalSpy finished(task.get(), &Task::finished);
    task->start();
    if (!task->isFinished())
        finished.wait(10000);
}
}  // namespace

struct MetaTestEnvironment::Private
{
    QString dataFolder;
    std::unique_ptr<INISettingsObject> settings;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<HttpMetaCache> cache;
    std::unique_ptr<MetaTestNetContext> netContext;
    std::unique_ptr<Meta::Context> metaContext;
};

MetaTestEnvironment::MetaTestEnvironment(const QString& dataFolder, const QUrl& metaBaseUrl) : d(new Private)
{
    d->dataFolder = dataFolder;
    QDir().mkpath(dataFolder);
    d->settings = fixtureSettings(QDir(dataFolder).filePath("test-launcher.cfg"));
    d->settings->registerSetting("MetaURLOverride", QString());
    d->settings->set("MetaURLOverride", metaBaseUrl.toString());
    d->network = std::make_unique<QNetworkAccessManager>();
    // Connects directly even where an application proxy is set, so a server on the loopback
    // address stays reachable.
    d->network->setProxy(QNetworkProxy::NoProxy);
    d->cache = std::make_unique<HttpMetaCache>(QDir(dataFolder).filePath("metacache"));
    d->cache->addBase("meta", QDir(dataFolder).filePath("meta"));
    d->cache->addBase("asset_indexes", QDir(dataFolder).filePath("assets/indexes"));
    loadHere(*d->cache);
    d->netContext = std::make_unique<MetaTestNetContext>(d->network.get(), d->cache.get());
    d->metaContext =
        std::make_unique<Meta::Context>(*d->netContext, d->settings.get(), d->network.get(), d->cache.get());
}

MetaTestEnvironment::~MetaTestEnvironment()
{
    // The contexts go first, because they hold pointers to the cache, the settings and the network
    // manager. The network manager stays until Private itself is deleted.
    d->metaContext.reset();
    d->netContext.reset();
    // The cache and the settings write their files on the pool as they go; they land before the folder may.
    d->cache.reset();
    d->settings.reset();
    DurableWrites::waitForAll(10000);
}

Meta::Index* MetaTestEnvironment::index() const
{
    return d->metaContext->metadataIndex();
}

std::shared_ptr<Meta::Version> MetaTestEnvironment::loadVersion(const QString& uid, const QString& version) const
{
    // The result of the task is not checked here, so a test has to look at the returned version to
    // learn whether the load succeeded.
    runToEnd(index()->loadVersion(uid, version));
    return index()->get(uid, version);
}

std::shared_ptr<Meta::VersionList> MetaTestEnvironment::loadList(const QString& uid) const
{
    const auto list = index()->get(uid);
    // A list that is already loaded is returned as it is, without starting another task.
    if (!list->isLoaded())
        runToEnd(list->getLoadTask());
    return list;
}

Meta::Context* MetaTestEnvironment::context() const
{
    return d->metaContext.get();
}

const Net::Context& MetaTestEnvironment::netContext() const
{
    return *d->netContext;
}

HttpMetaCache* MetaTestEnvironment::cache() const
{
    return d->cache.get();
}

SettingsObject* MetaTestEnvironment::settings() const
{
    return d->settings.get();
}

QNetworkAccessManager* MetaTestEnvironment::network() const
{
    return d->network.get();
}

QString MetaTestEnvironment::metaFolder() const
{
    // The same folder that the constructor registers as the "meta" base of the cache.
    return QDir(d->dataFolder).filePath("meta");
}

QString MetaTestEnvironment::metaFile(const QString& relativePath) const
{
    // "a/b.json" becomes "meta/a/b.json" under the data folder; QDir returns an absolute path
    // unchanged.
    return QDir(metaFolder()).filePath(relativePath);
}
