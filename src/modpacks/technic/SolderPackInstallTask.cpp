#include "SolderPackInstallTask.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/OvxZip.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/technic/SolderPackManifest.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "util/Json.h"

namespace Technic {

SolderPackInstallTask::SolderPackInstallTask(const Net::Context& net,
                                             Meta::Context& metadata,
                                             const QUrl& solderUrl,
                                             const QString& pack,
                                             const QString& version,
                                             const QString& minecraftVersion)
    : m_net(net)
    , m_metadata(metadata)
    , m_solderUrl(solderUrl)
    , m_pack(pack)
    , m_version(version)
    , m_minecraftVersion(minecraftVersion)
{}

SolderPackInstallTask::~SolderPackInstallTask() = default;

bool SolderPackInstallTask::abort()
{
    if (!m_abortable)
        return false;
    return m_downloadJob->abort();
}

void SolderPackInstallTask::executeTask()
{
    setStatus(tr("Resolving modpack files"));
    if (!PackFiles::isFetchableUrl(m_solderUrl)) {
        emitFailed(tr("The Solder address %1 is not an http(s) address.").arg(m_solderUrl.toString()));
        return;
    }
    m_downloadJob = makeShared<NetJob>(tr("Resolving modpack files"), m_net);
    const QUrl url(QString("%1/modpack/%2/%3").arg(m_solderUrl.toString(), m_pack, m_version), QUrl::TolerantMode);
    auto [download, response] = Net::ApiDownload::makeByteArray(url);
    QByteArray* const buffer = response;
    m_downloadJob->addNetAction(download);
    connect(m_downloadJob.get(), &NetJob::succeeded, this, [this, buffer] { fileListSucceeded(buffer); });
    connect(m_downloadJob.get(), &NetJob::failed, this, &SolderPackInstallTask::downloadFailed);
    connect(m_downloadJob.get(), &NetJob::aborted, this, &SolderPackInstallTask::downloadAborted);
    m_downloadJob->start();
}

void SolderPackInstallTask::fileListSucceeded(QByteArray* response)
{
    setStatus(tr("Downloading modpack"));
    const QByteArray reply = *response;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from Solder at" << parseError.offset
                               << "reason:" << parseError.errorString();
        qCWarning(modpackLogC) << reply;
        m_downloadJob.reset();
        emitFailed(tr("Could not understand pack manifest:\n%1").arg(parseError.errorString()));
        return;
    }
    TechnicSolder::PackBuild build;
    try {
        QJsonObject obj = doc.object();
        TechnicSolder::loadPackBuild(build, obj);
    } catch (const Json::JsonException& e) {
        m_downloadJob.reset();
        emitFailed(tr("Could not understand pack manifest:\n%1").arg(e.cause()));
        return;
    }
    // Every archive address comes from the Solder server: check them all before the first request.
    for (const TechnicSolder::PackBuildMod& mod : build.mods) {
        if (!PackFiles::isFetchableUrl(QUrl(mod.url, QUrl::TolerantMode))) {
            m_downloadJob.reset();
            emitFailed(tr("The archive address %1 of %2 is not an http(s) address.").arg(mod.url, mod.name));
            return;
        }
    }
    if (!m_outputDir.isValid()) {
        m_downloadJob.reset();
        emitFailed(tr("Could not create a temporary folder for the modpack's archives."));
        return;
    }
    if (!build.minecraft.isEmpty())
        m_minecraftVersion = build.minecraft;

    m_downloadJob = makeShared<NetJob>(tr("Downloading modpack"), m_net);
    for (int i = 0; i < build.mods.size(); ++i) {
        const TechnicSolder::PackBuildMod& mod = build.mods.at(i);
        const QString path = FS::PathCombine(m_outputDir.path(), QString::number(i));
        auto download = Net::ApiDownload::makeFile(QUrl(mod.url, QUrl::TolerantMode), path);
        if (mod.md5.isEmpty())
            logWarning(tr("The archive %1 of the modpack has no checksum; it is installed unchecked.").arg(mod.url));
        else
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Md5, mod.md5));
        m_downloadJob->addNetAction(download);
    }
    m_archiveCount = int(build.mods.size());

    connect(m_downloadJob.get(), &NetJob::succeeded, this, &SolderPackInstallTask::downloadSucceeded);
    connect(m_downloadJob.get(), &NetJob::progress, this, &SolderPackInstallTask::downloadProgressChanged);
    connect(m_downloadJob.get(), &NetJob::stepProgress, this, &SolderPackInstallTask::propagateStepProgress);
    connect(m_downloadJob.get(), &NetJob::failed, this, &SolderPackInstallTask::downloadFailed);
    connect(m_downloadJob.get(), &NetJob::aborted, this, &SolderPackInstallTask::downloadAborted);
    m_downloadJob->start();
}

void SolderPackInstallTask::downloadProgressChanged(qint64 current, qint64 total)
{
    m_abortable = true;
    // The extraction reports nothing, so the downloads fill the first half.
    setProgress(current / 2, total);
}

void SolderPackInstallTask::downloadSucceeded()
{
    m_abortable = false;
    setStatus(tr("Extracting modpack"));
    m_downloadJob.reset();

    const QString target = FS::PathCombine(stagingPath(), "minecraft");
    const QString outputPath = m_outputDir.path();
    const int count = m_archiveCount;
    const QString staging = stagingPath();
    m_work.start(
        [target, outputPath, count, staging](std::stop_token, PoolReporter&) -> std::optional<Extracted> {
            if (!FS::ensureFolderPathExists(target))
                return std::nullopt;
            Extracted extracted;
            // One after another in list order: a later archive's entry replaces an earlier one's, of either kind.
            for (int i = 0; i < count; ++i) {
                const std::optional<QStringList> written =
                    OvxZip::extractDirOver(FS::PathCombine(outputPath, QString::number(i)), target);
                if (!written)
                    return std::nullopt;
                PackFiles::startWritingFiles(*written);
                extracted.files << *written;
            }
            // What a later archive replaced is gone or a folder now; only the files that stand are synced.
            if (count > 1) {
                extracted.files.removeDuplicates();
                extracted.files.removeIf(
                    [](const QString& path) { return !path.endsWith('/') && !QFileInfo(path).isFile(); });
            }
            extracted.permissionWarnings = PackFiles::fixPermissions(staging);
            return extracted;
        },
        [this](PoolOutcome<std::optional<Extracted>> outcome) {
            if (outcome.end == PoolEnd::Stopped) {
                emitFailed(tr("Instance import has been aborted."));
                return;
            }
            extractFinished(outcome.end == PoolEnd::Returned ? outcome.value : std::nullopt);
        });
}

void SolderPackInstallTask::extractFinished(const std::optional<Extracted>& extracted)
{
    if (!extracted) {
        emitFailed(tr("Failed to extract modpack"));
        return;
    }
    for (const QString& warning : extracted->permissionWarnings)
        logWarning(warning);
    // The instance is made once the extracted files are on disk: its own synced writes would otherwise wait behind
    // theirs and hold the event loop.
    m_sync.add(extracted->files);
    m_sync.finish([this](bool synced) {
        if (synced)
            processExtracted();
        else
            emitFailed(tr("Failed to put the pack's files on disk."));
    });
}

void SolderPackInstallTask::processExtracted()
{
    auto processor = makeShared<TechnicPackProcessor>(m_net, m_metadata);
    connect(processor.get(), &TechnicPackProcessor::succeeded, this, &SolderPackInstallTask::emitSucceeded);
    connect(processor.get(), &TechnicPackProcessor::failed, this, &SolderPackInstallTask::emitFailed);
    processor->run(m_globalSettings, name(), iconKey(), stagingPath(), m_minecraftVersion, true);
}

void SolderPackInstallTask::downloadFailed(QString reason)
{
    m_abortable = false;
    m_downloadJob.reset();
    emitFailed(reason);
}

void SolderPackInstallTask::downloadAborted()
{
    m_abortable = false;
    m_downloadJob.reset();
    emitAborted();
}

}  // namespace Technic
