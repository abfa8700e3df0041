#include "ATLPackInstallTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include "archive/Hashing.h"
#include "archive/OvxZip.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/atlauncher/ATLInstallRules.h"
#include "modpacks/atlauncher/ATLUserInteractionSupport.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

namespace ATLauncher {

namespace {
const QString atlCacheBase = "ATLauncherPacks";

bool atlIsArchiveType(ModType type)
{
    return type == ModType::Extract || type == ModType::TexturePackExtract || type == ModType::ResourcePackExtract;
}

bool atlIsDigest(const QString& md5)
{
    static const QRegularExpression digest("^[0-9a-fA-F]{32}$");
    return digest.match(md5).hasMatch();
}

// A path on the download host that stays a path there: relative, without "..", no scheme or host.
bool atlIsHostPath(const QString& path)
{
    return !path.isEmpty() && QUrl(path).isRelative() && !path.startsWith("//") &&
           FS::ConfinedPath::checkRelative(path) == FS::ConfinedPath::Refusal::None;
}

struct AtlPlaced
{
    bool placed = false;
    // Files the placement wrote itself, which must reach the disk.
    QStringList written;
    QList<LibraryDigest> digests;
};
}  // namespace

PackInstallTask::PackInstallTask(const PackServices& services,
                                 UserInteractionSupport* support,
                                 BlockedModsPrompt* blockedPrompt,
                                 const QString& packName,
                                 const QString& version,
                                 InstallMode mode)
    : m_services(services)
    , m_support(support)
    , m_blockedPrompt(blockedPrompt)
    , m_mode(mode)
    , m_packName(packName)
    , m_versionName(version)
{
    static const QRegularExpression unsafe("[^A-Za-z0-9]");
    m_safePackName = QString(packName).remove(unsafe);
}

PackInstallTask::~PackInstallTask() = default;

bool PackInstallTask::abort()
{
    if (!m_downloadAbortable || !m_currentJob)
        return false;
    return m_currentJob->abort();
}

Meta::Index* PackInstallTask::index() const
{
    return m_services.metadata->metadataIndex();
}

QString PackInstallTask::gameFolder() const
{
    return FS::PathCombine(QDir(stagingPath()).absolutePath(), "minecraft");
}

std::shared_ptr<Meta::Version> PackInstallTask::loadedVersion(const QString& uid, const QString& version) const
{
    // The index answers an entry for any uid and version; only one whose file arrived is usable.
    std::shared_ptr<Meta::Version> entry = index()->get(uid, version);
    if (!entry || !entry->isLoaded() || !entry->data())
        return nullptr;
    return entry;
}

void PackInstallTask::executeTask()
{
    qCDebug(modpackLogC) << "PackInstallTask::executeTask:" << QThread::currentThreadId();
    if (!m_services.net || !m_services.metadata || !m_services.net->metacache() || !m_support) {
        emitFailed(tr("The pack cannot be installed without the download cache and the metadata index."));
        return;
    }
    m_currentJob = makeShared<NetJob>("ATLauncher::VersionFetch", *m_services.net);
    const QString url = downloadBaseUrl(m_globalSettings) +
                        QString("packs/%1/versions/%2/Configs.json").arg(m_safePackName, m_versionName);
    auto [download, response] = Net::ApiDownload::makeByteArray(QUrl(url));
    QByteArray* const buffer = response;
    m_currentJob->addNetAction(download);
    connect(m_currentJob.get(), &NetJob::succeeded, this, [this, buffer] { onDownloadSucceeded(buffer); });
    connect(m_currentJob.get(), &NetJob::failed, this, &PackInstallTask::onDownloadFailed);
    connect(m_currentJob.get(), &NetJob::aborted, this, &PackInstallTask::onDownloadAborted);
    m_currentJob->start();
}

void PackInstallTask::onDownloadFailed(const QString& reason)
{
    qCDebug(modpackLogC) << "PackInstallTask::onDownloadFailed:" << QThread::currentThreadId();
    endOnceWorkStopped([this, reason] { emitFailed(reason); });
}

void PackInstallTask::onDownloadAborted()
{
    endOnceWorkStopped([this] { emitAborted(); });
}

void PackInstallTask::endOnceWorkStopped(std::function<void()> end)
{
    m_downloadAbortable = false;
    m_currentJob.reset();
    m_sync.stop();
    // The staging folder goes with the task's end, so the end waits until the unpacking left it.
    if (m_work.isRunning()) {
        m_work.requestStop();
        m_endAfterWork = std::move(end);
        return;
    }
    end();
}

bool PackInstallTask::endWaitingForWork()
{
    if (!m_endAfterWork)
        return false;
    std::exchange(m_endAfterWork, nullptr)();
    return true;
}

void PackInstallTask::onDownloadSucceeded(QByteArray* response)
{
    qCDebug(modpackLogC) << "PackInstallTask::onDownloadSucceeded:" << QThread::currentThreadId();
    const QByteArray body = std::exchange(*response, QByteArray());
    m_currentJob.reset();

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(modpackLogC) << "Error while parsing JSON response from ATLauncher at" << parseError.offset
                               << "reason:" << parseError.errorString();
        qCWarning(modpackLogC) << body;
        emitFailed(tr("Could not understand pack manifest:\n") + parseError.errorString());
        return;
    }
    PackVersion version;
    try {
        QJsonObject root = document.object();
        loadVersion(version, root);
    } catch (const Json::JsonException& e) {
        emitFailed(tr("Could not understand pack manifest:\n") + e.cause());
        return;
    }
    m_packVersion = version;

    QString message;
    switch (m_mode) {
        case InstallMode::Install:
            message = m_packVersion.messages.install;
            break;
        case InstallMode::Reinstall:
        case InstallMode::Update:
            message = m_packVersion.messages.update;
            break;
        default:
            emitFailed(tr("Unsupported installation mode"));
            return;
    }
    if (!message.isEmpty())
        m_support->displayMessage(message);
    if (!isRunning())
        return;

    afterLoads({index()->loadVersion("net.minecraft", m_packVersion.minecraft)}, [this] { onGameVersionLoaded(); });
}

void PackInstallTask::afterLoads(QList<Task::Ptr> loads, std::function<void()> next)
{
    if (loads.isEmpty()) {
        next();
        return;
    }
    m_currentLoad = loads.takeFirst();
    Task* raw = m_currentLoad.get();
    connect(raw, &Task::finished, this, [this, raw, loads, next = std::move(next)]() mutable {
        disconnect(raw, nullptr, this, nullptr);
        // Dropped here only after the signal's emitter returned.
        QMetaObject::invokeMethod(
            this, [load = std::move(m_currentLoad)] {}, Qt::QueuedConnection);
        if (isRunning())
            afterLoads(std::move(loads), std::move(next));
    });
    raw->start();
}

void PackInstallTask::onGameVersionLoaded()
{
    m_gameVersion = loadedVersion("net.minecraft", m_packVersion.minecraft);
    if (!m_gameVersion) {
        emitFailed(tr("Failed to get local metadata index for '%1' v%2").arg("net.minecraft", m_packVersion.minecraft));
        return;
    }
    if (m_mode != InstallMode::Install)
        deleteExistingFiles();
    if (m_packVersion.noConfigs)
        downloadMods();
    else
        installConfigs();
}

void PackInstallTask::deleteExistingFiles()
{
    setStatus(tr("Deleting existing files..."));
    for (const QString& path : pathsToDelete(gameFolder(), m_packVersion))
        FS::deletePath(path);
}

void PackInstallTask::watchJob(NetJob* job, std::function<void()> succeeded)
{
    connect(job, &NetJob::succeeded, this, [this, succeeded = std::move(succeeded)] {
        m_downloadAbortable = false;
        m_currentJob.reset();
        succeeded();
    });
    connect(job, &NetJob::failed, this, &PackInstallTask::onDownloadFailed);
    connect(job, &NetJob::aborted, this, &PackInstallTask::onDownloadAborted);
    connect(job, &NetJob::progress, this, [this](qint64 current, qint64 total) {
        m_downloadAbortable = true;
        setProgress(current, total);
    });
    connect(job, &NetJob::stepProgress, this, &PackInstallTask::propagateStepProgress);
}

void PackInstallTask::installConfigs()
{
    qCDebug(modpackLogC) << "PackInstallTask::installConfigs:" << QThread::currentThreadId();
    setStatus(tr("Downloading configs..."));
    m_currentJob = makeShared<NetJob>(tr("Config download"), *m_services.net);
    const QString path = QString("Configs/%1/%2.zip").arg(m_safePackName, m_versionName);
    const QString url = downloadBaseUrl(m_globalSettings) +
                        QString("packs/%1/versions/%2/Configs.zip").arg(m_safePackName, m_versionName);
    const MetaEntry::Ptr entry = m_services.net->metacache()->resolveEntry(atlCacheBase, path);
    entry->setStale(true);
    auto download = Net::ApiDownload::makeCached(QUrl(url), entry);
    if (m_packVersion.configs.sha1.isEmpty())
        logWarning(tr("The config archive of %1 %2 has no checksum; it is installed unchecked.")
                       .arg(m_packName, m_versionName));
    else
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, m_packVersion.configs.sha1));
    m_currentJob->addNetAction(download);
    m_configsArchivePath = entry->getFullPath();
    watchJob(m_currentJob.get(), [this] { extractConfigs(); });
    m_currentJob->start();
}

void PackInstallTask::extractConfigs()
{
    qCDebug(modpackLogC) << "PackInstallTask::extractConfigs:" << QThread::currentThreadId();
    setStatus(tr("Extracting configs..."));
    const QString archive = m_configsArchivePath;
    const QString target = gameFolder();
    m_work.start(
        [archive, target](std::stop_token stop, PoolReporter&) {
            std::optional<QStringList> files = OvxZip::extractDir(archive, QString(), target, stop);
            // Written while the mods download; synced with the mods' own files.
            if (files)
                PackFiles::startWritingFiles(*files);
            return files;
        },
        [this](PoolOutcome<std::optional<QStringList>> outcome) {
            if (endWaitingForWork() || m_work.endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                emitFailed(tr("Failed to extract configs"));
                return;
            }
            m_sync.add(*outcome.value);
            downloadMods();
        });
}

void PackInstallTask::downloadMods()
{
    qCDebug(modpackLogC) << "PackInstallTask::installMods:" << QThread::currentThreadId();
    QList<VersionMod> optional;
    for (const VersionMod& mod : m_packVersion.mods) {
        if (mod.optional)
            optional << mod;
    }
    QStringList chosen;
    if (!optional.isEmpty()) {
        setStatus(tr("Selecting optional mods..."));
        const std::optional<QStringList> answer = m_support->chooseOptionalMods(m_packVersion, optional);
        if (!isRunning())
            return;
        if (!answer) {
            emitAborted();
            return;
        }
        chosen = *answer;
    }

    // Everything the manifest names is checked before the first request, so a hostile entry fetches nothing.
    m_selectedMods.clear();
    QList<Task::Ptr> loads;
    for (const VersionMod& mod : m_packVersion.mods) {
        if (!mod.client || (mod.optional && !chosen.contains(mod.name)))
            continue;
        if (mod.download == DownloadType::Unknown) {
            emitFailed(tr("Unknown download type: %1").arg(mod.downloadRaw));
            return;
        }
        if (const QString problem = modEntryProblem(mod, m_packVersion.minecraft); !problem.isEmpty()) {
            emitFailed(problem);
            return;
        }
        const bool typeKnown = folderForModType(mod.type, m_packVersion.minecraft).has_value();
        const bool extractKnown =
            mod.type != ModType::Extract || folderForModType(mod.extractTo, m_packVersion.minecraft).has_value();
        const bool decompKnown =
            mod.type != ModType::Decomp || folderForModType(mod.decompType, m_packVersion.minecraft).has_value();
        if (!typeKnown || !extractKnown || !decompKnown) {
            const QString raw = !typeKnown ? mod.typeRaw : (!extractKnown ? mod.extractToRaw : mod.decompTypeRaw);
            emitFailed(tr("Unknown mod type: %1").arg(raw));
            return;
        }
        if (mod.type == ModType::Millenaire)
            qCWarning(modpackLogC) << "Unsupported mod type: " + mod.typeRaw;
        if (mod.type == ModType::Forge)
            loads << index()->loadVersion("net.minecraftforge", mod.version);
        m_selectedMods << mod;
    }
    for (const VersionLibrary& library : m_packVersion.libraries) {
        const QString liteLoader = liteLoaderVersion(library.md5);
        if (!liteLoader.isEmpty())
            loads << index()->loadVersion("com.mumfrey.liteloader", liteLoader);
    }
    afterLoads(loads, [this] { startModJob(); });
}

bool PackInstallTask::planMod(const VersionMod& mod, const QString& localPath, NetJob* job, const QString& url)
{
    Net::Download::Ptr download;
    const auto fetch = [&]() -> QString {
        if (!job)
            return localPath;
        const MetaEntry::Ptr entry = m_services.net->metacache()->resolveEntry(atlCacheBase, modCacheName(mod));
        entry->setStale(true);
        // The cache's own MD5 pass checks the pack's digest.
        download = Net::ApiDownload::makeCached(QUrl(url), entry, Net::NetRequest::Option::NoOptions, mod.md5);
        if (mod.md5.isEmpty())
            logWarning(tr("The mod %1 has no checksum; it is installed unchecked.").arg(mod.name));
        job->addNetAction(download);
        return entry->getFullPath();
    };
    if (atlIsArchiveType(mod.type) || mod.type == ModType::Decomp) {
        const QString archive = fetch();
        (mod.type == ModType::Decomp ? m_placement.toDecomp : m_placement.toExtract).insert(archive, mod);
        if (download) {
            m_archivesPending.insert(archive);
            connect(download.get(), &Task::succeeded, this, [this, archive] { onArchiveLanded(archive); });
        }
        return true;
    }
    const QString folder = folderForModType(mod.type, m_packVersion.minecraft).value_or(QString());
    if (folder.isEmpty())
        return true;
    const QString target = FS::PathCombine(stagingPath(), "minecraft", folder, mod.file);
    const QString source = fetch();
    if (mod.type == ModType::Forge) {
        if (const auto forge = loadedVersion("net.minecraftforge", mod.version)) {
            m_extraComponents.insert("net.minecraftforge", forge);
            return true;
        }
    }
    if (mod.type == ModType::Forge || mod.type == ModType::Jar) {
        qCDebug(modpackLogC) << "Jarmod: " + target;
        m_jarModPaths << target;
    }
    if (job)
        qCDebug(modpackLogC) << "Will download" << url << "to" << target;
    m_placement.toCopy.insert(source, target);
    if (download)
        connect(download.get(), &Task::succeeded, this, [this, source] { onCopySourceLanded(source); });
    return true;
}

bool PackInstallTask::planLibraries(NetJob* job)
{
    const QString base = downloadBaseUrl(m_globalSettings);
    const QList<GradleSpecifier> provided = providedLibraries(m_extraComponents, m_gameVersion);
    for (const VersionLibrary& library : m_packVersion.libraries) {
        const QString liteLoader = liteLoaderVersion(library.md5);
        if (!liteLoader.isEmpty()) {
            if (const auto version = loadedVersion("com.mumfrey.liteloader", liteLoader)) {
                m_extraComponents.insert("com.mumfrey.liteloader", version);
                continue;
            }
        }
        const GradleSpecifier name(detectLibrary(library));
        if (!name.valid() || !name.hasPlainPathParts()) {
            qCWarning(modpackLogC) << "Refused the pack library" << detectLibrary(library);
            emitFailed(tr("Failed to create libraries component"));
            return false;
        }
        if (isProvided(name, provided))
            continue;
        QString url;
        if (library.download == DownloadType::Server && atlIsHostPath(library.url))
            url = base + library.url;
        else if (library.download == DownloadType::Direct && PackFiles::isFetchableUrl(QUrl(library.url)))
            url = library.url;
        else if (library.download == DownloadType::Server || library.download == DownloadType::Direct) {
            emitFailed(tr("The address of library %1 is not a web address: %2").arg(library.file, library.url));
            return false;
        } else {
            emitFailed(tr("Unknown or unsupported download type: %1").arg(library.downloadRaw));
            return false;
        }
        // The launch later trusts the SHA-1 taken from these bytes, so they must match the pack's MD5.
        if (!atlIsDigest(library.md5)) {
            emitFailed(tr("The MD5 of library %1 is not an MD5 digest: %2").arg(library.file, library.md5));
            return false;
        }
        const MetaEntry::Ptr entry =
            m_services.net->metacache()->resolveEntry(atlCacheBase, "libraries/" + name.toPath());
        entry->setStale(true);
        auto download = Net::ApiDownload::makeCached(QUrl(url), entry, Net::NetRequest::Option::NoOptions, library.md5);
        job->addNetAction(download);
        m_libraries << PlannedLibrary{name, url, entry->getFullPath()};
    }
    return true;
}

bool PackInstallTask::supplyBlockedMods(const QList<VersionMod>& blocked)
{
    QList<BlockedMod> records;
    for (const VersionMod& mod : blocked) {
        BlockedMod record;
        record.name = mod.file;
        record.websiteUrl = mod.url;
        record.hash = mod.md5;
        records << record;
    }
    qCWarning(modpackLogC) << "Blocked mods found, displaying mod list";
    const bool accepted =
        m_blockedPrompt &&
        m_blockedPrompt->supplyBlockedMods(tr("Blocked mods found"),
                                           tr("The following files are not available for download in third party "
                                              "launchers.<br/>You will need to manually download them and add them "
                                              "to the instance."),
                                           records, "md5");
    if (!isRunning())
        return false;
    if (!accepted) {
        emitFailed(tr("Unknown download type: %1").arg("browser"));
        return false;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << records;
    // The prompt edits the records in place, so record i is still blocked mod i.
    for (qsizetype i = 0; i < records.size() && i < blocked.size(); ++i) {
        const BlockedMod& record = records.at(i);
        if (!record.matched || record.localPath.isEmpty()) {
            qCDebug(modpackLogC) << record.name << "was not matched to a local file, skipping copy";
            continue;
        }
        planMod(blocked.at(i), record.localPath, nullptr, QString());
    }
    return true;
}

void PackInstallTask::startModJob()
{
    setStatus(tr("Downloading mods..."));
    m_jarModPaths.clear();
    m_placement = {};
    m_archivesPending.clear();
    m_archiveStage = ArchiveStage::Waiting;
    m_modsDownloaded = false;
    m_copiesLanded.clear();
    m_copiedEarly.clear();
    m_lastCopiesStarted = false;
    m_libraries.clear();
    auto job = makeShared<NetJob>(tr("Mod download"), *m_services.net);
    const QString base = downloadBaseUrl(m_globalSettings);
    QList<VersionMod> blocked;
    for (const VersionMod& mod : m_selectedMods) {
        if (mod.download == DownloadType::Browser) {
            blocked << mod;
            continue;
        }
        planMod(mod, QString(), job.get(), mod.download == DownloadType::Server ? base + mod.url : mod.url);
    }
    if (!planLibraries(job.get()))
        return;
    if (!blocked.isEmpty() && !supplyBlockedMods(blocked))
        return;
    // Which mod lands last decides nothing for files of one name: those keep the placement's own order.
    QSet<QString> targets;
    m_sharedTargets.clear();
    for (const QString& target : std::as_const(m_placement.toCopy)) {
        if (targets.contains(target))
            m_sharedTargets.insert(target);
        targets.insert(target);
    }

    m_currentJob = job;
    watchJob(job.get(), [this] { onModsDownloaded(); });
    connect(job.get(), &NetJob::progress, this,
            [this](qint64 current, qint64 total) { setDetails(tr("%1 out of %2 complete").arg(current).arg(total)); });
    job->start();
    // Archives the player supplied, or none at all: nothing to wait for.
    continuePlacement();
}

void PackInstallTask::onArchiveLanded(const QString& path)
{
    m_archivesPending.remove(path);
    continuePlacement();
}

void PackInstallTask::onCopySourceLanded(const QString& source)
{
    const QString target = m_placement.toCopy.value(source);
    if (m_sharedTargets.contains(target))
        return;
    m_copiesLanded.insert(source, target);
    continuePlacement();
}

void PackInstallTask::continuePlacement()
{
    if (!isRunning() || m_work.isRunning())
        return;
    if (m_archiveStage == ArchiveStage::Waiting) {
        if (m_archivesPending.isEmpty())
            placeArchives();
        return;
    }
    if (m_modsDownloaded) {
        if (!m_lastCopiesStarted)
            placeCopies();
        return;
    }
    if (!m_copiesLanded.isEmpty())
        copyLanded();
}

void PackInstallTask::copyLanded()
{
    ModPlacement landed;
    landed.toCopy = std::exchange(m_copiesLanded, {});
    const QString staging = QDir(stagingPath()).absolutePath();
    m_work.start(
        [staging, landed](std::stop_token stop, PoolReporter&) {
            std::pair<bool, QStringList> result;
            result.first = ATLauncher::placeCopies(staging, landed, &result.second, stop);
            return result;
        },
        [this, sources = landed.toCopy.keys()](PoolOutcome<std::pair<bool, QStringList>> outcome) {
            if (!takePlacement(outcome))
                return;
            for (const QString& source : sources)
                m_copiedEarly.insert(source);
            continuePlacement();
        });
}

bool PackInstallTask::takePlacement(const PoolOutcome<std::pair<bool, QStringList>>& outcome)
{
    if (!isRunning() || endWaitingForWork())
        return false;
    if (outcome.end == PoolEnd::Returned && outcome.value.first) {
        m_sync.add(outcome.value.second);
        return true;
    }
    // The rest of the mods are of no use any more.
    if (m_currentJob) {
        disconnect(m_currentJob.get(), nullptr, this, nullptr);
        m_currentJob->abort();
        m_currentJob.reset();
    }
    m_downloadAbortable = false;
    m_sync.stop();
    if (!m_work.endStoppedOrThrown(outcome))
        emitFailed(tr("Failed to extract mods..."));
    return false;
}

void PackInstallTask::placeArchives()
{
    if (m_placement.toExtract.isEmpty() && m_placement.toDecomp.isEmpty()) {
        m_archiveStage = ArchiveStage::Done;
        continuePlacement();
        return;
    }
    m_archiveStage = ArchiveStage::Running;
    const QString staging = QDir(stagingPath()).absolutePath();
    m_work.start(
        [staging, minecraft = m_packVersion.minecraft, placement = m_placement](std::stop_token stop, PoolReporter&) {
            std::pair<bool, QStringList> result;
            result.first = ATLauncher::placeArchives(staging, minecraft, placement, &result.second, stop);
            return result;
        },
        [this](PoolOutcome<std::pair<bool, QStringList>> outcome) {
            if (!takePlacement(outcome))
                return;
            m_archiveStage = ArchiveStage::Done;
            continuePlacement();
        });
}

void PackInstallTask::onModsDownloaded()
{
    qCDebug(modpackLogC) << "PackInstallTask::onModsDownloaded:" << QThread::currentThreadId();
    m_modsDownloaded = true;
    if (!m_placement.toExtract.isEmpty() || !m_placement.toDecomp.isEmpty() || !m_placement.toCopy.isEmpty())
        setStatus(tr("Extracting mods..."));
    // Every download succeeded, so every archive is there.
    m_archivesPending.clear();
    continuePlacement();
}

void PackInstallTask::placeCopies()
{
    m_lastCopiesStarted = true;
    ModPlacement rest;
    rest.toCopy = m_placement.toCopy;
    for (const QString& source : std::as_const(m_copiedEarly))
        rest.toCopy.remove(source);
    const QString staging = QDir(stagingPath()).absolutePath();
    QStringList libraryFiles;
    for (const PlannedLibrary& library : m_libraries)
        libraryFiles << library.localPath;
    // Without jar mods and libraries the instance's own files need nothing the placement makes, so both are
    // written at once.
    const bool alongside = m_jarModPaths.isEmpty() && m_libraries.isEmpty();
    m_copiesPlaced = false;
    m_instanceWritten = false;
    m_work.start(
        [staging, rest, libraryFiles](std::stop_token stop, PoolReporter&) {
            AtlPlaced result;
            result.placed = ATLauncher::placeCopies(staging, rest, &result.written, stop);
            for (const QString& file : libraryFiles)
                result.digests << LibraryDigest{Hashing::hash(file, Hashing::Sha1), QFileInfo(file).size()};
            return result;
        },
        [this, alongside](PoolOutcome<AtlPlaced> outcome) {
            if (!isRunning() || endWaitingForWork() || m_work.endStoppedOrThrown(outcome))
                return;
            m_sync.add(outcome.value.written);
            if (!alongside) {
                m_copiesPlaced = true;
                onModsPlaced(outcome.value.placed, outcome.value.digests);
                return;
            }
            if (!outcome.value.placed) {
                emitFailed(tr("Failed to extract mods..."));
                return;
            }
            m_copiesPlaced = true;
            finishWhenAllWritten();
        });
    if (alongside)
        onModsPlaced(true, {});
}

void PackInstallTask::onModsPlaced(bool placed, const QList<LibraryDigest>& digests)
{
    qCDebug(modpackLogC) << "PackInstallTask::onModsExtracted:" << QThread::currentThreadId();
    if (!placed) {
        emitFailed(tr("Failed to extract mods..."));
        return;
    }
    m_libraryDigests = digests;
    resolveLoaderThen([this](const QString& uid, const QString& version) { install(uid, version); });
}

void PackInstallTask::finishWhenAllWritten()
{
    if (!m_copiesPlaced || !m_instanceWritten || !isRunning())
        return;
    m_sync.finish([this](bool synced) {
        if (synced)
            emitSucceeded();
        else
            emitFailed(tr("Failed to put the pack's files on disk."));
    });
}

void PackInstallTask::resolveLoaderThen(std::function<void(const QString& uid, const QString& version)> next)
{
    const VersionLoader& loader = m_packVersion.loader;
    QString uid;
    if (loader.type == "forge")
        uid = "net.minecraftforge";
    else if (loader.type == "neoforge")
        uid = "net.neoforged";
    else if (loader.type == "fabric")
        uid = "net.fabricmc.fabric-loader";
    else if (!loader.type.isEmpty()) {
        emitFailed(tr("Unknown loader type: ") + loader.type);
        return;
    }
    if (uid.isEmpty()) {
        next(QString(), QString());
        return;
    }
    if (!loader.latest && !loader.recommended && !loader.choose) {
        if (loader.version.isEmpty()) {
            emitFailed(tr("No loader version set for modpack!"));
            return;
        }
        next(uid, loader.version);
        return;
    }
    const Meta::VersionList::Ptr list = index()->get(uid);
    if (!list) {
        emitFailed(tr("Failed to get local metadata index for %1").arg(uid));
        return;
    }
    QList<Task::Ptr> loads;
    if (!list->isLoaded())
        loads << list->getLoadTask(false);
    afterLoads(loads, [this, uid, list, next = std::move(next)] {
        const VersionLoader& loader = m_packVersion.loader;
        QString version;
        if (loader.recommended || loader.latest) {
            version = pickLoaderVersion(*list, loader, m_packVersion.minecraft);
            if (version.isEmpty()) {
                emitFailed(tr("Failed to find version for %1 loader").arg(loader.type));
                return;
            }
        } else {
            version = m_support->chooseVersion(list, loader.type == "fabric" ? QString() : m_packVersion.minecraft);
            if (!isRunning())
                return;
            if (version.isEmpty()) {
                emitFailed(tr("No loader version set for modpack!"));
                return;
            }
        }
        next(uid, version);
    });
}

void PackInstallTask::install(const QString& loaderUid, const QString& loaderVersion)
{
    qCDebug(modpackLogC) << "PackInstallTask::install:" << QThread::currentThreadId();
    setStatus(tr("Installing modpack"));
    const QString root = stagingPath();
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(root, "instance.cfg"));
    // Held back from the start (the instance writes its id at once), so the file is written once.
    settings->suspendSave();
    MinecraftInstance instance(m_globalSettings, std::move(settings), root, *m_services.net, *m_services.metadata,
                               nullptr);
    SettingsObject* instanceSettings = instance.settings();
    // Saving resumes on every way out; a failed install's staging folder is discarded anyway.
    const auto failWith = [&](const QString& reason) {
        instanceSettings->resumeSave();
        emitFailed(reason);
    };

    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    const QString name = m_packName + ' ' + m_versionName;
    if (!addLibrariesComponent(root, *components, name + " (libraries)", m_libraries, m_libraryDigests)) {
        failWith(tr("Failed to create libraries component"));
        return;
    }
    components->setComponentVersion("net.minecraft", m_packVersion.minecraft, true);
    if (!loaderUid.isEmpty())
        components->setComponentVersion(loaderUid, loaderVersion);
    for (auto it = m_extraComponents.cbegin(); it != m_extraComponents.cend(); ++it)
        components->setComponentVersion(it.key(), it.value()->descriptor());
    // The component list copies and syncs the jar mods on the pool, ahead of its file.
    components->installJarMods(m_jarModPaths);
    if (!addPackComponent(root, *components, name, m_packVersion, m_extraComponents)) {
        failWith(tr("Failed to create pack component"));
        return;
    }
    components->saveNow();

    instance.setName(InstanceName::name());
    instance.setIconKey(m_iconKey);
    instance.setManagedPack("atlauncher", m_safePackName, m_packName, m_versionName, m_versionName);
    m_jarModPaths.clear();
    instanceSettings->resumeSave();
    // The settings and component files above were written durably; the pack's own files may still be on
    // their way to the disk.
    m_instanceWritten = true;
    finishWhenAllWritten();
}

}  // namespace ATLauncher
