#include "FlameCreationTask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceQuestions.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/Override.h"
#include "modpacks/PackFiles.h"
#include "modpacks/curseforge/FlamePackUpdate.h"
#include "modplatform/packwiz/Packwiz.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "platform/HardwareInfo.h"
#include "resources/ResourceUtils.h"
#include "settings/INISettingsObject.h"
#include "settings/SettingsObject.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"
#include "worlds/World.h"

namespace {
QString flameArbitraryPathError(const QString& path)
{
    return FlameCreationTask::tr(
               "One of the files has a path that leads to an arbitrary location (%1). This is a security risk and "
               "isn't allowed.")
        .arg(path);
}

// The folder each kind of file belongs in; empty for a kind the installer leaves where it is.
QString flameFolderOfKind(ModPlatform::ResourceType type)
{
    switch (type) {
        case ModPlatform::ResourceType::Mod:
            return "mods";
        case ModPlatform::ResourceType::ResourcePack:
            return "resourcepacks";
        case ModPlatform::ResourceType::ShaderPack:
            return "shaderpacks";
        case ModPlatform::ResourceType::DataPack:
            return "datapacks";
        case ModPlatform::ResourceType::WorldSave:
            return "saves";
        case ModPlatform::ResourceType::TexturePack:
            return "texturepacks";
        default:
            return {};
    }
}

bool isSha1Digest(const QString& algorithm, const QString& digest)
{
    static const QRegularExpression hex("^[0-9A-Fa-f]{40}$");
    return algorithm == "sha1" && hex.match(digest).hasMatch();
}

std::optional<QCryptographicHash::Algorithm> flameHashAlgorithm(const QString& name)
{
    if (name == "sha1")
        return QCryptographicHash::Sha1;
    if (name == "md5")
        return QCryptographicHash::Md5;
    return std::nullopt;
}

// A download nothing checks: the record names no digest the launcher can compute.
bool flameFileIsUnchecked(const Flame::File& file)
{
    return !file.version.downloadUrl.isEmpty() &&
           (file.version.hash.isEmpty() || !flameHashAlgorithm(file.version.hashAlgorithm));
}
}  // namespace

FlameCreationTask::FlameCreationTask(const PackServices& services,
                                     const QString& stagingPath,
                                     SettingsObject* globalSettings,
                                     bool trustedSource,
                                     const QString& managedId,
                                     const QString& managedVersionId,
                                     const QString& originalInstanceId)
    : InstanceCreationTask(services.questions)
    , m_services(services)
    , m_trustedSource(trustedSource)
    , m_managedId(managedId)
    , m_managedVersionId(managedVersionId)
{
    setStagingPath(stagingPath);
    setGlobalSettings(globalSettings);
    m_overrideInstanceId = originalInstanceId;
}

FlameCreationTask::~FlameCreationTask()
{
    dropRunningJobs();
}

std::optional<FlameCreationTask::Loader> FlameCreationTask::loaderFromId(const QString& id)
{
    static const struct
    {
        const char* prefix;
        const char* type;
        const char* uid;
    } loaders[] = {
        {"neoforge-", "neoforge", "net.neoforged"},
        {"forge-", "forge", "net.minecraftforge"},
        {"fabric-", "fabric", "net.fabricmc.fabric-loader"},
        {"quilt-", "quilt", "org.quiltmc.quilt-loader"},
    };
    for (const auto& loader : loaders) {
        if (!id.startsWith(loader.prefix))
            continue;
        QString version = QString(id).remove(loader.prefix);
        // NeoForge's first versions carry the game version in front of their own.
        if (QString(loader.type) == "neoforge" && version.startsWith("1.20.1-"))
            version.remove("1.20.1-");
        return Loader{loader.type, loader.uid, version};
    }
    return std::nullopt;
}

bool FlameCreationTask::isResourceFolder(const QString& folder)
{
    static const QStringList folders{"mods",  "resourcepacks", "shaderpacks", "datapacks",
                                     "saves", "texturepacks",  "coremods"};
    return folders.contains(folder);
}

QString FlameCreationTask::gameFolder() const
{
    return FS::PathCombine(stagingPath(), "minecraft");
}

bool FlameCreationTask::isDisabled(const Flame::File& file) const
{
    return !file.required &&
           !m_selectedOptionalFiles.contains(FS::PathCombine(file.targetFolder, file.version.fileName));
}

QString FlameCreationTask::relativePathOf(const Flame::File& file) const
{
    QString relative = FS::PathCombine(file.targetFolder, file.version.fileName);
    if (isDisabled(file))
        relative += ".disabled";
    return relative;
}

quint64 FlameCreationTask::totalRamMiB() const
{
    return m_services.totalRamMiB ? m_services.totalRamMiB() : HardwareInfo::totalRamMiB();
}

void FlameCreationTask::dropRunningJobs()
{
    for (Task* job :
         {static_cast<Task*>(m_fileResolver.get()), m_filesJob.get(), m_pendingJob.get(), m_loaderList.get()}) {
        if (job)
            disconnect(job, nullptr, this, nullptr);
    }
}

void FlameCreationTask::stopRunningJobs()
{
    dropRunningJobs();
    for (const Task::Ptr& job : {m_pendingJob, m_filesJob, Task::Ptr(m_fileResolver)}) {
        if (job && job->isRunning())
            job->abort();
    }
    m_pendingJob.reset();
    m_loaderList.reset();
    m_filesJob.reset();
    m_fileResolver.reset();
    m_instance.reset();
}

bool FlameCreationTask::endAfterMetadataWriters()
{
    if (!m_metadataWork.isRunning() && !m_placementWork.isRunning())
        return false;
    // The staging folder goes with the task's end, so the end waits until the writers left it.
    m_metadataWork.requestStop();
    m_placementWork.requestStop();
    m_endAfterMetadata = true;
    return true;
}

bool FlameCreationTask::endIfWaitedFor()
{
    if (!m_endAfterMetadata)
        return false;
    // A failure or an abort that came meanwhile waited for the writers to leave the staging folder.
    if (m_metadataWork.isRunning() || m_placementWork.isRunning())
        return true;
    if (m_failureAsIs.isEmpty())
        finishCreation(nullptr);
    else
        emitFailed(m_failureAsIs);
    return true;
}

bool FlameCreationTask::abort()
{
    if (!canAbort())
        return false;
    m_aborted = true;
    stopRunningJobs();
    if (endAfterMetadataWriters())
        return true;
    return InstanceCreationTask::abort();
}

void FlameCreationTask::failCreation(const QString& reason)
{
    if (!isRunning())
        return;
    if (!reason.isEmpty())
        setError(reason);
    // The downloads may still run while the instance is set up.
    stopRunningJobs();
    if (!endAfterMetadataWriters())
        finishCreation(nullptr);
}

void FlameCreationTask::failAsIs(const QString& reason)
{
    stopRunningJobs();
    if (endAfterMetadataWriters()) {
        m_failureAsIs = reason;
        return;
    }
    emitFailed(reason);
}

bool FlameCreationTask::updateInstance()
{
    if (!m_services.net)
        return false;
    m_update = std::make_unique<FlamePackUpdate>(*this, m_services);
    const FlamePackUpdate::Outcome outcome = m_update->prepare(m_pack);
    if (outcome == FlamePackUpdate::Outcome::Cancelled)
        m_aborted = true;
    else if (outcome == FlamePackUpdate::Outcome::Failed)
        // The creation reads the manifest again and fails with the same words; it starts from a fresh record.
        m_pack = Flame::Manifest();
    return false;
}

void FlameCreationTask::startCreation()
{
    if (!m_services.net || !m_services.metadata) {
        failCreation(tr("The launcher's services are missing for a CurseForge pack."));
        return;
    }
    // An update learns from CurseForge which files only the older version had while the new ones are resolved
    // and the instance is set up in the staging folder; the file stage waits for the answer, so a failed request
    // leaves nothing downloaded and nothing removed.
    if (m_update && m_update->hasOldFilesToAsk()) {
        m_oldFilesKnown = false;
        m_pendingJob = m_update->askOldFiles([this](const QString& failure) {
            m_pendingJob.reset();
            if (!failure.isEmpty()) {
                failCreation(failure);
                return;
            }
            m_oldFilesKnown = true;
            startFileStage();
        });
    }
    if (!readManifest())
        return;
    // On the pool: the overrides are a tree to list, and each removal a write to the disk's journal.
    m_placementWork.start(
        [staging = stagingPath(), named = m_keptEntries, overrides = m_pack.overrides, game = gameFolder()](
            std::stop_token, PoolReporter& reporter) {
            return arrangeStaging(staging, named, overrides, game, reporter);
        },
        [this](const PoolOutcome<QString>& outcome) {
            if (!isRunning() || endIfWaitedFor() || m_placementWork.endStoppedOrThrown(outcome))
                return;
            if (!outcome.value.isEmpty()) {
                failCreation(outcome.value);
                return;
            }
            continueCreation();
        });
}

QString FlameCreationTask::arrangeStaging(const QString& staging,
                                          const QStringList& named,
                                          const QString& overrides,
                                          const QString& game,
                                          PoolReporter& reporter)
{
    const QString keepOnlyError = tr("Could not remove the files the pack brought beside its manifest and overrides.");
    if (!PackFiles::keepOnly(staging, named))
        return keepOnlyError;
    const QString flameFolder = FS::PathCombine(staging, "flame");
    FS::ensureFolderPathExists(flameFolder);
    FS::move(FS::PathCombine(staging, "manifest.json"), FS::PathCombine(flameFolder, "manifest.json"));
    if (!overrides.isEmpty()) {
        const FS::ConfinedPath confined(staging, overrides, FS::ConfinedPath::ResolveLinks);
        if (!confined.isValid())
            return tr("The overrides has a path that leads to an arbitrary location (%1). This is a security risk "
                      "and isn't allowed.")
                .arg(overrides);
        if (!QFileInfo::exists(confined.path())) {
            reporter.logWarning(
                tr("The specified overrides folder (%1) is missing. Maybe the modpack was already used before?")
                    .arg(overrides));
        } else {
            Override::createOverrides("overrides", flameFolder, confined.path());
            if (QDir::cleanPath(confined.path()) != QDir::cleanPath(game) && !FS::move(confined.path(), game))
                return tr("Could not rename the overrides folder:\n") + overrides;
        }
    }
    if (!PackFiles::keepOnly(staging, {"flame", "minecraft"}))
        return keepOnlyError;
    return {};
}

void FlameCreationTask::continueCreation()
{
    const bool trusted = promptForUntrustedMods();
    // The old-files answer may have ended the task while the question was open.
    if (!isRunning())
        return;
    if (!trusted) {
        m_aborted = true;
        failCreation(QString());
        return;
    }

    std::optional<Loader> loader;
    for (const Flame::Modloader& entry : std::as_const(m_pack.minecraft.modLoaders)) {
        if (std::optional<Loader> recognised = loaderFromId(entry.id))
            loader = recognised;
        else
            logWarning(tr("Unknown mod loader in manifest: %1").arg(entry.id));
    }

    // The files are resolved and downloaded while the instance is set up: neither needs the other.
    startFileResolution();
    m_instance = makeInstance();
    // A pack without files is resolved at once, before there was an instance to place them in.
    if (m_filesResolved)
        later([this] { startFileStage(); });
    // Each step saves files; the event loop gets its turn between them.
    later([this, loader] {
        if (loader)
            chooseLoaderVersion(*loader);
        else
            finishInstanceSetup();
    });
}

void FlameCreationTask::later(std::function<void()> step)
{
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step)] {
            if (isRunning() && m_instance)
                step();
        },
        Qt::QueuedConnection);
}

bool FlameCreationTask::readManifest()
{
    const QString manifestPath = FS::PathCombine(stagingPath(), "manifest.json");
    try {
        if (!m_pack.isLoaded)
            Flame::loadManifest(m_pack, manifestPath);
    } catch (const Json::JsonException& e) {
        failCreation(tr("Could not understand pack manifest:\n") + e.cause());
        return false;
    } catch (const FS::FileSystemException& e) {
        failCreation(tr("Could not understand pack manifest:\n") + e.cause());
        return false;
    }
    // Settings or records of the archive's own (an instance.cfg, a flame/ folder) would pass for the launcher's.
    m_keptEntries = QStringList{"manifest.json"};
    if (const FS::ConfinedPath overrides(stagingPath(), m_pack.overrides); overrides.isValid())
        m_keptEntries << overrides.relativePath().section('/', 0, 0);
    return true;
}

bool FlameCreationTask::promptForUntrustedMods()
{
    if (m_trustedSource)
        return true;
    const QStringList files = PackFiles::codeFiles(gameFolder());
    return files.isEmpty() || askToTrustFiles(m_questions, files);
}

std::unique_ptr<MinecraftInstance> FlameCreationTask::makeInstance()
{
    // Held back from the start: the instance registers and sets its first values in its constructor, and each
    // save would put the file on disk again on this thread. One save follows once the instance is set up.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"));
    settings->suspendSave();
    auto instance = std::make_unique<MinecraftInstance>(m_globalSettings, std::move(settings), stagingPath(),
                                                        *m_services.net, *m_services.metadata, nullptr);

    QString gameVersion = m_pack.minecraft.version;
    if (gameVersion.endsWith('.')) {
        static const QRegularExpression trailingDots("[.]+$");
        gameVersion.remove(trailingDots);
        logWarning(tr("Mysterious trailing dots removed from Minecraft version while importing pack."));
    }
    m_pack.minecraft.version = gameVersion;
    PackProfile* components = instance->getPackProfile();
    components->buildingFromScratch();
    components->setComponentVersion("net.minecraft", gameVersion, true);
    return instance;
}

void FlameCreationTask::chooseLoaderVersion(const Loader& loader)
{
    if (loader.version != "recommended") {
        if (loader.version.isEmpty()) {
            failAsIs(tr("No loader version set for modpack!"));
            return;
        }
        loaderVersionChosen(loader, loader.version);
        return;
    }
    Meta::Index* index = m_services.metadata->metadataIndex();
    const Meta::VersionList::Ptr list = index ? index->get(loader.uid) : nullptr;
    if (!list) {
        failCreation(tr("Failed to get local metadata index for %1").arg(loader.uid));
        return;
    }
    const auto pick = [this, loader, list] {
        m_loaderList.reset();
        const QString gameVersion = m_pack.minecraft.version;
        const bool byGameVersion = loader.type == "forge" || loader.type == "neoforge";
        for (const Meta::Version::Ptr& version : list->versions()) {
            if (!version->isRecommended())
                continue;
            if (byGameVersion) {
                const auto& requirements = version->requirements();
                const bool forThisGame = std::any_of(
                    requirements.cbegin(), requirements.cend(), [&gameVersion](const Meta::Require& require) {
                        return require.uid == "net.minecraft" && require.equals == gameVersion;
                    });
                if (!forThisGame)
                    continue;
            }
            loaderVersionChosen(loader, version->descriptor());
            return;
        }
        failCreation(tr("Failed to find version for %1 loader").arg(loader.type));
    };
    if (list->isLoaded()) {
        pick();
        return;
    }
    const Task::Ptr load = list->getLoadTask(false);
    if (!load) {
        pick();
        return;
    }
    m_loaderList = load;
    connect(load.get(), &Task::finished, this, pick);
    if (!load->isRunning())
        load->start();
}

void FlameCreationTask::loaderVersionChosen(const Loader& loader, const QString& version)
{
    if (!isRunning() || !m_instance)
        return;
    m_instance->getPackProfile()->setComponentVersion(loader.uid, version);
    finishInstanceSetup();
}

void FlameCreationTask::finishInstanceSetup()
{
    later([this] { finishInstanceSettings(); });
}

void FlameCreationTask::saveInstanceSetup()
{
    // A new instance hands its saves to the pool before its downloads fill the disk's queue, an update once
    // they are done.
    if (m_instanceReady && !m_overrideExisting)
        saveInstanceOnce(m_instance.get());
}

void FlameCreationTask::beforeGameFiles()
{
    saveInstanceOnce(createdInstance());
}

void FlameCreationTask::saveInstanceOnce(BaseInstance* instance)
{
    if (m_instanceSaved || !instance)
        return;
    m_instanceSaved = true;
    instance->saveNow();
    instance->settings()->resumeSave();
}

void FlameCreationTask::finishInstanceSettings()
{
    MinecraftInstance* instance = m_instance.get();

    QString icon = m_iconKey;
    if (icon == "default") {
        if (m_pack.name.contains("Halvercrest"))
            icon = "steve";
        else if (m_pack.name.contains("FTB") || m_pack.name.contains("Feed The Beast"))
            icon = "ftb_logo";
        else
            icon = "flame";
    }
    instance->setIconKey(icon);

    const qint32 recommended = m_pack.minecraft.recommendedRam;
    if (recommended > 0 && !m_overrideExisting) {
        quint64 memory = quint64(recommended);
        // An unknown machine size caps nothing.
        if (const quint64 total = totalRamMiB(); total > 0) {
            const auto cap = quint64(double(total) * 0.9);
            if (memory > cap) {
                logWarning(tr("The recommended memory of the modpack exceeds 90% of your system RAM—reducing it from "
                              "%1 MiB to %2 MiB!")
                               .arg(recommended)
                               .arg(cap));
                memory = cap;
            }
        }
        instance->settings()->set("OverrideMemory", true);
        instance->settings()->set("MaxMemAlloc", int(memory));
    }

    const QString jarmods = FS::PathCombine(gameFolder(), "jarmods");
    if (QFileInfo(jarmods).isDir()) {
        qDebug() << "Found jarmods:";
        QStringList paths;
        for (const QFileInfo& file : QDir(jarmods).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            qDebug() << file.fileName();
            // Copied into the instance: through a link it would bring in whatever that points at.
            if (FS::ConfinedPath::isBelow(gameFolder(), file.absoluteFilePath(), FS::ConfinedPath::ResolveLinks))
                paths << file.absoluteFilePath();
        }
        // The folder goes on the pool once its files are copied.
        instance->getPackProfile()->installJarMods(paths, [jarmods] { return FS::deletePath(jarmods); });
    }

    if (m_managedId.isEmpty())
        instance->setManagedPack("flame", QString(), name(), QString(), QString());
    else
        instance->setManagedPack("flame", m_managedId, m_pack.name, m_managedVersionId, m_pack.version);
    instance->setName(name());
    m_instanceReady = true;
    saveInstanceSetup();
    later([this] { continueAfterPlacement(); });
}

void FlameCreationTask::startFileResolution()
{
    const bool fallback = !m_globalSettings || !m_globalSettings->contains("FallbackMRBlockedMods") ||
                          m_globalSettings->get("FallbackMRBlockedMods").toBool();
    m_fileResolver = makeShared<Flame::FileResolvingTask>(*m_services.net, m_pack, fallback);
    Flame::FileResolvingTask* resolver = m_fileResolver.get();
    connect(resolver, &Task::succeeded, this, [this] {
        m_filesResolved = true;
        startFileStage();
    });
    connect(resolver, &Task::failed, this,
            [this](const QString& reason) { failCreation(tr("Unable to resolve mod IDs:\n") + reason); });
    connect(resolver, &Task::aborted, this, [this] {
        m_aborted = true;
        failCreation(QString());
    });
    connect(resolver, &Task::progress, this, &FlameCreationTask::setProgress);
    connect(resolver, &Task::status, this, &FlameCreationTask::setStatus);
    connect(resolver, &Task::details, this, &FlameCreationTask::setDetails);
    connect(resolver, &Task::stepProgress, this, &FlameCreationTask::propagateStepProgress);
    resolver->start();
}

bool FlameCreationTask::checkFilePaths(const Flame::Manifest& resolved)
{
    const QString root = gameFolder();
    for (const Flame::File& file : resolved.files) {
        const QString& name = file.version.fileName;
        if (name.isEmpty())
            continue;
        const QString relative = FS::PathCombine(file.targetFolder, name);
        if (!FS::ConfinedPath::isOneName(name) || !isResourceFolder(file.targetFolder) ||
            !FS::ConfinedPath(root, relative + ".disabled", FS::ConfinedPath::ResolveLinks).isValid()) {
            setError(flameArbitraryPathError(relative));
            return false;
        }
        if (!file.version.downloadUrl.isEmpty() && !Net::isWebAddress(file.version.downloadUrl)) {
            setError(tr("The file %1 is offered at an address that is not a web address: %2")
                         .arg(name, file.version.downloadUrl));
            return false;
        }
    }
    return true;
}

void FlameCreationTask::startFileStage()
{
    if (m_filesResolved && m_oldFilesKnown && isRunning() && m_instance)
        idResolverSucceeded();
}

void FlameCreationTask::idResolverSucceeded()
{
    m_resolved = m_fileResolver->resolvedManifest();

    // Nothing is asked of a pack that is refused anyway.
    if (const QMap<qint32, QString> unsafe = m_fileResolver->unsafeFileNames(); !unsafe.isEmpty()) {
        failCreation(flameArbitraryPathError(unsafe.first()));
        return;
    }
    if (!checkFilePaths(m_resolved)) {
        failCreation(QString());
        return;
    }

    QStringList optional;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (!file.required && !file.version.fileName.isEmpty())
            optional << FS::PathCombine(file.targetFolder, file.version.fileName);
    }
    if (!optional.isEmpty()) {
        const std::optional<QStringList> chosen = askForOptionalFiles(m_questions, optional);
        if (!isRunning())
            return;
        if (!chosen) {
            m_aborted = true;
            failCreation(QString());
            return;
        }
        m_selectedOptionalFiles = *chosen;
    }
    if (!confirmUncheckedFiles())
        return;

    QList<BlockedMod> blocked;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.version.fileName.isEmpty()) {
            logWarning(tr("CurseForge gave no file for file id %1 of project %2; it is left out.")
                           .arg(file.fileId)
                           .arg(file.projectId));
            continue;
        }
        if (file.resourceType != ModPlatform::ResourceType::Mod)
            m_otherResources.append({file.version.fileName, file.targetFolder});
        if (!file.version.downloadUrl.isEmpty())
            continue;
        BlockedMod mod;
        mod.name = file.version.fileName;
        mod.websiteUrl = QString("%1/download/%2").arg(file.pack.websiteUrl).arg(file.fileId);
        // The dialog matches a local file by its SHA-1 alone; a name says nothing about the bytes.
        if (isSha1Digest(file.version.hashAlgorithm, file.version.hash))
            mod.hash = file.version.hash;
        else
            logWarning(tr("CurseForge gives no SHA-1 digest for the blocked file %1, so no local file can be matched "
                          "to it.")
                           .arg(mod.name));
        mod.targetFolder = file.targetFolder;
        mod.disabled = isDisabled(file);
        blocked.append(mod);
    }

    if (blocked.isEmpty()) {
        setupDownloadJob();
        return;
    }
    qCWarning(modpackLogC) << "Blocked mods found, displaying mod list";
    const bool accepted =
        m_services.blockedMods &&
        m_services.blockedMods->supplyBlockedMods(tr("Blocked mods found"),
                                                  tr("The following files are not available for download in third "
                                                     "party launchers.<br/>You will need to manually download them "
                                                     "and add them to the instance."),
                                                  blocked, "sha1");
    if (!isRunning())
        return;
    if (!accepted) {
        m_fileResolver.reset();
        failCreation("Canceled");
        return;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << blocked;
    copyBlockedMods(blocked);
}

bool FlameCreationTask::confirmUncheckedFiles()
{
    QStringList unchecked;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.version.fileName.isEmpty() || !flameFileIsUnchecked(file))
            continue;
        logWarning(tr("The file %1 comes without a digest; it is installed unchecked.").arg(file.version.fileName));
        unchecked << relativePathOf(file);
    }
    if (unchecked.isEmpty() || m_trustedSource)
        return true;
    const bool trusted = askToTrustFiles(m_questions, unchecked);
    if (!isRunning())
        return false;
    if (!trusted) {
        m_aborted = true;
        failCreation(QString());
        return false;
    }
    return true;
}

void FlameCreationTask::copyBlockedMods(const QList<BlockedMod>& mods)
{
    setStatus(tr("Copying Blocked Mods..."));
    setAbortable(false);
    setProgress(0, mods.size());
    struct Copied
    {
        QSet<QString> supplied;
        QStringList toRemove;
    };
    // On the pool: each copy is a whole jar written to the staging folder.
    auto copy = [mods, root = gameFolder()](std::stop_token, PoolReporter& reporter) {
        Copied copied;
        const int total = int(mods.size());
        int done = 0;
        for (const BlockedMod& mod : mods) {
            if (!mod.matched || mod.localPath.isEmpty() || mod.hash.isEmpty()) {
                qCDebug(modpackLogC) << mod.name << "was not matched to a local file, skipping copy";
                reporter.logWarning(
                    tr("The blocked file %1 was not supplied and is missing from the instance.").arg(mod.name));
                continue;
            }
            // The records were checked before the dialog; the check is repeated on what it hands back.
            const FS::ConfinedPath destination(
                root, FS::PathCombine(mod.targetFolder, mod.name) + (mod.disabled ? ".disabled" : ""),
                FS::ConfinedPath::ResolveLinks);
            if (!destination.isValid() || !FS::ConfinedPath::isOneName(mod.name) ||
                !isResourceFolder(mod.targetFolder)) {
                reporter.logWarning(flameArbitraryPathError(FS::PathCombine(mod.targetFolder, mod.name)));
                continue;
            }
            reporter.setStatus(tr("Copying Blocked Mods (%1 out of %2 are done)").arg(done).arg(total));
            qCDebug(modpackLogC) << "Will try to copy" << mod.localPath << "to" << destination.path();
            FS::ensureFilePathExists(destination.path());
            QFile::remove(destination.path());
            // Copied even when it is to move: the player's download must outlive an install that fails.
            if (QFile::copy(mod.localPath, destination.path())) {
                copied.supplied.insert(mod.name);
                if (mod.move)
                    copied.toRemove << mod.localPath;
            } else {
                qCDebug(modpackLogC) << "Copy of" << mod.localPath << "to" << destination.path() << "Failed";
                reporter.logWarning(tr("Could not copy %1 to %2").arg(mod.localPath, destination.path()));
            }
            ++done;
            reporter.setProgress(done, total);
        }
        return copied;
    };
    m_placementWork.start(std::move(copy), [this](const PoolOutcome<Copied>& outcome) {
        if (!isRunning() || endIfWaitedFor() || m_placementWork.endStoppedOrThrown(outcome))
            return;
        m_suppliedBlocked = outcome.value.supplied;
        for (const QString& path : outcome.value.toRemove)
            removeAfterCommit(path);
        setAbortable(true);
        setupDownloadJob();
    });
}

void FlameCreationTask::setupDownloadJob()
{
    auto job = makeShared<NetJob>(tr("Mod Download Flame"), *m_services.net);
    QHash<const Net::NetRequest*, QString> names;
    const QString root = gameFolder();
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.version.downloadUrl.isEmpty() || file.version.fileName.isEmpty())
            continue;
        const FS::ConfinedPath destination(root, relativePathOf(file), FS::ConfinedPath::ResolveLinks);
        if (!destination.isValid()) {
            failCreation(flameArbitraryPathError(relativePathOf(file)));
            return;
        }
        auto download =
            Net::ApiDownload::makeFile(QUrl(file.version.downloadUrl, QUrl::TolerantMode), destination.path());
        if (!flameFileIsUnchecked(file))
            download->addValidator(
                new Net::ChecksumValidator(*flameHashAlgorithm(file.version.hashAlgorithm), file.version.hash));
        names.insert(download.get(), file.version.fileName);
        job->addNetAction(download);
    }
    // A failed download names its file; a line for each of hundreds of files is only noise.
    qCDebug(modpackLogC) << "Will download" << names.size() << "files to" << root;
    NetJob* raw = job.get();
    connect(raw, &Task::succeeded, this, [this] {
        m_filesJob.reset();
        validateOtherResources();
    });
    connect(raw, &Task::failed, this, [this, raw, names](const QString& reason) {
        QStringList failed;
        for (const Net::NetRequest* request : raw->getFailedActions())
            failed << names.value(request);
        failed.removeAll(QString());
        failed.sort();
        failCreation(failed.isEmpty() ? reason : tr("Could not download %1:\n%2").arg(failed.join(", "), reason));
    });
    connect(raw, &Task::aborted, this, [this] {
        m_aborted = true;
        failCreation(QString());
    });
    connect(raw, &Task::progress, this, [this](qint64 current, qint64 total) {
        setDetails(tr("%1 out of %2 complete").arg(current).arg(total));
        setProgress(current, total);
    });
    connect(raw, &Task::stepProgress, this, &FlameCreationTask::propagateStepProgress);
    setStatus(tr("Downloading mods..."));
    m_filesJob = job;
    // The mods' metadata needs nothing of the downloads, so it is written while they run.
    writeMetadata(metadataRecords(false), [this] {
        m_earlyMetadataWritten = true;
        continueAfterPlacement();
    });
    job->start();
}

void FlameCreationTask::validateOtherResources()
{
    qCDebug(modpackLogC) << "Validating whether other resources are in the right place";
    // On the pool: the moves are quick, but a world is a whole archive to unpack.
    auto place = [resources = m_otherResources, root = gameFolder()](std::stop_token, PoolReporter& reporter) {
        QStringList foundMods;
        for (const auto& [fileName, targetFolder] : resources) {
            qCDebug(modpackLogC) << "Checking" << fileName << "...";
            const QString localPath = FS::PathCombine(root, targetFolder, fileName);
            const ModPlatform::ResourceType type = ResourceUtils::identify(QFileInfo(localPath));
            const QString folder = flameFolderOfKind(type);
            if (folder.isEmpty()) {
                qCDebug(modpackLogC) << "Can't Identify" << fileName << "at" << localPath
                                     << ", leaving it where it is.";
                continue;
            }
            QString path = localPath;
            if (folder == targetFolder) {
                qCDebug(modpackLogC) << "Target folder of" << fileName << "is correct at" << targetFolder;
            } else {
                qCDebug(modpackLogC) << "Target folder of" << fileName << "is incorrect, it belongs in" << folder;
                const FS::ConfinedPath newPath(root, FS::PathCombine(folder, fileName), FS::ConfinedPath::ResolveLinks);
                if (!newPath.isValid()) {
                    reporter.logWarning(flameArbitraryPathError(FS::PathCombine(folder, fileName)));
                    continue;
                }
                qCDebug(modpackLogC) << "Moving" << localPath << "to" << newPath.path();
                FS::ensureFilePathExists(newPath.path());
                if (FS::move(localPath, newPath.path()))
                    path = newPath.path();
            }
            if (type == ModPlatform::ResourceType::Mod)
                foundMods << fileName;
            if (type != ModPlatform::ResourceType::WorldSave)
                continue;
            qCDebug(modpackLogC) << "Installing World from" << path;
            World world{QFileInfo(path)};
            if (!world.isValid()) {
                qCDebug(modpackLogC) << "World at" << path << "is not valid, skipping install.";
                continue;
            }
            if (!world.install(FS::PathCombine(root, "saves")))
                reporter.logWarning(
                    tr("The world %1 could not be installed; its archive stays in saves/.").arg(fileName));
        }
        return foundMods;
    };
    m_placementWork.start(std::move(place), [this](const PoolOutcome<QStringList>& outcome) {
        if (!isRunning() || endIfWaitedFor() || m_placementWork.endStoppedOrThrown(outcome))
            return;
        m_foundMods << outcome.value;
        m_filesPlaced = true;
        continueAfterPlacement();
    });
}

QList<FlameCreationTask::ModRecord> FlameCreationTask::metadataRecords(bool archives) const
{
    QList<ModRecord> mods;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.targetFolder != "mods" || file.version.fileName.isEmpty())
            continue;
        const bool archive = file.version.fileName.endsWith(".zip");
        if (archive != archives || (archive && !m_foundMods.contains(file.version.fileName)))
            continue;
        // A blocked file the player did not supply has nothing to describe.
        if (file.version.downloadUrl.isEmpty() && !m_suppliedBlocked.contains(file.version.fileName))
            continue;
        mods.append({file.pack, file.version});
    }
    return mods;
}

void FlameCreationTask::writeMetadata(const QList<ModRecord>& mods, std::function<void()> then)
{
    const FS::ConfinedPath index(gameFolder(), "mods/.index", FS::ConfinedPath::ResolveLinks);
    // Mods without metadata still work; metadata written through a link would land elsewhere.
    if (!index.isValid() && !mods.isEmpty())
        logWarning(flameArbitraryPathError("mods/.index"));
    m_metadataWork.start(
        [indexFolder = index.path(), mods = index.isValid() ? mods : QList<ModRecord>()](std::stop_token,
                                                                                         PoolReporter&) {
            QStringList problems;
            if (mods.isEmpty())
                return problems;
            const QDir index(indexFolder);
            QList<Packwiz::V1::Mod> records;
            for (const auto& [pack, version] : mods) {
                const Packwiz::V1::Mod record = Packwiz::V1::createModFormat(index, pack, version);
                if (record.isValid())
                    records << record;
                else
                    problems << tr("Could not write the metadata of %1").arg(version.fileName);
            }
            const QList<bool> written = Packwiz::V1::updateModIndexes(index, records);
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (!written.value(i))
                    problems << tr("Could not write the metadata of %1").arg(records.at(i).filename);
            }
            return problems;
        },
        [this, then = std::move(then)](const PoolOutcome<QStringList>& outcome) {
            if (!isRunning() || endIfWaitedFor())
                return;
            // Mods without metadata still work: the pack is installed all the same.
            for (const QString& problem : outcome.value)
                logWarning(problem);
            then();
        });
}

void FlameCreationTask::continueAfterPlacement()
{
    if (!m_filesPlaced || !m_earlyMetadataWritten || !m_instanceReady || !isRunning())
        return;
    // Archives are described only once they turned out to be mods.
    writeMetadata(metadataRecords(true), [this] { finishCreation(std::move(m_instance)); });
}
