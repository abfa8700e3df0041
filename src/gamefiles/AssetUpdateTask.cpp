/*
 * Brings an instance's asset index up to date and then downloads the objects missing on disk. It
 * first waits for a running prefetch and takes its object check if that fits; otherwise it checks
 * the cached index on the pool and requests it only when the digest does not match. All of these
 * ways meet in objectsChecked(), which starts the object download or succeeds when there is none.
 * Index and object jobs use the same slot one after the other, so abort() and the failure handlers
 * act on the current one. The static helpers give the prefetch the same job and paths.
 */
#include "AssetUpdateTask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <utility>

#include "base/BuildConfig.h"
#include "filesystem/PathUtils.h"
#include "gamefiles/AssetIndexPrefetch.h"
#include "gamefiles/AssetsUtils.h"
#include "gamefiles/GameFilesOwner.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "settings/SettingsObject.h"
#include "versionmodel/PackProfile.h"

namespace {
const char* const g_indexBase = "asset_indexes";

MojangAssetIndexInfo::Ptr assetIndexOf(GameFilesOwner* instance)
{
    // A null result, from a missing profile or from one without assets, makes executeTask() fail
    // before anything is requested.
    const auto profile = instance->getPackProfile()->getProfile();
    return profile ? profile->getMinecraftAssets() : nullptr;
}

// Whether the server answered for an index without a digest in this launcher run.
bool answeredThisRun(const MetaEntry& entry)
{
    return !entry.isStale() && entry.isServerConfirmed();
}
}  // namespace

AssetUpdateTask::AssetUpdateTask(GameFilesOwner* instance) : Task(true), m_instance(instance) {}

QString AssetUpdateTask::resourceUrl(const SettingsObject* settings)
{
    // Null settings and an empty override both select the built-in base URL.
    const QString override = settings ? settings->get("ResourceURLOverride").toString() : QString();
    return override.isEmpty() ? BuildConfig.assetsBaseUrl : override;
}

QString AssetUpdateTask::objectSourceName(const QString& objectBaseUrl)
{
    // An override is shown to the user by its host name alone, without the path.
    return objectBaseUrl == BuildConfig.assetsBaseUrl ? tr("Mojang") : QUrl(objectBaseUrl).host(QUrl::FullyDecoded);
}

void AssetUpdateTask::follow(const NetJob::Ptr& job)
{
    // Success and failure are left to the caller, since they mean different next steps for the
    // index and the objects. Setting the slot also makes this the job that abort() stops.
    m_downloadJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::aborted, this, &AssetUpdateTask::emitAborted);
    connect(job.get(), &Task::progress, this, &Task::progress);
    connect(job.get(), &Task::stepProgress, this, &AssetUpdateTask::propagateStepProgress);
}

NetJob::Ptr AssetUpdateTask::indexJob(GameFilesOwner* instance, const MojangAssetIndexInfo& assets)
{
    // Shared with AssetIndexPrefetch. Null means that there is no cache or that the id cannot
    // serve as a file name.
    HttpMetaCache* cache = instance->gameFilesNetwork().metacache();
    if (!cache || !AssetsUtils::isValidIndexId(assets.id))
        return nullptr;
    auto job =
        makeShared<NetJob>(tr("Asset index for %1").arg(instance->gameFilesName()), instance->gameFilesNetwork());
    // Revalidated, unless the server answered for it in this run and no SHA-1 names its content; the download
    // looks at the file itself.
    const MetaEntry::Ptr entry = cache->revalidationEntry(g_indexBase, assets.id + ".json");
    const MetaEntry::Ptr recorded = cache->getEntry(g_indexBase, assets.id + ".json");
    if (assets.sha1.isEmpty() && recorded && answeredThisRun(*recorded))
        entry->setStale(false);
    auto download = Net::ApiDownload::makeCached(QUrl(assets.url), entry);
    download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, assets.sha1));
    job->addNetAction(download);
    return job;
}

QString AssetUpdateTask::indexFolder(const HttpMetaCache& cache)
{
    return cache.getBasePath(g_indexBase);
}

QString AssetUpdateTask::indexFilePath(const QString& indexFolder, const MojangAssetIndexInfo& assets)
{
    // The id becomes part of a path, so it is checked first: id 17 gives 17.json in the folder, an
    // invalid id gives an empty path that callers can test for.
    return AssetsUtils::isValidIndexId(assets.id) ? FS::PathCombine(indexFolder, assets.id + ".json") : QString();
}

void AssetUpdateTask::executeTask()
{
    setStatus(tr("Updating assets index..."));
    // Kept in a member for the whole task, so the check, the request and the failure handling all
    // work on the same index even if the profile changes meanwhile.
    m_assets = assetIndexOf(m_instance);
    m_cache = m_instance->gameFilesNetwork().metacache();
    if (!m_assets || !m_cache) {
        emitFailed(tr("Failed to read the assets index!"));
        return;
    }
    // Together with the cache test above this is what requestIndex() relies on: indexJob() returns
    // null in either case, and the job is used there without a test.
    if (!AssetsUtils::isValidIndexId(m_assets->id)) {
        emitFailed(tr("The assets index id \"%1\" is not a valid file name.").arg(m_assets->id));
        return;
    }
    // An index asked for ahead is most likely this one: once that request ends, the file is fresh and is
    // not asked again; if it was another index or the request failed, this asks on its own.
    const shared_qobject_ptr<AssetIndexPrefetch> prefetch = m_instance->assetIndexPrefetch();
    if (prefetch && prefetch->isRunning()) {
        // Holding the prefetch keeps it alive during the wait and tells abort() that this task is
        // waiting rather than working.
        m_prefetch = prefetch;
        connect(prefetch.get(), &Task::finished, this, [this] {
            // Clearing the member ends the waiting state before the next step starts, while the
            // local pointer keeps the prefetch alive until its check has been taken.
            const shared_qobject_ptr<AssetIndexPrefetch> ended = std::exchange(m_prefetch, nullptr);
            if (isRunning())
                useAheadOrFetch(ended);
        });
        return;
    }
    useAheadOrFetch(prefetch);
}

void AssetUpdateTask::useAheadOrFetch(const shared_qobject_ptr<AssetIndexPrefetch>& prefetch)
{
    // A prefetch that ended long ago, failed or read another index yields nothing here, so its
    // outcome needs no separate test.
    const std::optional<AssetObjectCheck> check =
        prefetch ? prefetch->takeObjectCheck(*m_assets, indexFilePath(indexFolder(*m_cache), *m_assets)) : std::nullopt;
    if (!check) {
        fetchIndex();
        return;
    }
    qDebug() << "Asset objects of" << m_instance->gameFilesName() << "were looked at ahead";
    objectsChecked(*check);
}

void AssetUpdateTask::fetchIndex()
{
    // The worker below captures id and path by value and leaves the members alone; the comparison
    // with m_assets happens in the completion handler.
    qDebug() << "Asset index SHA1:" << m_assets->sha1;
    // The SHA-1 names the content: a file that holds it needs no server, and the objects it lists are looked at
    // in the same read.
    m_work.start([id = m_assets->id, path = indexFilePath(indexFolder(*m_cache), *m_assets)](
                     std::stop_token, PoolReporter&) { return AssetObjectCheck::of(id, path); },
                 [this](const PoolOutcome<AssetObjectCheck>& outcome) {
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     // An index without a SHA-1 or a file that could not be read does not hold, so
                     // both go on to the request.
                     if (outcome.value.holds(*m_assets)) {
                         qDebug() << "Asset index of" << m_instance->gameFilesName()
                                  << "already holds what the version names";
                         objectsChecked(outcome.value);
                         return;
                     }
                     requestIndex();
                 });
}

void AssetUpdateTask::requestIndex()
{
    // The download may still find the cached file good enough: whether the server is asked depends
    // on the entry that indexJob() prepares.
    const NetJob::Ptr job = indexJob(m_instance, *m_assets);
    follow(job);
    connect(job.get(), &Task::succeeded, this, &AssetUpdateTask::assetIndexFinished);
    connect(job.get(), &Task::failed, this, &AssetUpdateTask::assetIndexFailed);
    qDebug() << "Starting asset index download for" << m_instance->gameFilesName();
    job->start();
}

void AssetUpdateTask::assetIndexFinished()
{
    qDebug() << "Finished asset index download for" << m_instance->gameFilesName();
    // The index just fetched, whatever the component list says by now.
    const QString path = indexFilePath(indexFolder(*m_cache), *m_assets);
    // Thousands of object files to look at: off the GUI thread.
    m_work.start([id = m_assets->id, path](std::stop_token, PoolReporter&) { return AssetObjectCheck::of(id, path); },
                 [this](const PoolOutcome<AssetObjectCheck>& outcome) {
                     // holds() is not asked again here, as the download carried the checksum
                     // validator; going back to requestIndex() from this point could repeat the
                     // request without end.
                     if (!m_work.endStoppedOrThrown(outcome))
                         objectsChecked(outcome.value);
                 });
}

void AssetUpdateTask::objectsChecked(const AssetObjectCheck& check)
{
    // The cache entry is evicted before failing, so the cache does not go on vouching for a file
    // that did not read as an index.
    if (!check.indexRead) {
        m_cache->evictEntry(m_cache->getEntry(g_indexBase, m_assets->id + ".json"));
        emitFailed(tr("Failed to read the assets index!"));
        return;
    }

    const QString objectBase = resourceUrl(m_instance->gameFilesSettings());
    // The list holds only objects that were just found absent, and KnownMissing passes that on to
    // the job builder. No job means there is nothing to download, which counts as success.
    const NetJob::Ptr job =
        check.missing.getDownloadJob(objectBase, m_instance->gameFilesNetwork(), AssetsIndex::Presence::KnownMissing);
    if (!job) {
        emitSucceeded();
        return;
    }
    setStatus(tr("Getting the asset files from %1...").arg(objectSourceName(objectBase)));

    // Replaces the finished index job in the slot, so from here on abort() and assetsFailed()
    // refer to the object download.
    follow(job);
    connect(job.get(), &Task::succeeded, this, &AssetUpdateTask::emitSucceeded);
    connect(job.get(), &Task::failed, this, &AssetUpdateTask::assetsFailed);
    job->start();
}

void AssetUpdateTask::assetIndexFailed(QString reason)
{
    qDebug() << m_instance->gameFilesName() << ": Failed asset index download";
    // The slot still holds the index job at this point, because the object job is set only after
    // the index step has succeeded.
    emitFailedAfter(m_downloadJob.get(), tr("Failed to download the assets index:\n%1").arg(reason));
}

void AssetUpdateTask::assetsFailed(QString reason)
{
    emitFailedAfter(m_downloadJob.get(), tr("Failed to download assets:\n%1").arg(reason));
}

bool AssetUpdateTask::abort()
{
    // Pool work is tried first: during a check after the index download, the slot's job has
    // already ended and the check is what has to stop.
    if (m_work.requestStop())
        return true;
    if (m_prefetch) {
        // Only the waiting ends; the prefetch itself is not aborted. Its finished handler may
        // still run later and then goes no further, because this task is no longer running.
        m_prefetch.reset();
        emitAborted();
        return true;
    }
    if (const std::optional<bool> stopped = m_downloadJob.abortAndAwaitEnd())
        return *stopped;
    qWarning() << "Prematurely aborted AssetUpdateTask";
    return true;
}
