/*
 * Runs the install as a Recipe whose steps follow one another: ask the server for the build, read
 * the reply on the pool, download the archives, extract them on the pool, sync the files and
 * process the pack. The steps hand data on through members: applyBuild fills m_build,
 * makeDownloads and extract go by its mod list, and extract leaves m_extracted for syncExtracted.
 * The recipe's end becomes the task's end. Pool code gets copies of paths and counts instead of
 * the task, which may be gone before it finishes.
 */
#include "SolderPackInstallTask.h"

#include <QPointer>

#include <QFileInfo>
#include <QScopeGuard>

#include "archive/OvxZip.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "modpacks/PackFiles.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/WebAddress.h"
#include "tasks/SerialPoolQueue.h"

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
{
    // QTemporaryDir would delete the folder in its own destructor, on the thread that destroys the
    // task. With that off, m_outputRemoval does it on the pool; when the folder could not be made
    // its path stays empty and nothing is deleted.
    m_outputDir.setAutoRemove(false);
    if (m_outputDir.isValid())
        m_outputRemoval.path = m_outputDir.path();
}

SolderPackInstallTask::~SolderPackInstallTask() = default;

SolderPackInstallTask::RemovedOnPool::~RemovedOnPool()
{
    if (!path.isEmpty())
        SerialPoolQueue().run(nullptr, [path = path] { return FS::deletePath(path); });
}

bool SolderPackInstallTask::abort()
{
    // m_abortable turns true in downloadProgressChanged, which needs a running recipe, so m_recipe
    // is not null past this check.
    if (!m_abortable)
        return false;
    return m_recipe->abort();
}

void SolderPackInstallTask::executeTask()
{
    setStatus(tr("Resolving modpack files"));
    if (!Net::isWebAddress(m_solderUrl)) {
        emitFailed(tr("The Solder address %1 is not an http(s) address.").arg(m_solderUrl.toString()));
        return;
    }
    auto fileList = makeShared<NetJob>(tr("Resolving modpack files"), m_net);
    const QUrl url(QString("%1/modpack/%2/%3").arg(m_solderUrl.toString(), m_pack, m_version), QUrl::TolerantMode);
    auto [download, response] = Net::ApiDownload::makeByteArray(url);
    QByteArray* const reply = response;
    fileList->addNetAction(download);

    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(fileList);
    m_recipe->addPoolStep(
        m_reading,
        [this, reply] {
            setStatus(tr("Downloading modpack"));
            // Moving the bytes out leaves the worker with a buffer of its own and the download
            // with an empty one, so no thread reads what another may change.
            return [body = std::exchange(*reply, QByteArray())](std::stop_token, PoolReporter&) {
                return TechnicSolder::readBuild(body);
            };
        },
        [this](TechnicSolder::BuildRead read) { return applyBuild(std::move(read)); });
    // The job is made when this step is reached, since the archive list is unknown until
    // applyBuild has stored it.
    m_recipe->addMadeTask([this] { return makeDownloads(); });
    m_recipe->addStep([this](FunctionStep& step) { extract(step); });
    m_recipe->addStep([this](FunctionStep& step) { syncExtracted(step); });
    m_recipe->addStep([this](FunctionStep& step) { processExtracted(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &SolderPackInstallTask::emitSucceeded);
    // The recipe is captured as a plain pointer: a shared one held by its own connection would
    // keep it alive.
    connect(m_recipe.get(), &Task::failed, this,
            [this, recipe = m_recipe.get()](const QString& reason) { emitFailedAfter(recipe, reason); });
    connect(m_recipe.get(), &Task::aborted, this, &SolderPackInstallTask::emitAborted);
    m_recipe->start();
}

QString SolderPackInstallTask::applyBuild(TechnicSolder::BuildRead read)
{
    if (!read.failure.isEmpty())
        return read.failure;
    m_build = std::move(read.build);
    if (!m_outputDir.isValid())
        return tr("Could not create a temporary folder for the modpack's archives.");
    // A version named by the build wins over the one given to the constructor, which stays as the
    // fallback.
    if (!m_build.minecraft.isEmpty())
        m_minecraftVersion = m_build.minecraft;
    return {};
}

NetJob::Ptr SolderPackInstallTask::makeDownloads()
{
    auto job = makeShared<NetJob>(tr("Downloading modpack"), m_net);
    for (int i = 0; i < m_build.mods.size(); ++i) {
        const TechnicSolder::PackBuildMod& mod = m_build.mods.at(i);
        // The position in the list is the file name, so two mods with the same name or address
        // cannot collide, and extract finds the archives again from the count alone: three mods
        // give 0, 1 and 2.
        const QString path = FS::PathCombine(m_outputDir.path(), QString::number(i));
        auto download = Net::ApiDownload::makeFile(QUrl(mod.url, QUrl::TolerantMode), path);
        if (mod.md5.isEmpty())
            logWarning(tr("The archive %1 of the modpack has no checksum; it is installed unchecked.").arg(mod.url));
        else
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Md5, mod.md5));
        job->addNetAction(download);
    }
    connect(job.get(), &NetJob::progress, this, &SolderPackInstallTask::downloadProgressChanged);
    connect(job.get(), &NetJob::stepProgress, this, &SolderPackInstallTask::propagateStepProgress);
    connect(job.get(), &NetJob::finished, this, [this] { m_abortable = false; });
    return job;
}

void SolderPackInstallTask::downloadProgressChanged(qint64 current, qint64 total)
{
    m_abortable = true;
    // The extraction reports nothing, so the downloads fill the first half.
    setProgress(current / 2, total);
}

void SolderPackInstallTask::extract(FunctionStep& step)
{
    setStatus(tr("Extracting modpack"));
    const QString target = FS::PathCombine(stagingPath(), "minecraft");
    const QString outputPath = m_outputDir.path();
    const int count = int(m_build.mods.size());
    const QString staging = stagingPath();
    m_work.start(
        [target, outputPath, count, staging, held = SerialPoolQueue::ofFolder(staging).hold()](
            std::stop_token, PoolReporter&) mutable -> std::optional<Extracted> {
            // The hold on the staging folder's queue was taken when the lambda was made; the guard
            // releases it on each way out, failures included.
            const auto writing = qScopeGuard([&held] { held.letGo(); });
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
                // If archives 0 and 1 both write the same file, its path is in the list twice and
                // is kept once. A path where a later archive put a folder is no longer a file and
                // is dropped, while entries ending in a slash are kept without a look at the disk.
                extracted.files.removeDuplicates();
                extracted.files.removeIf(
                    [](const QString& path) { return !path.endsWith('/') && !QFileInfo(path).isFile(); });
            }
            extracted.permissionWarnings = PackFiles::fixPermissions(staging);
            return extracted;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<std::optional<Extracted>> outcome) {
            // The step can be destroyed while the pool still works, so it is watched rather than
            // referenced.
            if (!step)
                return;
            if (outcome.end == PoolEnd::Stopped) {
                step->fail(tr("Instance import has been aborted."));
                return;
            }
            if (outcome.end != PoolEnd::Returned || !outcome.value) {
                step->fail(tr("Failed to extract modpack"));
                return;
            }
            for (const QString& warning : std::as_const(outcome.value->permissionWarnings))
                logWarning(warning);
            m_extracted = *outcome.value;
            step->succeed();
        });
}

void SolderPackInstallTask::syncExtracted(FunctionStep& step)
{
    // The instance is made once the extracted files are on disk: its own synced writes would otherwise wait behind
    // theirs and hold the event loop.
    m_sync.add(m_extracted.files);
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

void SolderPackInstallTask::processExtracted(FunctionStep& step)
{
    TechnicPackProcessor::runAsStep(step, m_net, m_metadata, m_globalSettings, name(), iconKey(), stagingPath(),
                                    m_minecraftVersion, true);
}

}  // namespace Technic
