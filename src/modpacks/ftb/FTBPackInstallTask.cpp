#include "FTBPackInstallTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileCopy.h"
#include "filesystem/PathUtils.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "settings/INISettingsObject.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

namespace FTB {

namespace {
bool ftbIsSha1(const QString& digest)
{
    static const QRegularExpression sha1("^[0-9a-fA-F]{40}$");
    return sha1.match(digest).hasMatch();
}

// Files whose folder and name stay inside `gameFolder` once joined; empty when they would not.
QString ftbDestination(const QString& gameFolder, const QString& folder, const QString& name)
{
    if (!FS::ConfinedPath::isOneName(name))
        return {};
    const FS::ConfinedPath path(gameFolder, folder.isEmpty() ? name : folder + '/' + name);
    return path.isValid() ? path.path() : QString();
}

QString ftbLoaderComponent(const QString& loader)
{
    if (loader == "forge")
        return "net.minecraftforge";
    if (loader == "fabric")
        return "net.fabricmc.fabric-loader";
    if (loader == "neoforge")
        return "net.neoforged";
    if (loader == "quilt")
        return "org.quiltmc.quilt-loader";
    return {};
}
}  // namespace

PackInstallTask::PackInstallTask(const PackServices& services,
                                 BlockedModsPrompt* blockedPrompt,
                                 const SettingsObject* settings,
                                 Modpack pack,
                                 const QString& version)
    : m_services(services)
    , m_blockedPrompt(blockedPrompt)
    , m_settings(settings)
    , m_pack(std::move(pack))
    , m_versionName(version)
{}

PackInstallTask::~PackInstallTask() = default;

QString PackInstallTask::gameFolder() const
{
    return FS::PathCombine(QDir(stagingPath()).absolutePath(), ".minecraft");
}

bool PackInstallTask::abort()
{
    if (!canAbort())
        return false;
    // Taken first: a step that reports its abort back must not be asked twice.
    const NetJob::Ptr job = std::exchange(m_netJob, nullptr);
    const Task::Ptr resolver = std::exchange(m_resolverTask, nullptr);
    bool aborted = !job || job->abort();
    aborted = (!resolver || resolver->abort()) && aborted;
    if (!aborted)
        return false;
    m_sync.stop();
    if (isRunning())
        emitAborted();
    return true;
}

void PackInstallTask::onStepAborted()
{
    m_netJob.reset();
    m_sync.stop();
    m_resolverTask.reset();
    if (isRunning())
        emitAborted();
}

void PackInstallTask::watch(Task* step,
                            void (PackInstallTask::*succeeded)(),
                            void (PackInstallTask::*failed)(const QString&))
{
    connect(step, &Task::succeeded, this, succeeded);
    connect(step, &Task::failed, this, failed);
    connect(step, &Task::aborted, this, &PackInstallTask::onStepAborted);
    connect(step, &Task::progress, this, &PackInstallTask::setProgress);
}

void PackInstallTask::executeTask()
{
    setStatus(tr("Getting the manifest..."));
    setAbortable(false);
    if (!m_services.net || !m_services.metadata) {
        emitFailed(tr("The pack cannot be installed without the network and metadata services."));
        return;
    }
    const auto found = std::find_if(m_pack.versions.cbegin(), m_pack.versions.cend(),
                                    [this](const VersionInfo& info) { return info.name == m_versionName; });
    if (found == m_pack.versions.cend()) {
        emitFailed(tr("Failed to find pack version %1").arg(m_versionName));
        return;
    }
    auto job = makeShared<NetJob>("FTB::VersionFetch", *m_services.net);
    const QUrl url(apiBaseUrl(m_settings) + QString("/modpack/%1/%2").arg(m_pack.id).arg(found->id));
    auto [download, response] = Net::Download::makeByteArray(url);
    job->addNetAction(download);
    connect(job.get(), &NetJob::succeeded, this,
            [this, response = response] { onManifestDownloadSucceeded(response); });
    connect(job.get(), &NetJob::failed, this, &PackInstallTask::onManifestDownloadFailed);
    connect(job.get(), &NetJob::aborted, this, &PackInstallTask::onStepAborted);
    connect(job.get(), &NetJob::progress, this, &PackInstallTask::setProgress);
    m_netJob = job;
    setAbortable(true);
    job->start();
}

void PackInstallTask::onManifestDownloadFailed(const QString& reason)
{
    m_netJob.reset();
    emitFailed(reason);
}

void PackInstallTask::onManifestDownloadSucceeded(QByteArray* response)
{
    const QByteArray body = std::exchange(*response, QByteArray());
    m_netJob.reset();

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from FTB at" << parseError.offset
                               << "reason:" << parseError.errorString();
        qCWarning(modpackLogC) << body;
        emitFailed(tr("Could not understand pack manifest:\n") + parseError.errorString());
        return;
    }
    try {
        QJsonObject root = Json::requireObject(document, "Document");
        Version version;
        loadVersion(version, root);
        m_version = version;
    } catch (const Json::JsonException& e) {
        emitFailed(tr("Could not understand pack manifest:\n") + e.cause());
        return;
    }
    // Every file the install would write is checked before the first request; its place is found only once,
    // since confining a path looks at the disk.
    m_destinations.clear();
    const QString root = gameFolder();
    for (const VersionFile& file : m_version.files) {
        m_destinations.append(file.serveronly ? QString() : ftbDestination(root, file.path, file.name));
        if (file.serveronly)
            continue;
        if (const QString problem = fileProblem(file, m_destinations.last()); !problem.isEmpty()) {
            emitFailed(problem);
            return;
        }
    }
    resolveMods();
}

QString PackInstallTask::fileProblem(const VersionFile& file, const QString& destination) const
{
    if (destination.isEmpty()) {
        return tr("One of the files has a path that leads to an arbitrary location (%1). This is a security risk "
                  "and isn't allowed.")
            .arg(file.path.isEmpty() || file.path.endsWith('/') ? file.path + file.name : file.path + '/' + file.name);
    }
    if (!file.url.isEmpty() && !PackFiles::isFetchableUrl(QUrl(file.url)))
        return tr("The file '%1' has an address that is not a web address: %2").arg(file.name, file.url);
    if (!file.sha1.isEmpty() && !ftbIsSha1(file.sha1))
        return tr("The file '%1' has a SHA-1 digest that is not one: %2").arg(file.name, file.sha1);
    return {};
}

void PackInstallTask::resolveMods()
{
    setStatus(tr("Resolving mods..."));
    setAbortable(false);
    setProgress(0, 100);
    m_fileIds.clear();
    Flame::Manifest manifest;
    for (const VersionFile& file : m_version.files) {
        if (file.serveronly || !file.url.isEmpty()) {
            m_fileIds.append(-1);
            continue;
        }
        if (file.curseforgeFileId < 1) {
            emitFailed(
                tr("Invalid manifest: There's no information available to download the file '%1'!").arg(file.name));
            return;
        }
        Flame::File curseForgeFile;
        curseForgeFile.projectId = file.curseforgeProjectId;
        curseForgeFile.fileId = file.curseforgeFileId;
        curseForgeFile.required = true;
        curseForgeFile.targetFolder = "mods";
        manifest.files.insert(file.curseforgeFileId, curseForgeFile);
        m_fileIds.append(file.curseforgeFileId);
    }
    // Nothing to look up: no request at all.
    if (manifest.files.isEmpty()) {
        onResolveModsSucceeded();
        return;
    }
    const bool modrinthFallback = !m_settings || !m_settings->contains("FallbackMRBlockedMods") ||
                                  m_settings->get("FallbackMRBlockedMods").toBool();
    auto resolver = makeShared<Flame::FileResolvingTask>(*m_services.net, manifest, modrinthFallback);
    watch(resolver.get(), &PackInstallTask::onResolveModsSucceeded, &PackInstallTask::onResolveModsFailed);
    m_resolverTask = resolver;
    setAbortable(true);
    resolver->start();
}

void PackInstallTask::onResolveModsFailed(const QString& reason)
{
    m_resolverTask.reset();
    emitFailed(reason);
}

void PackInstallTask::onResolveModsSucceeded()
{
    if (const auto* resolver = qobject_cast<Flame::FileResolvingTask*>(m_resolverTask.get())) {
        const Flame::Manifest resolved = resolver->resolvedManifest();
        const QMap<qint32, QString> unsafeNames = resolver->unsafeFileNames();
        QList<int> blockedIds;
        for (int i = 0; i < m_fileIds.size(); ++i) {
            const int id = m_fileIds.at(i);
            if (id < 0)
                continue;
            const Flame::File file = resolved.files.value(id);
            if (PackFiles::isFetchableUrl(QUrl(file.version.downloadUrl))) {
                m_version.files[i].url = file.version.downloadUrl;
                continue;
            }
            // Two entries of one CurseForge file are one file to ask for.
            if (blockedIds.contains(id))
                continue;
            if (unsafeNames.contains(id)) {
                m_resolverTask.reset();
                emitFailed(tr("One of the files has a path that leads to an arbitrary location (%1). This is a "
                              "security risk and isn't allowed.")
                               .arg(unsafeNames.value(id)));
                return;
            }
            blockedIds.append(id);
            BlockedMod blocked;
            blocked.name = file.version.fileName;
            blocked.websiteUrl = QString("%1/download/%2").arg(file.pack.websiteUrl).arg(id);
            blocked.hash = file.version.hash;
            blocked.targetFolder = file.targetFolder;
            m_blockedMods.append(blocked);
        }
    }
    m_resolverTask.reset();
    if (m_blockedMods.isEmpty()) {
        createInstance();
        return;
    }
    qCDebug(modpackLogC) << "Blocked files found, displaying file list";
    if (!m_blockedPrompt) {
        for (const BlockedMod& mod : m_blockedMods)
            logWarning(tr("The file %1 is not available for download and was left out.").arg(mod.name));
        createInstance();
        return;
    }
    const bool accepted = m_blockedPrompt->supplyBlockedMods(
        tr("Blocked files found"),
        tr("The following files are not available for download in third party launchers.<br/>You will need to "
           "manually download them and add them to the instance."),
        m_blockedMods, "sha1");
    // The question may have outlasted an abort.
    if (!isRunning())
        return;
    if (!accepted) {
        emitAborted();
        return;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << m_blockedMods;
    createInstance();
}

void PackInstallTask::createInstance()
{
    setAbortable(false);
    setStatus(tr("Creating the instance..."));
    QCoreApplication::processEvents();
    if (!isRunning())
        return;

    // The game instance takes ".minecraft" as its game folder only when that exists.
    QDir().mkpath(gameFolder());
    const NetJob::Ptr job = planDownloads();
    if (!job)
        return;
    // The files arrive while the instance's own files are written; a job without files would end at once,
    // before them.
    const bool overlapped = job->size() > 0;
    if (overlapped)
        startDownloads(job);
    writeInstance();
    setAbortable(true);
    if (!overlapped)
        startDownloads(job);
}

void PackInstallTask::writeInstance()
{
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"));
    settings->suspendSave();
    MinecraftInstance instance(m_globalSettings, std::move(settings), stagingPath(), *m_services.net,
                               *m_services.metadata);
    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    for (const VersionTarget& target : m_version.targets) {
        if (target.type == "game" && target.name == "minecraft") {
            components->setComponentVersion("net.minecraft", target.version, true);
            break;
        }
    }
    for (const VersionTarget& target : m_version.targets) {
        if (target.type != "modloader")
            continue;
        const QString uid = ftbLoaderComponent(target.name);
        if (!uid.isEmpty())
            components->setComponentVersion(uid, target.version);
    }
    components->saveNow();

    instance.setName(name());
    instance.setIconKey(m_iconKey);
    instance.setManagedPack("ftb", QString::number(m_pack.id), m_pack.name, QString::number(m_version.id),
                            m_version.name);
    instance.settings()->resumeSave();
}

NetJob::Ptr PackInstallTask::planDownloads()
{
    auto job = makeShared<NetJob>("Mod download", *m_services.net, 1);
    for (qsizetype i = 0; i < m_version.files.size(); ++i) {
        const VersionFile& file = m_version.files.at(i);
        if (file.serveronly || file.url.isEmpty())
            continue;
        // Resolved addresses came from outside too: the checks run again on what is downloaded.
        const QString destination = m_destinations.value(i);
        if (destination.isEmpty() || !PackFiles::isFetchableUrl(QUrl(file.url))) {
            emitFailed(fileProblem(file, destination));
            return nullptr;
        }
        auto download = Net::Download::makeFile(QUrl(file.url), destination);
        if (file.sha1.isEmpty())
            logWarning(tr("The file %1 comes without a SHA-1 digest; it is installed unchecked.").arg(file.name));
        else
            download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, file.sha1));
        job->addNetAction(download);
    }
    // A failed download names its file; a line for each of hundreds of files is only noise.
    qCDebug(modpackLogC) << "Will download" << job->size() << "files to" << gameFolder();
    return job;
}

void PackInstallTask::startDownloads(const NetJob::Ptr& job)
{
    setStatus(tr("Downloading mods..."));
    watch(job.get(), &PackInstallTask::onModDownloadSucceeded, &PackInstallTask::onModDownloadFailed);
    m_netJob = job;
    job->start();
}

void PackInstallTask::onModDownloadFailed(const QString& reason)
{
    m_netJob.reset();
    m_sync.stop();
    emitFailed(reason);
}

void PackInstallTask::onModDownloadSucceeded()
{
    m_netJob.reset();
    if (m_blockedMods.isEmpty())
        syncWrittenFiles();
    else
        copyBlockedMods();
}

void PackInstallTask::syncWrittenFiles()
{
    // The instance takes its name only once its files are on disk.
    setAbortable(false);
    m_sync.finish([this](bool synced) {
        if (!synced) {
            emitFailed(tr("Failed to put the pack's files on disk."));
            return;
        }
        emitSucceeded();
    });
}

void PackInstallTask::copyBlockedMods()
{
    setStatus(tr("Copying Blocked Mods..."));
    setAbortable(false);
    setProgress(0, m_blockedMods.size());
    // On the pool: each copy is a whole jar.
    auto copy = [mods = m_blockedMods, root = gameFolder()](std::stop_token, PoolReporter& reporter) {
        QStringList copied;
        const int total = int(mods.size());
        int done = 0;
        for (const BlockedMod& mod : mods) {
            if (!mod.matched) {
                qCDebug(modpackLogC) << mod.name << "was not matched to a local file, skipping copy";
                continue;
            }
            const QString destination = ftbDestination(root, mod.targetFolder, mod.name);
            reporter.setStatus(tr("Copying Blocked Mods (%1 out of %2 are done)").arg(done).arg(total));
            if (destination.isEmpty()) {
                qCDebug(modpackLogC) << "Copy of" << mod.localPath << "to" << mod.targetFolder << mod.name
                                     << "Failed: the destination leaves the game folder";
            } else {
                qCDebug(modpackLogC) << "Will try to copy" << mod.localPath << "to" << destination;
                FS::copy copyFile(mod.localPath, destination);
                if (copyFile())
                    copied << destination;
                else
                    qCDebug(modpackLogC) << "Copy of" << mod.localPath << "to" << destination << "Failed";
            }
            ++done;
            reporter.setProgress(done, total);
        }
        return copied;
    };
    m_copying.start(std::move(copy), [this](const PoolOutcome<QStringList>& outcome) {
        if (m_copying.endStoppedOrThrown(outcome))
            return;
        for (const QString& destination : outcome.value)
            m_sync.add(destination);
        syncWrittenFiles();
    });
}

}  // namespace FTB
