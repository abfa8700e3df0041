#include "SingleZipPackInstallTask.h"

#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"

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
    return m_downloadJob->abort();
}

void SingleZipPackInstallTask::executeTask()
{
    setStatus(tr("Downloading modpack:\n%1").arg(m_sourceUrl.toString()));
    if (!PackFiles::isFetchableUrl(m_sourceUrl)) {
        emitFailed(tr("The modpack address %1 is not an http(s) address.").arg(m_sourceUrl.toString()));
        return;
    }
    HttpMetaCache* cache = m_net.metacache();
    if (!cache) {
        emitFailed(tr("There is no download cache to download the modpack into."));
        return;
    }
    const QString cachePath = m_sourceUrl.host(QUrl::FullyDecoded) + '/' + m_sourceUrl.path(QUrl::FullyDecoded);
    MetaEntry::Ptr entry = cache->resolveEntry("general", cachePath);
    m_archivePath = entry->getFullPath();
    if (m_archivePath.isEmpty()) {
        emitFailed(tr("The modpack address %1 cannot be stored in the download cache.").arg(m_sourceUrl.toString()));
        return;
    }
    // Always ask the server: a cached archive is revalidated, never trusted as it is.
    entry->setStale(true);

    m_downloadJob = makeShared<NetJob>(tr("Modpack download"), m_net);
    m_downloadJob->addNetAction(Net::ApiDownload::makeCached(m_sourceUrl, entry));
    connect(m_downloadJob.get(), &NetJob::succeeded, this, &SingleZipPackInstallTask::downloadSucceeded);
    connect(m_downloadJob.get(), &NetJob::progress, this, &SingleZipPackInstallTask::downloadProgressChanged);
    connect(m_downloadJob.get(), &NetJob::stepProgress, this, &SingleZipPackInstallTask::propagateStepProgress);
    connect(m_downloadJob.get(), &NetJob::failed, this, &SingleZipPackInstallTask::downloadFailed);
    connect(m_downloadJob.get(), &NetJob::aborted, this, [this] {
        m_abortable = false;
        m_downloadJob.reset();
        emitAborted();
    });
    m_downloadJob->start();
}

void SingleZipPackInstallTask::downloadProgressChanged(qint64 current, qint64 total)
{
    m_abortable = true;
    // The extraction reports nothing, so the download fills the first half.
    setProgress(current / 2, total);
}

void SingleZipPackInstallTask::downloadFailed(QString reason)
{
    m_abortable = false;
    m_downloadJob.reset();
    emitFailed(reason);
}

void SingleZipPackInstallTask::downloadSucceeded()
{
    m_abortable = false;
    setStatus(tr("Extracting modpack"));
    const QString target = QDir(FS::PathCombine(stagingPath(), "minecraft")).absolutePath();
    qCDebug(modpackLogC) << "Attempting to create instance from" << m_archivePath;
    m_reader = std::make_unique<OvxZip::ArchiveReader>(m_archivePath);
    OvxZip::ArchiveReader* reader = m_reader.get();
    const QString staging = stagingPath();
    m_work.start(
        [reader, target, staging](std::stop_token, PoolReporter&) {
            Extraction extraction;
            extraction.files = OvxZip::extractSubDir(reader, "", target);
            if (extraction.files) {
                PackFiles::startWritingFiles(*extraction.files);
                extraction.warnings = PackFiles::fixPermissions(staging);
            }
            return extraction;
        },
        [this](PoolOutcome<Extraction> outcome) {
            if (outcome.end != PoolEnd::Returned) {
                m_reader.reset();
                emitFailed(outcome.end == PoolEnd::Stopped ? tr("Instance import has been aborted.")
                                                           : tr("Failed to extract modpack"));
                return;
            }
            extractFinished(outcome.value);
        });
    m_downloadJob.reset();
}

void SingleZipPackInstallTask::extractFinished(const Extraction& extraction)
{
    m_reader.reset();
    if (!extraction.files) {
        emitFailed(tr("Failed to extract modpack"));
        return;
    }
    for (const QString& warning : extraction.warnings)
        logWarning(warning);
    // Success is told only once the extracted files are on disk: the instance is moved into place with them.
    m_sync.add(*extraction.files);
    m_sync.finish([this](bool synced) {
        if (synced)
            processExtracted();
        else
            emitFailed(tr("Failed to put the pack's files on disk."));
    });
}

void SingleZipPackInstallTask::processExtracted()
{
    auto processor = makeShared<TechnicPackProcessor>(m_net, m_metadata);
    connect(processor.get(), &TechnicPackProcessor::succeeded, this, &SingleZipPackInstallTask::emitSucceeded);
    connect(processor.get(), &TechnicPackProcessor::failed, this, &SingleZipPackInstallTask::emitFailed);
    processor->run(m_globalSettings, name(), iconKey(), stagingPath(), m_minecraftVersion, false);
}

}  // namespace Technic
