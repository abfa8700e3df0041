/*
 * Reads the local version file on the pool, takes the asset index it names, and then either keeps
 * an object check for later or requests the index. The pool step hands its result to
 * localCopyRead(), which succeeds at once when the cached index file matches the named digest and
 * otherwise starts the same job that AssetUpdateTask would. That task collects a kept check
 * through takeObjectCheck(), which gives it out at most once.
 */
#include "AssetIndexPrefetch.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <utility>

#include "gamefiles/AssetUpdateTask.h"
#include "gamefiles/GameFilesOwner.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "util/Exception.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/VersionFile.h"

namespace {
// Version files are small; anything larger is no copy the launcher wrote.
constexpr qint64 g_maxVersionFileBytes = 16 * 1024 * 1024;

MojangAssetIndexInfo::Ptr assetIndexOfCopy(const QString& path)
{
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is never loaded; one of exactly 16
    // MiB is still read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > g_maxVersionFileBytes)
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return nullptr;
    // A copy that does not parse as a version counts as no copy, because the asset step can do the
    // work without this task.
    try {
        const VersionFile::Ptr version = OneSixVersionFormat::versionFileFromJson(document, path, false);
        return version ? version->assetIndex : nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
}
}  // namespace

AssetIndexPrefetch::AssetIndexPrefetch(GameFilesOwner* instance, QString localVersionFile, int checkFreshMs)
    : Task(true), m_instance(instance), m_localVersionFile(std::move(localVersionFile)), m_checkFreshMs(checkFreshMs)
{}

void AssetIndexPrefetch::executeTask()
{
    // The folder is looked up before the work starts, so the worker gets only copied strings and
    // touches neither the cache nor this object. With no cache the folder stays empty and the
    // objects are not checked.
    const HttpMetaCache* cache = m_instance->gameFilesNetwork().metacache();
    m_work.start(
        [path = m_localVersionFile, folder = cache ? AssetUpdateTask::indexFolder(*cache) : QString()](std::stop_token,
                                                                                                       PoolReporter&) {
            LocalCopies copies;
            copies.assets = assetIndexOfCopy(path);
            const QString index =
                copies.assets && !folder.isEmpty() ? AssetUpdateTask::indexFilePath(folder, *copies.assets) : QString();
            // Returning with assets set but no check makes localCopyRead() request the index;
            // without a digest nothing could prove which index the cached file holds.
            if (index.isEmpty() || copies.assets->sha1.isEmpty())
                return copies;
            // Read and looked at before the file is known to hold the named index, which its digest then tells:
            // a file that holds another (after a game update) costs a read the request follows anyway.
            AssetObjectCheck check = AssetObjectCheck::of(copies.assets->id, index);
            if (check.holds(*copies.assets))
                copies.check = std::move(check);
            return copies;
        },
        [this](const PoolOutcome<LocalCopies>& outcome) { localCopyRead(outcome); });
}

void AssetIndexPrefetch::localCopyRead(const PoolOutcome<LocalCopies>& outcome)
{
    if (m_work.endStoppedOrThrown(outcome))
        return;
    if (outcome.value.check) {
        // The freshness period starts when the result arrives here, not when the files were looked
        // at or the task was started.
        m_checkAhead = CheckAhead{outcome.value.assets->id, outcome.value.assets->sha1, *outcome.value.check,
                                  QDeadlineTimer(m_checkFreshMs)};
        emitSucceeded();
        return;
    }
    // Null when the copy was unusable; indexJob() also gives null without a cache or with an
    // invalid index id, and both cases end in the same failure.
    const MojangAssetIndexInfo::Ptr assets = outcome.value.assets;
    const NetJob::Ptr job = assets ? AssetUpdateTask::indexJob(m_instance, *assets) : nullptr;
    if (!job) {
        emitFailed(tr("No asset index to ask for ahead"));
        return;
    }
    // Nothing is forwarded by the slot, so the connections below carry the job's end. They are
    // made before start(), so even a job that ends at once is heard.
    m_job.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::succeeded, this, &AssetIndexPrefetch::emitSucceeded);
    connect(job.get(), &Task::failed, this,
            [this, step = job.get()](const QString& reason) { emitFailedAfter(step, reason); });
    connect(job.get(), &Task::aborted, this, &AssetIndexPrefetch::emitAborted);
    qDebug() << "Asking ahead for asset index" << assets->id << "of" << m_instance->gameFilesName();
    job->start();
}

std::optional<AssetObjectCheck> AssetIndexPrefetch::takeObjectCheck(const MojangAssetIndexInfo& assets,
                                                                    const QString& indexPath)
{
    // Emptied before any comparison, so an ask for a different index uses the check up as well.
    const std::optional<CheckAhead> ahead = std::exchange(m_checkAhead, std::nullopt);
    // The SHA-1 names the content the check read; another index, or the same id with other content, is not it.
    if (!ahead || ahead->fresh.hasExpired() || ahead->id != assets.id || ahead->sha1.isEmpty() ||
        ahead->sha1.compare(assets.sha1, Qt::CaseInsensitive) != 0 || ahead->check.indexPath != indexPath)
        return std::nullopt;
    return ahead->check;
}

bool AssetIndexPrefetch::abort()
{
    // The request exists only after the pool work has delivered its result, so whichever of the
    // two is under way gets the stop.
    if (const std::optional<bool> stopped = m_job.abortAndAwaitEnd())
        return *stopped;
    return m_work.requestStop();
}
