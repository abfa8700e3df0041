#include "SingleZipPackInstallTask.h"

#include <QPointer>
#include <QScopeGuard>

#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/WebAddress.h"
#include "tasks/SerialPoolQueue.h"

namespace Technic {

SingleZipPackInstallTask::SingleZipPackInstallTask(const Net::Context& net,
                                                   Meta::Context& metadata,
                                                   const QUrl& sourceUrl,
                                                   const QString& minecraftVersion)
    : m_net(net), m_metadata(metadata), m_sourceUrl(sourceUrl), m_minecraftVersion(minecraftVersion)
{}

SingleZipPackInstallTask::~SingleZipPackInstallTask() = default;

bool SingleZipPackInstallTask::abort()
{
    if (!m_abortable)
        return false;
    return m_recipe->abort();
}

void SingleZipPackInstallTask::executeTask()
{
    setStatus(tr("Downloading modpack:\n%1").arg(m_sourceUrl.toString()));
    const NetJob::Ptr download = makeDownload();
    if (!download)
        return;
    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(download);
    m_recipe->addStep([this](FunctionStep& step) { extract(step); });
    m_recipe->addStep([this](FunctionStep& step) { syncExtracted(step); });
    m_recipe->addStep([this](FunctionStep& step) { processExtracted(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &SingleZipPackInstallTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this,
            [this, recipe = m_recipe.get()](const QString& reason) { emitFailedAfter(recipe, reason); });
    connect(m_recipe.get(), &Task::aborted, this, &SingleZipPackInstallTask::emitAborted);
    m_recipe->start();
}

NetJob::Ptr SingleZipPackInstallTask::makeDownload()
{
    if (!Net::isWebAddress(m_sourceUrl)) {
        emitFailed(tr("The modpack address %1 is not an http(s) address.").arg(m_sourceUrl.toString()));
        return nullptr;
    }
    HttpMetaCache* cache = m_net.metacache();
    if (!cache) {
        emitFailed(tr("There is no download cache to download the modpack into."));
        return nullptr;
    }
    // Always ask the server: a cached archive is revalidated, never trusted as it is.
    MetaEntry::Ptr entry = cache->revalidationEntry("general", PackFiles::cacheKeyOf(m_sourceUrl));
    m_archivePath = entry->getFullPath();
    if (m_archivePath.isEmpty()) {
        emitFailed(tr("The modpack address %1 cannot be stored in the download cache.").arg(m_sourceUrl.toString()));
        return nullptr;
    }

    auto job = makeShared<NetJob>(tr("Modpack download"), m_net);
    job->addNetAction(Net::ApiDownload::makeCached(m_sourceUrl, entry));
    connect(job.get(), &NetJob::progress, this, &SingleZipPackInstallTask::downloadProgressChanged);
    connect(job.get(), &NetJob::stepProgress, this, &SingleZipPackInstallTask::propagateStepProgress);
    connect(job.get(), &NetJob::finished, this, [this] { m_abortable = false; });
    return job;
}

void SingleZipPackInstallTask::downloadProgressChanged(qint64 current, qint64 total)
{
    m_abortable = true;
    // The extraction reports nothing, so the download fills the first half.
    setProgress(current / 2, total);
}

void SingleZipPackInstallTask::extract(FunctionStep& step)
{
    setStatus(tr("Extracting modpack"));
    const QString target = QDir(FS::PathCombine(stagingPath(), "minecraft")).absolutePath();
    qCDebug(modpackLogC) << "Attempting to create instance from" << m_archivePath;
    const QString staging = stagingPath();
    m_work.start(
        // The run's own reader: the run may outlive the task.
        [archive = m_archivePath, target, staging, held = SerialPoolQueue::ofFolder(staging).hold()](
            std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            OvxZip::ArchiveReader reader(archive);
            Extraction extraction;
            extraction.files = OvxZip::extractSubDir(&reader, "", target);
            if (extraction.files) {
                PackFiles::startWritingFiles(*extraction.files);
                extraction.warnings = PackFiles::fixPermissions(staging);
            }
            return extraction;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<Extraction> outcome) {
            if (!step)
                return;
            if (outcome.end != PoolEnd::Returned || !outcome.value.files) {
                step->fail(outcome.end == PoolEnd::Stopped ? tr("Instance import has been aborted.")
                                                           : tr("Failed to extract modpack"));
                return;
            }
            for (const QString& warning : outcome.value.warnings)
                logWarning(warning);
            m_extracted = *outcome.value.files;
            step->succeed();
        });
}

void SingleZipPackInstallTask::syncExtracted(FunctionStep& step)
{
    // Success is told only once the extracted files are on disk: the instance is moved into place with them.
    m_sync.add(m_extracted);
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

void SingleZipPackInstallTask::processExtracted(FunctionStep& step)
{
    TechnicPackProcessor::runAsStep(step, m_net, m_metadata, m_globalSettings, name(), iconKey(), stagingPath(),
                                    m_minecraftVersion, false);
}

}  // namespace Technic
