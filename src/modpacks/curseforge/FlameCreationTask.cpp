#include "FlameCreationTask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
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
#include "modpacks/BlockedModCopy.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/Override.h"
#include "modpacks/PackFiles.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "platform/HardwareInfo.h"
#include "resources/ResourceUtils.h"
#include "settings/INISettingsObject.h"
#include "settings/SettingsObject.h"
#include "tasks/SerialPoolQueue.h"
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

// Ends the step from the event loop, which gets its turn after the files the step before saved.
void afterATurn(FunctionStep& step)
{
    QMetaObject::invokeMethod(
        &step, [&step] { step.succeed(); }, Qt::QueuedConnection);
}
}  // namespace

FlameCreationTask::FlameCreationTask(const PackServices& services,
                                     const QString& stagingPath,
                                     SettingsObject* globalSettings,
                                     bool trustedSource,
                                     const QString& managedId,
                                     const QString& managedVersionId,
                                     const QString& originalInstanceId)
    : ManagedPackCreationTask(services,
                              stagingPath,
                              globalSettings,
                              trustedSource,
                              managedId,
                              managedVersionId,
                              originalInstanceId)
    , m_copySync([](const QStringList& paths) { return FS::syncFilesThatExist(paths, runInPartsOnWorkPool); })
{}

FlameCreationTask::~FlameCreationTask()
{
    // What stops as the steps go must not reach a task that is going.
    if (m_steps)
        disconnect(m_steps.get(), nullptr, this, nullptr);
    m_fileStage.clear();
    m_arranging.clear();
    m_oldFilesAsk.clear();
    m_earlyMetadata.clear();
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

QString FlameCreationTask::gameFolder() const
{
    return FS::PathCombine(stagingPath(), m_gameFolderName);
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

void FlameCreationTask::fail(const QString& reason)
{
    endInstall({Ending::Kind::Failed, reason});
}

void FlameCreationTask::failAsIs(const QString& reason)
{
    endInstall({Ending::Kind::FailedAsIs, reason});
}

void FlameCreationTask::endInstall(Ending ending)
{
    if (!isRunning() || m_ending)
        return;
    m_ending = std::move(ending);
    // Each ends as aborted and finds the end decided; a step whose question is still open finds itself ended.
    m_steps->abort();
    // The extraction writes into the staging folder: the end waits for it too.
    m_preparation.abortAndAwaitEnd();
    if (m_preparation.running())
        connect(m_preparation.get(), &Task::finished, this, [this] { endOnceWritersStopped(); });
    m_oldFilesAsk.abortAndAwaitEnd();
    m_arranging.abortAndAwaitEnd();
    m_fileStage.abortAndAwaitEnd();
    m_earlyMetadata.abortAndAwaitEnd();
    m_oldFilesJob.clear();
    m_resolving.clear();
    // An aborted download job ends once the files it still had in hand have landed in the staging folder or
    // gone; it is held until then.
    m_downloads.abortAndAwaitEnd();
    if (m_downloads.running())
        connect(m_downloads.get(), &Task::finished, this, [this] { endOnceWritersStopped(); });
    m_plannedDownloads.reset();
    m_loaderListLoad.reset();
    m_instance.reset();
    // The staging folder goes with the task's end, so the end waits until the writers left it, and the game files
    // and the update's claim under way beside them.
    m_metadataWork.requestStop();
    m_placementWork.requestStop();
    m_endingBeside = true;
    endBeside([this](const QString& kept) {
        m_endingBeside = false;
        m_keptAside = kept;
        endOnceWritersStopped();
    });
}

bool FlameCreationTask::endOnceWritersStopped()
{
    if (!m_ending)
        return false;
    if (m_metadataWork.isRunning() || m_placementWork.isRunning() || m_endingBeside || m_downloads.running() ||
        m_preparation.running() || !isRunning())
        return true;
    // Old files that could not come back are named with the reason.
    QString words = m_ending->reason;
    if (!m_keptAside.isEmpty())
        words += (words.isEmpty() ? "" : "\n") + m_keptAside;
    switch (m_ending->kind) {
        case Ending::Kind::Aborted:
            if (m_keptAside.isEmpty())
                emitAborted();
            else
                emitFailed(m_keptAside);
            break;
        case Ending::Kind::Failed:
            if (!words.isEmpty())
                setError(words, m_ending->answered);
            finishCreation(nullptr);
            break;
        case Ending::Kind::FailedAsIs:
            setFailureAnswered(m_ending->answered);
            emitFailed(words);
            break;
    }
    return true;
}

bool FlameCreationTask::abort()
{
    if (!canAbort())
        return false;
    // An end that waits for the writers becomes an abort, as the player asked.
    if (m_ending) {
        if (m_ending->kind == Ending::Kind::Failed)
            m_ending = Ending{Ending::Kind::Aborted, {}};
        return true;
    }
    if (m_steps && m_steps->isRunning())
        return m_steps->abort();
    return InstanceCreationTask::abort();
}

template <typename Work, typename Done>
void FlameCreationTask::runStepOnPool(PoolWork& pool, FunctionStep& step, Work work, Done done)
{
    // Every step reads or writes the staging folder: its removal waits for the run, even one whose task went.
    pool.start(
        [work = std::move(work), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token stop, PoolReporter& reporter) mutable {
            const auto inUse = qScopeGuard([&held] { held.letGo(); });
            return work(stop, reporter);
        },
        [this, step = QPointer<FunctionStep>(&step), done = std::move(done)](auto outcome) {
            if (endOnceWritersStopped() || !step || !step->isRunning())
                return;
            done(*step, std::move(outcome));
        });
}

template <typename Result>
bool FlameCreationTask::endedByThrow(const PoolOutcome<Result>& outcome)
{
    if (outcome.end == PoolEnd::Returned)
        return false;
    failAsIs(outcome.error);
    return true;
}

void FlameCreationTask::runChild(FunctionStep& step,
                                 Task::ChildSlot& slot,
                                 Task::Ptr child,
                                 std::function<QString(const QString&)> failureText)
{
    Task* raw = child.get();
    slot.set(std::move(child), Task::ChildSlot::Forward::Nothing);
    connect(raw, &Task::succeeded, &step, &FunctionStep::succeed);
    connect(raw, &Task::failed, &step, [&step, raw, failureText = std::move(failureText)](const QString& reason) {
        step.failAfter(raw, failureText(reason));
    });
    connect(raw, &Task::aborted, &step, &FunctionStep::stop);
    raw->start();
}

void FlameCreationTask::startBeside(Task::ChildSlot& slot, FunctionStep::Body body)
{
    startBeside(slot, makeShared<FunctionStep>(std::move(body)));
}

void FlameCreationTask::startBeside(Task::ChildSlot& slot, Task::Ptr task)
{
    Task* raw = task.get();
    slot.set(std::move(task), Task::ChildSlot::Forward::Nothing);
    connect(raw, &Task::failed, this, [this, raw](const QString& reason) {
        endInstall({Ending::Kind::Failed, reason, raw->failureAnswered()});
    });
    connect(raw, &Task::aborted, this, [this] { endInstall({Ending::Kind::Aborted, {}}); });
    raw->start();
}

void FlameCreationTask::awaitBeside(FunctionStep& step, const Task::ChildSlot& slot)
{
    // One that failed has ended the install already.
    Task* task = slot.get();
    if (!task || !task->isRunning()) {
        step.succeed();
        return;
    }
    connect(task, &Task::succeeded, &step, &FunctionStep::succeed);
}

void FlameCreationTask::startCreation()
{
    if (m_stagedPreparation) {
        Task* raw = m_stagedPreparation.get();
        m_preparation.set(std::exchange(m_stagedPreparation, nullptr), Task::ChildSlot::Forward::Nothing);
        connect(raw, &Task::failed, this, [this, raw](const QString& reason) {
            endInstall({Ending::Kind::FailedAsIs, reason, raw->failureAnswered()});
        });
        connect(raw, &Task::aborted, this, [this] { endInstall({Ending::Kind::Aborted, {}}); });
        raw->start();
    }
    m_steps = makeShared<Recipe>();
    m_steps->runStepsBackToBack();
    m_steps->addImmediateStep([this] { return checkServices(); });
    m_steps->addStep([this](FunctionStep& step) { readManifest(step); });
    // An update learns from CurseForge which files only the older version had while the new ones are resolved
    // and the instance is set up in the staging folder; the file stage waits for the answer, so a failed request
    // leaves nothing downloaded and nothing removed.
    m_steps->addImmediateStep([this] {
        if (m_update->hasOldFilesToAsk())
            startBeside(m_oldFilesAsk, [this](FunctionStep& step) { askOldFiles(step); });
        // The requests need only the manifest: the files are resolved while the staging folder is arranged and
        // the player is asked about its jars, and downloaded while the instance is set up.
        startBeside(m_arranging, makeArrangingStage());
        startBeside(m_fileStage, makeFileStage());
        return QString();
    });
    m_steps->addStep([this](FunctionStep& step) { awaitBeside(step, m_arranging); });
    m_steps->addImmediateStep([this] {
        readLoader();
        m_instance = makeInstance();
        return QString();
    });
    // Each step saves files; the event loop gets its turn between them.
    m_steps->addStep(afterATurn);
    m_steps->addStep([this](FunctionStep& step) { chooseLoaderVersion(step); });
    m_steps->addStep(afterATurn);
    m_steps->addImmediateStep([this] {
        finishInstanceSettings();
        // The game files need only the instance: they come while the pack's own files still do.
        startGameFilesBeside(std::move(m_instance));
        return QString();
    });
    m_steps->addStep(afterATurn);
    m_steps->addStep([this](FunctionStep& step) { awaitBeside(step, m_fileStage); });
    // Archives are described only once they turned out to be mods.
    m_steps->addStep([this](FunctionStep& step) { writeMetadata(step, metadataRecords(true)); });
    connect(m_steps.get(), &Task::succeeded, this, [this] { finishBeside(); });
    connect(m_steps.get(), &Task::failed, this, [this, steps = m_steps.get()](const QString& reason) {
        endInstall({Ending::Kind::Failed, reason, steps->failureAnswered()});
    });
    connect(m_steps.get(), &Task::aborted, this, [this] { endInstall({Ending::Kind::Aborted, {}}); });
    m_steps->start();
}

Recipe::Ptr FlameCreationTask::makeArrangingStage()
{
    auto arranging = makeShared<Recipe>();
    arranging->runStepsBackToBack();
    arranging->addStep([this](FunctionStep& step) { awaitBeside(step, m_preparation); });
    arranging->addStep([this](FunctionStep& step) {
        // An update's commit puts what the archive brought on disk beside its record and the downloads, in one
        // wait of the disk; a new instance's move syncs nothing, so they are on disk before they are moved.
        if (m_overrideExisting) {
            leaveStagedFilesToCommit();
            step.succeed();
        } else {
            awaitStagedFiles(step);
        }
    });
    arranging->addStep([this](FunctionStep& step) { arrangeStaging(step); });
    arranging->addStep([this](FunctionStep& step) { askAboutCodeFiles(step); });
    return arranging;
}

Recipe::Ptr FlameCreationTask::makeFileStage()
{
    auto files = makeShared<Recipe>();
    files->runStepsBackToBack();
    files->addStep([this](FunctionStep& step) { resolveFiles(step); });
    files->addStep([this](FunctionStep& step) { awaitBeside(step, m_oldFilesAsk); });
    // The destinations are walked in the game folder the arrangement made, and nothing is asked or downloaded
    // before the player trusted the jars.
    files->addStep([this](FunctionStep& step) {
        // What the player waits for now, once CurseForge has answered.
        if (m_preparation.running())
            setStatus(tr("Extracting modpack"));
        awaitBeside(step, m_arranging);
    });
    files->addStep([this](FunctionStep& step) { checkResolvedFiles(step); });
    files->addStep([this](FunctionStep& step) { chooseOptionalFiles(step); });
    files->addStep([this](FunctionStep& step) { confirmUncheckedFiles(step); });
    files->addStep([this](FunctionStep& step) { askForBlockedMods(step); });
    files->addStep([this](FunctionStep& step) { copyBlockedMods(step); });
    files->addImmediateStep([this] { return planDownloads(); });
    // The mods' metadata needs nothing of the downloads, so it is written while they run.
    files->addImmediateStep([this] {
        startBeside(m_earlyMetadata, [this](FunctionStep& step) { writeMetadata(step, metadataRecords(false)); });
        return QString();
    });
    files->addStep([this](FunctionStep& step) { downloadFiles(step); });
    files->addStep([this](FunctionStep& step) { placeOtherResources(step); });
    files->addStep([this](FunctionStep& step) { awaitBeside(step, m_earlyMetadata); });
    return files;
}

QString FlameCreationTask::checkServices() const
{
    if (!m_services.net || !m_services.metadata)
        return tr("The launcher's services are missing for a CurseForge pack.");
    return {};
}

void FlameCreationTask::readManifestEarly(QByteArray manifest)
{
    m_update = std::make_unique<FlamePackUpdate>(*this, m_services);
    m_earlyManifest = manifest;
    // Reads nothing of the staging folder: the extraction may still be writing it.
    m_earlyReading.start([manifest = std::move(manifest), kept = m_update->findKeptFolder()](
                             std::stop_token, PoolReporter&) { return FlamePackUpdate::readFrom(manifest, kept); },
                         [this](PoolOutcome<FlamePackUpdate::Files> outcome) {
                             m_earlyRead = std::move(outcome);
                             if (m_earlyReadWaiter && m_earlyReadWaiter->isRunning() && !endOnceWritersStopped())
                                 takeEarlyManifest(*m_earlyReadWaiter);
                         });
}

void FlameCreationTask::takeEarlyManifest(FunctionStep& step)
{
    PoolOutcome<FlamePackUpdate::Files> outcome = std::move(*m_earlyRead);
    m_earlyRead.reset();
    if (endedByThrow(outcome))
        return;
    planFromManifest(step, std::move(outcome.value));
}

void FlameCreationTask::readManifest(FunctionStep& step)
{
    if (m_earlyManifest) {
        if (m_earlyRead)
            takeEarlyManifest(step);
        else
            m_earlyReadWaiter = &step;
        return;
    }
    m_update = std::make_unique<FlamePackUpdate>(*this, m_services);
    // On the pool: each manifest lists every file of its version, and the override list every file of its
    // overrides.
    runStepOnPool(
        m_placementWork, step,
        [staging = stagingPath(), kept = m_update->findKeptFolder()](std::stop_token, PoolReporter&) {
            return FlamePackUpdate::read(staging, kept);
        },
        [this](FunctionStep& step, PoolOutcome<FlamePackUpdate::Files> outcome) {
            if (endedByThrow(outcome))
                return;
            planFromManifest(step, std::move(outcome.value));
        });
}

void FlameCreationTask::planFromManifest(FunctionStep& step, FlamePackUpdate::Files files)
{
    if (!files.packError.isEmpty()) {
        step.fail(tr("Could not understand pack manifest:\n") + files.packError);
        return;
    }
    // The extraction beside may end the install while the player is asked.
    const QPointer<FunctionStep> asking(&step);
    const FlamePackUpdate::Outcome outcome =
        m_update->plan(std::move(files), m_pack, [asking] { return asking && asking->isRunning(); });
    // The player may have been asked; an abort meanwhile has ended the step.
    if (!asking || !step.isRunning())
        return;
    switch (outcome) {
        case FlamePackUpdate::Outcome::NewInstance:
            break;
        case FlamePackUpdate::Outcome::Update:
            // Staged under the name the instance's game folder has, so the update lands in the folder its saves
            // are in.
            m_gameFolderName = m_update->gameFolderName();
            break;
        case FlamePackUpdate::Outcome::Cancelled:
            step.stop();
            return;
        case FlamePackUpdate::Outcome::Failed:
        case FlamePackUpdate::Outcome::Refused:
            step.fail(m_update->error());
            return;
    }
    // Settings or records of the archive's own (an instance.cfg, a flame/ folder) would pass for the launcher's.
    m_keptEntries = QStringList{"manifest.json"};
    if (const FS::ConfinedPath overrides(stagingPath(), m_pack.overrides); overrides.isValid())
        m_keptEntries << overrides.relativePath().section('/', 0, 0);
    step.succeed();
}

namespace {
struct Arranged
{
    QString failure;
    // Where the files the archive brought lie now, for an update's commit to put on disk.
    QStringList extractedPlaced;
    QStringList codeFiles;
    std::optional<QStringList> jarMods;
    QVariant folderLook;
};
}  // namespace

void FlameCreationTask::arrangeStaging(FunctionStep& step)
{
    // On the pool: the overrides are a tree to list, and each removal a write to the disk's journal.
    runStepOnPool(
        m_placementWork, step,
        [staging = stagingPath(), named = m_keptEntries, overrides = m_pack.overrides, game = gameFolder(),
         listCode = !m_trustedSource, read = m_earlyManifest,
         toCommit = leftStagedFilesToCommit()](std::stop_token, PoolReporter& reporter) {
            Arranged arranged;
            arranged.failure = arrangeStagingFolder(staging, named, overrides, game, read, reporter);
            if (!arranged.failure.isEmpty())
                return arranged;
            if (toCommit)
                arranged.extractedPlaced = arrangedArchiveFiles(staging, game);
            // The jars a player of a pack from elsewhere is asked about, and the jar mods, are listed while the
            // pool is here: the overrides brought all of them.
            if (listCode)
                arranged.codeFiles = PackFiles::codeFiles(game);
            arranged.jarMods = PackFiles::jarModFiles(game);
            arranged.folderLook = MinecraftInstance::folderLookAt(staging);
            return arranged;
        },
        [this](FunctionStep& step, const PoolOutcome<Arranged>& outcome) {
            if (endedByThrow(outcome))
                return;
            if (!outcome.value.failure.isEmpty()) {
                step.fail(outcome.value.failure);
                return;
            }
            m_codeFiles = outcome.value.codeFiles;
            m_jarMods = outcome.value.jarMods;
            m_stagedFolderLook = outcome.value.folderLook;
            noteUnsyncedStagedFiles(outcome.value.extractedPlaced);
            step.succeed();
        });
}

QString FlameCreationTask::arrangeStagingFolder(const QString& staging,
                                                const QStringList& named,
                                                const QString& overrides,
                                                const QString& game,
                                                const std::optional<QByteArray>& readManifest,
                                                PoolReporter& reporter)
{
    const QString keepOnlyError = tr("Could not remove the files the pack brought beside its manifest and overrides.");
    if (!PackFiles::keepOnly(staging, named))
        return keepOnlyError;
    const QString flameFolder = FS::PathCombine(staging, "flame");
    // An update reads the old version's files from this manifest and list; without them it would remove by none.
    const QString manifest = FS::PathCombine(staging, "manifest.json");
    // An archive may name the manifest twice, and its extraction keeps the last: the files installed follow the
    // one read from the archive, and the manifest kept for the next update must be that one.
    if (readManifest &&
        (!QFileInfo::exists(manifest) || FS::readAtMost(manifest, Flame::maxManifestBytes) != *readManifest))
        return tr("The pack holds more than one manifest.json, and they differ.");
    if (!FS::ensureFolderPathExists(flameFolder) ||
        (QFileInfo::exists(manifest) && !FS::move(manifest, FS::PathCombine(flameFolder, "manifest.json"))))
        return tr("Could not move the pack's manifest into place:\n") + "manifest.json";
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
            if (!Override::createOverrides("overrides", flameFolder, confined.path()))
                return tr("Could not write the list of the pack's files:\n") + overrides;
            if (QDir::cleanPath(confined.path()) != QDir::cleanPath(game) && !FS::move(confined.path(), game))
                return tr("Could not rename the overrides folder:\n") + overrides;
        }
    }
    if (!PackFiles::keepOnly(staging, {"flame", QFileInfo(game).fileName()}))
        return keepOnlyError;
    // The staged instance finds its game folder by what exists: a hidden one only when it is there.
    if (!FS::ensureFolderPathExists(game))
        return tr("Could not create the folder %1").arg(game);
    return {};
}

QStringList FlameCreationTask::arrangedArchiveFiles(const QString& staging, const QString& game)
{
    // Once arranged, the game folder holds the overrides and nothing else, however the manifest spelled them.
    QStringList files{FS::PathCombine(staging, "flame/manifest.json")};
    QDirIterator it(game, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

void FlameCreationTask::askAboutCodeFiles(FunctionStep& step)
{
    if (m_trustedSource) {
        step.succeed();
        return;
    }
    const bool trusted = m_codeFiles.isEmpty() || askToTrustFiles(m_questions, m_codeFiles);
    // The old-files answer may have ended the install while the question was open; the step then stays as it
    // ended.
    if (trusted)
        step.succeed();
    else
        step.stop();
}

void FlameCreationTask::readLoader()
{
    for (const Flame::Modloader& entry : std::as_const(m_pack.minecraft.modLoaders)) {
        if (std::optional<Loader> recognised = loaderFromId(entry.id))
            m_loader = recognised;
        else
            logWarning(tr("Unknown mod loader in manifest: %1").arg(entry.id));
    }
}

std::unique_ptr<MinecraftInstance> FlameCreationTask::makeInstance()
{
    // Held back from the start: the instance registers and sets its first values in its constructor, and each
    // save would put the file on disk again on this thread. One save follows once the instance is set up.
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"), INIFile());
    settings->suspendSave();
    auto instance = std::make_unique<MinecraftInstance>(m_globalSettings, std::move(settings), stagingPath(),
                                                        *m_services.net, *m_services.metadata, nullptr);
    instance->takeFolderLook(m_stagedFolderLook);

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

void FlameCreationTask::chooseLoaderVersion(FunctionStep& step)
{
    if (!m_loader) {
        step.succeed();
        return;
    }
    const Loader loader = *m_loader;
    if (loader.version != "recommended") {
        if (loader.version.isEmpty()) {
            failAsIs(tr("No loader version set for modpack!"));
            return;
        }
        m_instance->getPackProfile()->setComponentVersion(loader.uid, loader.version);
        step.succeed();
        return;
    }
    Meta::Index* index = m_services.metadata->metadataIndex();
    const Meta::VersionList::Ptr list = index ? index->get(loader.uid) : nullptr;
    if (!list) {
        step.fail(tr("Failed to get local metadata index for %1").arg(loader.uid));
        return;
    }
    const auto pick = [this, loader, list, step = QPointer<FunctionStep>(&step)] {
        if (!step || !step->isRunning())
            return;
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
            m_instance->getPackProfile()->setComponentVersion(loader.uid, version->descriptor());
            step->succeed();
            return;
        }
        step->fail(tr("Failed to find version for %1 loader").arg(loader.type));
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
    m_loaderListLoad = load;
    connect(load.get(), &Task::finished, &step, pick);
    if (!load->isRunning())
        load->start();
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

    if (m_jarMods) {
        qDebug() << "Found jarmods:" << *m_jarMods;
        // The folder goes on the pool once its files are copied.
        instance->getPackProfile()->installJarMods(
            *m_jarMods, [jarmods = FS::PathCombine(gameFolder(), "jarmods")] { return FS::deletePath(jarmods); });
    }

    if (m_managedId.isEmpty())
        instance->setManagedPack("flame", QString(), name(), QString(), QString());
    else
        instance->setManagedPack("flame", m_managedId, m_pack.name, m_managedVersionId, m_pack.version);
    instance->setName(name());
}

void FlameCreationTask::askOldFiles(FunctionStep& step)
{
    // The job reports to the task; letting go of it silences it.
    const auto wanted = [step = QPointer<FunctionStep>(&step)] { return step && step->isRunning(); };
    m_oldFilesJob.set(m_update->askOldFiles(wanted,
                                            [this, step = QPointer<FunctionStep>(&step)](const QString& failure) {
                                                if (!step)
                                                    return;
                                                if (failure.isEmpty())
                                                    step->succeed();
                                                else
                                                    step->failAfter(m_oldFilesJob.get(), failure);
                                            }),
                      Task::ChildSlot::Forward::Nothing);
}

void FlameCreationTask::resolveFiles(FunctionStep& step)
{
    const bool fallback = !m_globalSettings || !m_globalSettings->contains("FallbackMRBlockedMods") ||
                          m_globalSettings->get("FallbackMRBlockedMods").toBool();
    auto resolver = makeShared<Flame::FileResolvingTask>(*m_services.net, m_pack, fallback);
    Flame::FileResolvingTask* raw = resolver.get();
    connect(raw, &Task::progress, this, &FlameCreationTask::setProgress);
    connect(raw, &Task::status, this, &FlameCreationTask::setStatus);
    connect(raw, &Task::details, this, &FlameCreationTask::setDetails);
    connect(raw, &Task::stepProgress, this, &FlameCreationTask::propagateStepProgress);
    connect(raw, &Task::succeeded, &step, [this, raw] { m_resolved = raw->resolvedManifest(); });
    runChild(step, m_resolving, resolver,
             [](const QString& reason) { return tr("Unable to resolve mod IDs:\n") + reason; });
}

void FlameCreationTask::checkResolvedFiles(FunctionStep& step)
{
    // Nothing is asked of a pack that is refused anyway.
    const auto* resolver = static_cast<const Flame::FileResolvingTask*>(m_resolving.get());
    if (const QMap<qint32, QString> unsafe = resolver->unsafeFileNames(); !unsafe.isEmpty()) {
        step.fail(flameArbitraryPathError(unsafe.first()));
        return;
    }
    struct Checked
    {
        QString failure;
        QHash<QString, QString> destinations;
    };
    // On the pool: each destination is a walk through the links on its way.
    auto check = [files = m_resolved.files, root = gameFolder()](std::stop_token, PoolReporter&) {
        QStringList paths;
        for (const Flame::File& file : files) {
            if (file.version.fileName.isEmpty())
                continue;
            const QString relative = FS::PathCombine(file.targetFolder, file.version.fileName);
            paths << relative << relative + ".disabled";
        }
        const QStringList walked = PackFiles::destinationsOf(root, paths);
        Checked checked;
        for (qsizetype i = 0; i < paths.size(); ++i)
            checked.destinations.insert(paths.at(i), walked.at(i));
        for (const Flame::File& file : files) {
            const QString& name = file.version.fileName;
            if (name.isEmpty())
                continue;
            const QString relative = FS::PathCombine(file.targetFolder, name);
            if (!FS::ConfinedPath::isOneName(name) || !PackFiles::isResourceFolder(file.targetFolder) ||
                checked.destinations.value(relative + ".disabled").isEmpty()) {
                checked.failure = flameArbitraryPathError(relative);
                return checked;
            }
            if (!file.version.downloadUrl.isEmpty() && !Net::isWebAddress(file.version.downloadUrl)) {
                checked.failure = tr("The file %1 is offered at an address that is not a web address: %2")
                                      .arg(name, file.version.downloadUrl);
                return checked;
            }
        }
        return checked;
    };
    runStepOnPool(m_placementWork, step, std::move(check), [this](FunctionStep& step, PoolOutcome<Checked> outcome) {
        if (endedByThrow(outcome))
            return;
        if (!outcome.value.failure.isEmpty()) {
            step.fail(outcome.value.failure);
            return;
        }
        m_destinations = std::move(outcome.value.destinations);
        step.succeed();
    });
}

void FlameCreationTask::chooseOptionalFiles(FunctionStep& step)
{
    QStringList optional;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (!file.required && !file.version.fileName.isEmpty())
            optional << FS::PathCombine(file.targetFolder, file.version.fileName);
    }
    if (optional.isEmpty()) {
        step.succeed();
        return;
    }
    const std::optional<QStringList> chosen = askForOptionalFiles(m_questions, optional);
    if (!step.isRunning())
        return;
    if (!chosen) {
        step.stop();
        return;
    }
    m_selectedOptionalFiles = *chosen;
    step.succeed();
}

void FlameCreationTask::confirmUncheckedFiles(FunctionStep& step)
{
    QStringList unchecked;
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.version.fileName.isEmpty() || !flameFileIsUnchecked(file))
            continue;
        logWarning(tr("The file %1 comes without a digest; it is installed unchecked.").arg(file.version.fileName));
        unchecked << relativePathOf(file);
    }
    const bool trusted = unchecked.isEmpty() || m_trustedSource || askToTrustFiles(m_questions, unchecked);
    if (trusted)
        step.succeed();
    else
        step.stop();
}

void FlameCreationTask::askForBlockedMods(FunctionStep& step)
{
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
        if (BlockedModCopy::isUsableDigest("sha1", file.version.hash) && file.version.hashAlgorithm == "sha1")
            mod.hash = file.version.hash;
        else
            logWarning(BlockedModCopy::noDigestWarning("CurseForge", mod.name, "sha1"));
        mod.targetFolder = file.targetFolder;
        mod.disabled = isDisabled(file);
        m_blockedMods.append(mod);
    }
    if (m_blockedMods.isEmpty()) {
        step.succeed();
        return;
    }
    qCWarning(modpackLogC) << "Blocked mods found, displaying mod list";
    const bool accepted =
        m_services.blockedMods &&
        m_services.blockedMods->supplyBlockedMods(tr("Blocked mods found"),
                                                  tr("The following files are not available for download in third "
                                                     "party launchers.<br/>You will need to manually download them "
                                                     "and add them to the instance."),
                                                  m_blockedMods, "sha1");
    if (!step.isRunning())
        return;
    if (!accepted) {
        step.fail("Canceled");
        return;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << m_blockedMods;
    step.succeed();
}

void FlameCreationTask::copyBlockedMods(FunctionStep& step)
{
    if (m_blockedMods.isEmpty()) {
        step.succeed();
        return;
    }
    setStatus(tr("Copying Blocked Mods..."));
    setAbortable(false);
    setProgress(0, m_blockedMods.size());
    // On the pool: each copy is a whole jar written to the staging folder. The copies are byte copies closed
    // unsynced, and the player's own files may go once the instance is committed: their data reaches the disk
    // first. An update's commit syncs them beside its record; a new instance's move syncs nothing, so they are
    // synced here.
    const bool syncHere = !m_overrideExisting;
    auto copy = [mods = m_blockedMods, root = gameFolder(), syncHere, sync = m_copySync](std::stop_token,
                                                                                         PoolReporter& reporter) {
        std::pair<BlockedModCopy::Copied, bool> copied{BlockedModCopy::copySupplied(mods, root, reporter), true};
        if (syncHere && !copied.first.written.isEmpty())
            copied.second = sync(copied.first.written);
        return copied;
    };
    runStepOnPool(m_placementWork, step, std::move(copy),
                  [this](FunctionStep& step, const PoolOutcome<std::pair<BlockedModCopy::Copied, bool>>& result) {
                      if (endedByThrow(result))
                          return;
                      const auto& [copied, synced] = result.value;
                      if (!synced) {
                          step.fail(tr("Could not put the blocked mods on disk."));
                          return;
                      }
                      if (m_overrideExisting)
                          noteUnsyncedStagedFiles(copied.written);
                      m_suppliedBlocked = copied.supplied;
                      for (const QString& path : copied.toRemove)
                          removeAfterCommit(path);
                      setAbortable(true);
                      step.succeed();
                  });
}

QString FlameCreationTask::planDownloads()
{
    auto job = makeShared<NetJob>(tr("Mod Download Flame"), *m_services.net);
    QHash<const Net::NetRequest*, QString> names;
    const QString root = gameFolder();
    for (const Flame::File& file : std::as_const(m_resolved.files)) {
        if (file.version.downloadUrl.isEmpty() || file.version.fileName.isEmpty())
            continue;
        // Walked when the files were checked; the blocked mods copied since bring no links.
        const QString destination = m_destinations.value(relativePathOf(file));
        if (destination.isEmpty())
            return flameArbitraryPathError(relativePathOf(file));
        auto download = Net::ApiDownload::makeFile(QUrl(file.version.downloadUrl, QUrl::TolerantMode), destination);
        if (!flameFileIsUnchecked(file))
            download->addValidator(
                new Net::ChecksumValidator(*flameHashAlgorithm(file.version.hashAlgorithm), file.version.hash));
        names.insert(download.get(), file.version.fileName);
        job->addNetAction(download);
        if (m_overrideExisting)
            m_unsyncedDownloads << destination;
    }
    // An update's commit puts the staged files on disk beside its record, in one wait with it.
    if (m_overrideExisting)
        job->leaveSyncToCommit();
    // A failed download names its file; a line for each of hundreds of files is only noise.
    qCDebug(modpackLogC) << "Will download" << names.size() << "files to" << root;
    m_downloadNames = names;
    m_plannedDownloads = job;
    setStatus(tr("Downloading mods..."));
    return {};
}

void FlameCreationTask::downloadFiles(FunctionStep& step)
{
    // An update's folder is claimed, and an earlier update's record settled, while the new files come.
    startClaimBeside();
    const NetJob::Ptr job = std::exchange(m_plannedDownloads, nullptr);
    NetJob* raw = job.get();
    connect(raw, &Task::progress, this, [this](qint64 current, qint64 total) {
        setDetails(tr("%1 out of %2 complete").arg(current).arg(total));
        setProgress(current, total);
    });
    connect(raw, &Task::stepProgress, this, &FlameCreationTask::propagateStepProgress);
    runChild(step, m_downloads, job, [raw, names = m_downloadNames](const QString& reason) {
        QStringList failed;
        for (const Net::NetRequest* request : raw->getFailedActions())
            failed << names.value(request);
        failed.removeAll(QString());
        failed.sort();
        return failed.isEmpty() ? reason : tr("Could not download %1:\n%2").arg(failed.join(", "), reason);
    });
}

void FlameCreationTask::placeOtherResources(FunctionStep& step)
{
    // A pack of mods alone has nothing to place: the commit waits for this step.
    if (m_otherResources.isEmpty()) {
        if (m_overrideExisting)
            noteUnsyncedStagedFiles(m_unsyncedDownloads);
        step.succeed();
        return;
    }
    qCDebug(modpackLogC) << "Validating whether other resources are in the right place";
    struct Placed
    {
        QStringList foundMods;
        // Where files moved to: their data is as unsynced there as where they landed.
        QStringList moved;
    };
    // On the pool: the moves are quick, but a world is a whole archive to unpack.
    auto place = [resources = m_otherResources, root = gameFolder()](std::stop_token, PoolReporter& reporter) {
        Placed placed;
        QStringList& foundMods = placed.foundMods;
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
                if (FS::move(localPath, newPath.path())) {
                    path = newPath.path();
                    placed.moved << path;
                }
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
        return placed;
    };
    runStepOnPool(m_placementWork, step, std::move(place),
                  [this](FunctionStep& step, const PoolOutcome<Placed>& outcome) {
                      if (endedByThrow(outcome))
                          return;
                      m_foundMods << outcome.value.foundMods;
                      if (m_overrideExisting)
                          noteUnsyncedStagedFiles(m_unsyncedDownloads + outcome.value.moved);
                      step.succeed();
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

void FlameCreationTask::writeMetadata(FunctionStep& step, const QList<ModRecord>& mods)
{
    if (mods.isEmpty()) {
        step.succeed();
        return;
    }
    const FS::ConfinedPath index(gameFolder(), "mods/.index", FS::ConfinedPath::ResolveLinks);
    // Mods without metadata still work; metadata written through a link would land elsewhere.
    if (!index.isValid())
        logWarning(flameArbitraryPathError("mods/.index"));
    runStepOnPool(
        m_metadataWork, step,
        [indexFolder = index.path(), mods = index.isValid() && m_services.platforms ? mods : QList<ModRecord>(),
         platforms = m_services.platforms ? *m_services.platforms : ModPlatform::PlatformRegistry()](std::stop_token,
                                                                                                     PoolReporter&) {
            QStringList problems;
            if (mods.isEmpty())
                return problems;
            const QDir index(indexFolder);
            QList<Packwiz::V1::Mod> records;
            for (const auto& [pack, version] : mods) {
                const Packwiz::V1::Mod record = Packwiz::V1::createModFormat(index, pack, version, platforms);
                if (record.isValid())
                    records << record;
                else
                    problems << tr("Could not write the metadata of %1").arg(version.fileName);
            }
            const QList<bool> written = Packwiz::V1::updateModIndexes(index, records, platforms);
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (!written.value(i))
                    problems << tr("Could not write the metadata of %1").arg(records.at(i).filename);
            }
            return problems;
        },
        [this](FunctionStep& step, const PoolOutcome<QStringList>& outcome) {
            // Mods without metadata still work: the pack is installed all the same.
            for (const QString& problem : outcome.value)
                logWarning(problem);
            step.succeed();
        });
}
