/*
 * Installs an ATLauncher pack version into the staging folder as a chain of recipe steps that run
 * in order on the task's thread. The manifest is read first and its mods are sorted into
 * downloads, blocked files and ready-made components; files are then fetched and placed, a loader
 * is chosen and the instance is written. Heavy file work goes to the pool through startWork, and
 * its results come back to the step that waits for them. Members such as m_placement and
 * m_extraComponents carry the plan from one step to the next, so steps cannot be reordered freely.
 * Failure or abort ends the task only after pool work has stopped.
 */
#include "ATLPackInstallTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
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
#include "modpacks/BlockedModCopy.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/atlauncher/ATLInstallRules.h"
#include "modpacks/atlauncher/ATLManifestRead.h"
#include "modpacks/atlauncher/ATLUserInteractionSupport.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/WebAddress.h"
#include "settings/INISettingsObject.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/SerialPoolQueue.h"
#include "versionmodel/PackProfile.h"

namespace ATLauncher {

namespace {
// Cache section shared by configs, mods and libraries. Their entries are told apart by relative
// path alone, so configs go below "Configs/" and libraries below "libraries/".
const QString atlCacheBase = "ATLauncherPacks";

// Decomp is left out on purpose of this test: planMod checks it separately, because those archives
// go into toDecomp and not toExtract.
bool atlIsArchiveType(ModType type)
{
    return type == ModType::Extract || type == ModType::TexturePackExtract || type == ModType::ResourcePackExtract;
}

// Applied to libraries only, where an empty or malformed digest fails the install. A mod with an
// empty MD5 merely gets a warning in planMod.
bool atlIsDigest(const QString& md5)
{
    static const QRegularExpression digest("^[0-9a-fA-F]{32}$");
    return digest.match(md5).hasMatch();
}

// A path on the download host that stays a path there: relative, without "..", no scheme or host.
bool atlIsHostPath(const QString& path)
{
    // A text like "//host/x" has no scheme, so QUrl counts it as relative although it names a
    // host; the prefix test catches that form.
    return !path.isEmpty() && QUrl(path).isRelative() && !path.startsWith("//") &&
           FS::ConfinedPath::checkRelative(path) == FS::ConfinedPath::Refusal::None;
}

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
    // "My Pack 2" becomes "MyPack2". Unlike the logo name in the index, the case is kept, since
    // this form goes into the download addresses and the config cache path.
    static const QRegularExpression unsafe("[^A-Za-z0-9]");
    m_safePackName = QString(packName).remove(unsafe);
}

PackInstallTask::~PackInstallTask() = default;

// follow() sets the flag at the first progress report and it is cleared when that job finishes, so
// the manifest fetch, the questions and pool work all answer false here.
bool PackInstallTask::abort()
{
    // Only a download that has reported progress stops; the recipe alone would stop any step.
    if (!m_downloadAbortable)
        return false;
    // The mods' step holds its download; the step ends the way the download does.
    if (m_modDownload.running())
        return m_modDownload.abortAndAwaitEnd().value_or(true);
    // Reached while the config download runs, which is an ordinary task of the recipe and not held
    // in m_modDownload.
    return m_recipe->abort();
}

Meta::Index* PackInstallTask::index() const
{
    return m_services.metadata->metadataIndex();
}

QString PackInstallTask::gameFolder() const
{
    return FS::PathCombine(QDir(stagingPath()).absolutePath(), "minecraft");
}

// Returns null for a version whose load failed, and each caller decides what that means:
// readGameVersion fails the install, planMod falls back to the Forge file as a jar mod, and
// planLibraries treats the LiteLoader entry as a plain library.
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
    // The blocked mods prompt is not required here, as only packs with browser downloads need it;
    // askForBlockedMods treats a null prompt as a refusal.
    if (!m_services.net || !m_services.metadata || !m_services.net->metacache() || !m_support) {
        emitFailed(tr("The pack cannot be installed without the download cache and the metadata index."));
        return;
    }
    auto manifestFetch = makeShared<NetJob>("ATLauncher::VersionFetch", *m_services.net);
    const QString url = downloadBaseUrl(m_globalSettings) +
                        QString("packs/%1/versions/%2/Configs.json").arg(m_safePackName, m_versionName);
    auto [download, response] = Net::ApiDownload::makeByteArray(QUrl(url));
    QByteArray* const manifest = response;
    manifestFetch->addNetAction(download);

    // A metadata load that fails leaves its version unknown, which the steps after it deal with.
    const auto ignoringFailure = Recipe::StepFailure::Ignored;
    // Each step relies on members set by earlier ones. Steps that make a task may return null when
    // there is nothing to run, and immediate steps return an error text, where an empty text means
    // success.
    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(manifestFetch);
    // The first function runs when the step starts, after the fetch has filled the byte array. It
    // moves the bytes out, so the pool works on its own copy and shares nothing with the download.
    m_recipe->addPoolStep(
        m_reading,
        [this, manifest] {
            setStatus(tr("Reading the manifest..."));
            return [body = std::exchange(*manifest, QByteArray())](std::stop_token, PoolReporter&) {
                return readManifest(body);
            };
        },
        [this](ManifestRead read) { return applyManifest(std::move(read)); });
    m_recipe->addStep([this](FunctionStep& step) { showPackMessage(step); });
    // The manifest names the Minecraft version, so this load can only be made once applyManifest
    // has stored it. That is why a function is passed and not a finished task.
    m_recipe->addMadeTask([this] { return index()->loadVersion("net.minecraft", m_packVersion.minecraft); },
                          ignoringFailure);
    m_recipe->addImmediateStep([this] { return readGameVersion(); });
    m_recipe->addStep([this](FunctionStep& step) { clearEarlierInstall(step); });
    m_recipe->addMadeTask([this] { return makeConfigsDownload(); });
    m_recipe->addStep([this](FunctionStep& step) { extractConfigs(step); });
    m_recipe->addStep([this](FunctionStep& step) { chooseOptionalMods(step); });
    m_recipe->addImmediateStep([this] { return selectMods(); });
    m_recipe->addMadeTask([this] { return makeVersionLoads(); }, ignoringFailure);
    m_recipe->addImmediateStep([this] { return planDownloads(); });
    // The question comes before downloadMods starts the planned job, so refusing it costs no mod
    // download.
    m_recipe->addStep([this](FunctionStep& step) { askForBlockedMods(step); });
    m_recipe->addStep([this](FunctionStep& step) { downloadMods(step); });
    m_recipe->addStep([this](FunctionStep& step) { placeRemainingMods(step); });
    m_recipe->addImmediateStep([this] { return findLoader(); });
    m_recipe->addMadeTask([this] { return makeLoaderListLoad(); }, ignoringFailure);
    m_recipe->addStep([this](FunctionStep& step) { chooseLoaderVersion(step); });
    m_recipe->addImmediateStep([this] { return writeInstance(); });
    // Comes before the sync because copies running beside writeInstance hand over their list of
    // written files only when they end.
    m_recipe->addStep([this](FunctionStep& step) { awaitCopiesBeside(step); });
    m_recipe->addStep([this](FunctionStep& step) { syncWrittenFiles(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &PackInstallTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this, [this, recipe = m_recipe.get()](const QString& reason) {
        // Read at once, since the end below may be held back until pool work stops and runs later
        // than this signal.
        const bool answered = recipe->failureAnswered();
        endOnceWorkStopped([this, reason, answered] {
            setFailureAnswered(answered);
            emitFailed(reason);
        });
    });
    connect(m_recipe.get(), &Task::aborted, this, [this] { endOnceWorkStopped([this] { emitAborted(); }); });
    m_recipe->start();
}

// Common way out for failure and abort. It stops whatever still runs and then calls the given end,
// either at once or, if pool work is busy, when the handler of that run finds it in
// m_endAfterWork. Until then the task counts as unfinished.
void PackInstallTask::endOnceWorkStopped(std::function<void()> end)
{
    m_downloadAbortable = false;
    // The rest of the mods are of no use any more.
    if (m_modDownload.running())
        m_modDownload.clear();
    m_sync.stop();
    // The staging folder goes with the task's end, so the end waits until the unpacking left it.
    if (m_work.isRunning()) {
        // The request only asks: the run goes on until it notices its stop token or reaches its
        // end.
        m_work.requestStop();
        m_endAfterWork = std::move(end);
        return;
    }
    end();
}

// Returns true when a held end was run, which tells startWork to drop the result of the work.
bool PackInstallTask::endWaitingForWork()
{
    if (!m_endAfterWork)
        return false;
    // The member is emptied before the call, so the same end cannot run a second time.
    std::exchange(m_endAfterWork, nullptr)();
    return true;
}

// Runs work on the pool and hands its outcome to done, unless an end was waiting for the run; then
// the end is called and done is skipped. Work must capture what it needs by value, since members
// may change meanwhile. By the time done is called m_work must no longer count as running, or
// continuePlacement could not start the next run from there.
template <typename Work, typename Done>
void PackInstallTask::startWork(Work work, Done done)
{
    // Every run writes into the staging folder: its removal waits for the run, even one whose task went.
    m_work.start(
        [work = std::move(work), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token stop, PoolReporter& reporter) mutable {
            // The guard lets go of the folder on a normal return and on an exception alike;
            // otherwise a throwing run would keep the staging folder's removal waiting.
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            return work(stop, reporter);
        },
        [this, done = std::move(done)](auto outcome) mutable {
            if (!endWaitingForWork())
                done(std::move(outcome));
        });
}

// Shows a job's progress as the task's own and opens abort() for as long as the job is under way.
// Used for the config and mod downloads.
void PackInstallTask::follow(NetJob* job)
{
    connect(job, &NetJob::progress, this, [this](qint64 current, qint64 total) {
        m_downloadAbortable = true;
        setProgress(current, total);
    });
    connect(job, &NetJob::stepProgress, this, &PackInstallTask::propagateStepProgress);
    connect(job, &NetJob::finished, this, [this] { m_downloadAbortable = false; });
}

QString PackInstallTask::applyManifest(ManifestRead read)
{
    if (!read.failure.isEmpty())
        return read.failure;
    m_packVersion = std::move(read.version);
    return {};
}

void PackInstallTask::showPackMessage(FunctionStep& step)
{
    QString message;
    switch (m_mode) {
        case InstallMode::Install:
            message = m_packVersion.messages.install;
            break;
        // A reinstall shows the update message too, as the manifest is only asked for an install
        // and an update text.
        case InstallMode::Reinstall:
        case InstallMode::Update:
            message = m_packVersion.messages.update;
            break;
        default:
            step.fail(tr("Unsupported installation mode"));
            return;
    }
    if (!message.isEmpty())
        m_support->displayMessage(message);
    // Does nothing when the install ended while the message showed.
    step.succeed();
}

// The metadata load before this step may fail unnoticed, so this is where a missing Minecraft
// version ends the install. The version is kept for planLibraries, which uses it to find libraries
// the game already provides.
QString PackInstallTask::readGameVersion()
{
    m_gameVersion = loadedVersion("net.minecraft", m_packVersion.minecraft);
    if (!m_gameVersion)
        return tr("Failed to get local metadata index for '%1' v%2").arg("net.minecraft", m_packVersion.minecraft);
    return {};
}

// Only reinstall and update have something to delete. The step ends later, from the pool's
// handler, and not when this method returns.
void PackInstallTask::clearEarlierInstall(FunctionStep& step)
{
    if (m_mode == InstallMode::Install) {
        step.succeed();
        return;
    }
    setStatus(tr("Deleting existing files..."));
    // Whole folders of an earlier install may go: on the pool.
    startWork(
        [game = gameFolder(), version = m_packVersion](std::stop_token, PoolReporter&) {
            QStringList left;
            for (const QString& path : pathsToDelete(game, version)) {
                if (!FS::deletePath(path))
                    left << QDir(game).relativeFilePath(path);
            }
            // Sorted so that the message lists the files in a fixed order, whatever order they
            // were tried in.
            left.sort();
            return left;
        },
        [step = QPointer<FunctionStep>(&step)](PoolOutcome<QStringList> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            // The earlier version's files would stay beside the new ones.
            if (!outcome.value.isEmpty())
                step->fail(tr("Could not delete the earlier install's files:\n%1").arg(outcome.value.join('\n')));
            else
                step->succeed();
        });
}

// Null means the pack has no configs; extractConfigs tests the same flag, so both steps are passed
// over together. Otherwise the cached file's path is left in m_configsArchivePath for that step.
Task::Ptr PackInstallTask::makeConfigsDownload()
{
    if (m_packVersion.noConfigs)
        return nullptr;
    qCDebug(modpackLogC) << "PackInstallTask::installConfigs:" << QThread::currentThreadId();
    setStatus(tr("Downloading configs..."));
    auto job = makeShared<NetJob>(tr("Config download"), *m_services.net);
    // The pack and version are part of the path, as in "Configs/MyPack2/1.0.zip", so two versions
    // of a pack never share a cache entry.
    const QString path = QString("Configs/%1/%2.zip").arg(m_safePackName, m_versionName);
    const QString url = downloadBaseUrl(m_globalSettings) +
                        QString("packs/%1/versions/%2/Configs.zip").arg(m_safePackName, m_versionName);
    const MetaEntry::Ptr entry = m_services.net->metacache()->revalidationEntry(atlCacheBase, path);
    auto download = Net::ApiDownload::makeCached(QUrl(url), entry);
    if (m_packVersion.configs.sha1.isEmpty())
        logWarning(tr("The config archive of %1 %2 has no checksum; it is installed unchecked.")
                       .arg(m_packName, m_versionName));
    else
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, m_packVersion.configs.sha1));
    job->addNetAction(download);
    m_configsArchivePath = entry->getFullPath();
    follow(job.get());
    return job;
}

// Unpacks the whole archive into the game folder. This ends before any mod is placed, so configs
// are on the spot first and mod files come after them.
void PackInstallTask::extractConfigs(FunctionStep& step)
{
    if (m_packVersion.noConfigs) {
        step.succeed();
        return;
    }
    qCDebug(modpackLogC) << "PackInstallTask::extractConfigs:" << QThread::currentThreadId();
    setStatus(tr("Extracting configs..."));
    const QString archive = m_configsArchivePath;
    const QString target = gameFolder();
    startWork(
        [archive, target, hook = m_unpackingHook](std::stop_token stop, PoolReporter&) {
            // No value means the unpacking failed. An archive that yields an empty list is a
            // success.
            std::optional<QStringList> files = OvxZip::extractDir(archive, QString(), target, stop, hook);
            // Written while the mods download; synced with the mods' own files.
            if (files)
                PackFiles::startWritingFiles(*files);
            return files;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<std::optional<QStringList>> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                step->fail(tr("Failed to extract configs"));
                return;
            }
            // Added here and not in the pool function, so that m_sync is only used from the task's
            // thread.
            m_sync.add(*outcome.value);
            step->succeed();
        });
}

// Asks once for all optional mods and keeps the answer as names. A pack without optional mods asks
// nothing, and selectMods then finds no optional entry to look up.
void PackInstallTask::chooseOptionalMods(FunctionStep& step)
{
    qCDebug(modpackLogC) << "PackInstallTask::installMods:" << QThread::currentThreadId();
    QList<VersionMod> optional;
    for (const VersionMod& mod : m_packVersion.mods) {
        if (mod.optional)
            optional << mod;
    }
    m_chosenOptional.clear();
    if (optional.isEmpty()) {
        step.succeed();
        return;
    }
    setStatus(tr("Selecting optional mods..."));
    const std::optional<QStringList> answer = m_support->chooseOptionalMods(m_packVersion, optional);
    // The question may have outlasted the install.
    if (!step.isRunning())
        return;
    // No answer at all means the player cancelled, which stops the step. An empty list is a valid
    // answer: install none of them.
    if (!answer) {
        step.stop();
        return;
    }
    m_chosenOptional = *answer;
    step.succeed();
}

// Builds m_selectedMods, the list the later steps work from, or returns the first problem found.
// Mods left out by the player or not meant for the client are skipped before the checks, so a bad
// entry among them does not fail the install.
QString PackInstallTask::selectMods()
{
    // Everything the manifest names is checked before the first request, so a hostile entry fetches nothing.
    m_selectedMods.clear();
    for (const VersionMod& mod : m_packVersion.mods) {
        // Optional mods are matched by name, so two of the same name are taken or left together.
        if (!mod.client || (mod.optional && !m_chosenOptional.contains(mod.name)))
            continue;
        if (mod.download == DownloadType::Unknown)
            return tr("Unknown download type: %1").arg(mod.downloadRaw);
        if (const QString problem = modEntryProblem(mod, m_packVersion.minecraft); !problem.isEmpty())
            return problem;
        // Only the presence of a value is tested. A type known to have no folder gives an empty
        // text, passes here, and is dropped by planMod.
        const bool typeKnown = folderForModType(mod.type, m_packVersion.minecraft).has_value();
        // An Extract entry needs two known types, its own and the one it extracts to; a Decomp
        // entry likewise needs its decompType. For other mods these fields are ignored.
        const bool extractKnown =
            mod.type != ModType::Extract || folderForModType(mod.extractTo, m_packVersion.minecraft).has_value();
        const bool decompKnown =
            mod.type != ModType::Decomp || folderForModType(mod.decompType, m_packVersion.minecraft).has_value();
        if (!typeKnown || !extractKnown || !decompKnown) {
            // Names the field that is actually unknown, the mod's own type first, with the text as
            // the manifest wrote it.
            const QString raw = !typeKnown ? mod.typeRaw : (!extractKnown ? mod.extractToRaw : mod.decompTypeRaw);
            return tr("Unknown mod type: %1").arg(raw);
        }
        if (mod.type == ModType::Millenaire)
            qCWarning(modpackLogC) << "Unsupported mod type: " + mod.typeRaw;
        m_selectedMods << mod;
    }
    return {};
}

// Loads the Forge and LiteLoader versions that the pack ships as files, so they can become
// components. It needs the finished selection, or it would load Forge for a mod that is not
// installed. A failed load is harmless to the chain, since loadedVersion then returns null and the
// file is used.
Task::Ptr PackInstallTask::makeVersionLoads()
{
    QList<Task::Ptr> loads;
    for (const VersionMod& mod : std::as_const(m_selectedMods)) {
        if (mod.type == ModType::Forge)
            loads << index()->loadVersion("net.minecraftforge", mod.version);
    }
    for (const VersionLibrary& library : m_packVersion.libraries) {
        const QString liteLoader = liteLoaderVersion(library.md5);
        if (!liteLoader.isEmpty())
            loads << index()->loadVersion("com.mumfrey.liteloader", liteLoader);
    }
    if (loads.isEmpty())
        return nullptr;
    // One after another, each to its end whatever the others did.
    auto all = makeShared<ConcurrentTask>("ATLauncher::VersionLoads", 1);
    for (const Task::Ptr& load : std::as_const(loads))
        all->addTask(load);
    return all;
}

// Resets the placement state and turns the selection into one unstarted job plus the lists of what
// goes where. The job waits in m_plannedDownloads until downloadMods starts it.
QString PackInstallTask::planDownloads()
{
    setStatus(tr("Downloading mods..."));
    m_jarModPaths.clear();
    m_placement = {};
    m_archivesPending.clear();
    m_archiveStage = ArchiveStage::Waiting;
    m_modsDownloaded = false;
    m_copiesLanded.clear();
    m_copiedEarly.clear();
    m_libraries.clear();
    m_blockedMods.clear();
    auto job = makeShared<NetJob>(tr("Mod download"), *m_services.net);
    const QString base = downloadBaseUrl(m_globalSettings);
    for (const VersionMod& mod : std::as_const(m_selectedMods)) {
        // The player has to fetch these in a browser, so they are set aside for askForBlockedMods,
        // which plans them with a local path.
        if (mod.download == DownloadType::Browser) {
            m_blockedMods << mod;
            continue;
        }
        planMod(mod, QString(), job.get(), mod.download == DownloadType::Server ? base + mod.url : mod.url);
    }
    // Libraries come after the mods, because planMod may have added Forge to m_extraComponents,
    // and its libraries then count as provided and need no download.
    if (const QString failure = planLibraries(job.get()); !failure.isEmpty())
        return failure;
    m_plannedDownloads = job;
    return {};
}

// Records where one mod's file comes from and where it goes. With a job the source is a cache
// entry to be downloaded; with a null job it is localPath, a file the player supplied, and url is
// not used. Archives are noted for unpacking, the rest as a copy from source to target.
void PackInstallTask::planMod(const VersionMod& mod, const QString& localPath, NetJob* job, const QString& url)
{
    Net::Download::Ptr download;
    // A lambda so that the download is only added once the mod is known to have a place. It also
    // sets download, which stays null for a local file.
    const auto fetch = [&]() -> QString {
        if (!job)
            return localPath;
        const MetaEntry::Ptr entry = m_services.net->metacache()->revalidationEntry(atlCacheBase, modCacheName(mod));
        // The cache's own MD5 pass checks the pack's digest. The instance gets its own copy of the file or of
        // what it holds, so the cache's may reach the disk later.
        download = Net::ApiDownload::makeCached(QUrl(url), entry, Net::NetRequest::Option::SpareCopy, mod.md5);
        if (mod.md5.isEmpty())
            logWarning(tr("The mod %1 has no checksum; it is installed unchecked.").arg(mod.name));
        job->addNetAction(download);
        return entry->getFullPath();
    };
    if (atlIsArchiveType(mod.type) || mod.type == ModType::Decomp) {
        const QString archive = fetch();
        (mod.type == ModType::Decomp ? m_placement.toDecomp : m_placement.toExtract).insert(archive, mod);
        if (download) {
            // Only downloaded archives are waited for; a supplied one is already there. The
            // unpacking starts when this set is empty, so leaving a local path in it would hold
            // the step up until all downloads end.
            m_archivesPending.insert(archive);
            connect(download.get(), &Task::succeeded, this, [this, archive] { onArchiveLanded(archive); });
        }
        return;
    }
    const QString folder = folderForModType(mod.type, m_packVersion.minecraft).value_or(QString());
    // Leaves before fetch(), so a mod without a folder causes no download.
    if (folder.isEmpty())
        return;
    // With the folder "mods" and the file "a.jar" this gives "minecraft/mods/a.jar" below the
    // staging folder.
    const QString target = FS::PathCombine(stagingPath(), "minecraft", folder, mod.file);
    const QString source = fetch();
    if (mod.type == ModType::Forge) {
        // A known Forge version becomes a component and is neither copied nor used as a jar mod.
        // An unknown one falls through and is handled like a Jar entry.
        if (const auto forge = loadedVersion("net.minecraftforge", mod.version)) {
            m_extraComponents.insert("net.minecraftforge", forge);
            return;
        }
    }
    if (mod.type == ModType::Forge || mod.type == ModType::Jar) {
        qCDebug(modpackLogC) << "Jarmod: " + target;
        // This is the target and not the source, so the file exists only after the copy.
        // placeRemainingMods therefore must finish before writeInstance when this list has
        // entries.
        m_jarModPaths << target;
    }
    if (job)
        qCDebug(modpackLogC) << "Will download" << url << "to" << target;
    // Keyed by source, which lets onCopySourceLanded find the target from the path that landed.
    m_placement.toCopy.insert(source, target);
    if (download)
        connect(download.get(), &Task::succeeded, this, [this, source] { onCopySourceLanded(source); });
}

// Adds a download for each library that neither a component nor the game supplies, and returns an
// error text at the first one it cannot accept. LiteLoader is recognised by its MD5 and becomes a
// component if its metadata was loaded.
QString PackInstallTask::planLibraries(NetJob* job)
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
        // The name is turned into the path of the cache entry below, so its parts must be plain
        // path parts.
        if (!name.valid() || !name.hasPlainPathParts()) {
            qCWarning(modpackLogC) << "Refused the pack library" << detectLibrary(library);
            return tr("Failed to create libraries component");
        }
        // Comes before the address and digest checks, so a provided library cannot fail the
        // install over fields that are never used.
        if (isProvided(name, provided))
            continue;
        QString url;
        // A server library is appended to the base address as text, so it must be a path such as
        // "a/b.jar"; a direct one must be a full web address. If the type is known but its address
        // does not fit, the error names the address, otherwise the download type.
        if (library.download == DownloadType::Server && atlIsHostPath(library.url))
            url = base + library.url;
        else if (library.download == DownloadType::Direct && Net::isWebAddress(QUrl(library.url)))
            url = library.url;
        else if (library.download == DownloadType::Server || library.download == DownloadType::Direct) {
            return tr("The address of library %1 is not a web address: %2").arg(library.file, library.url);
        } else {
            return tr("Unknown or unsupported download type: %1").arg(library.downloadRaw);
        }
        // The launch later trusts the SHA-1 taken from these bytes, so they must match the pack's MD5.
        if (!atlIsDigest(library.md5))
            return tr("The MD5 of library %1 is not an MD5 digest: %2").arg(library.file, library.md5);
        const MetaEntry::Ptr entry =
            m_services.net->metacache()->revalidationEntry(atlCacheBase, "libraries/" + name.toPath());
        auto download = Net::ApiDownload::makeCached(QUrl(url), entry, Net::NetRequest::Option::NoOptions, library.md5);
        job->addNetAction(download);
        // The local path is kept so that placeRemainingMods can hash the downloaded file for the
        // libraries component.
        m_libraries << PlannedLibrary{name, url, entry->getFullPath()};
    }
    return {};
}

// Lists the browser mods for the player and plans the ones matched to a local file. It has to run
// before downloadMods, which looks for shared targets over the complete placement.
void PackInstallTask::askForBlockedMods(FunctionStep& step)
{
    if (m_blockedMods.isEmpty()) {
        step.succeed();
        return;
    }
    QList<BlockedMod> records;
    for (const VersionMod& mod : std::as_const(m_blockedMods)) {
        BlockedMod record;
        record.name = mod.file;
        record.websiteUrl = mod.url;
        // The dialog matches a local file by its MD5 alone; a record without one is never matched.
        if (BlockedModCopy::isUsableDigest("md5", mod.md5))
            record.hash = mod.md5;
        else
            logWarning(BlockedModCopy::noDigestWarning("ATLauncher", record.name, "md5"));
        records << record;
    }
    qCWarning(modpackLogC) << "Blocked mods found, displaying mod list";
    // A missing prompt has the same result as a refusal: the step fails.
    const bool accepted =
        m_blockedPrompt &&
        m_blockedPrompt->supplyBlockedMods(tr("Blocked mods found"),
                                           tr("The following files are not available for download in third party "
                                              "launchers.<br/>You will need to manually download them and add them "
                                              "to the instance."),
                                           records, "md5");
    // The question may have outlasted the install.
    if (!step.isRunning())
        return;
    if (!accepted) {
        step.fail(tr("Unknown download type: %1").arg("browser"));
        return;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << records;
    // The prompt edits the records in place, so record i is still blocked mod i.
    for (qsizetype i = 0; i < records.size() && i < m_blockedMods.size(); ++i) {
        const BlockedMod& record = records.at(i);
        // A file the player did not supply is left out with a warning, and the install goes on
        // without it.
        if (!record.matched || record.localPath.isEmpty() || record.hash.isEmpty()) {
            qCDebug(modpackLogC) << record.name << "was not matched to a local file, skipping copy";
            logWarning(BlockedModCopy::notSuppliedWarning(record.name));
            continue;
        }
        // The null job makes planMod take the local path as the source, so nothing is fetched or
        // waited for.
        planMod(m_blockedMods.at(i), record.localPath, nullptr, QString());
    }
    step.succeed();
}

// Starts the planned job and places files while it runs. The step ends through continuePlacement
// on success, or through the job's failed and aborted signals.
void PackInstallTask::downloadMods(FunctionStep& step)
{
    // Which mod lands last decides nothing for files of one name: those keep the placement's own order.
    QSet<QString> targets;
    m_sharedTargets.clear();
    // If two sources go to "mods/a.jar", the first puts the target into targets and the second
    // finds it there and marks it as shared. Both are then left to placeRemainingMods, which
    // copies them in one run.
    for (const QString& target : std::as_const(m_placement.toCopy)) {
        if (targets.contains(target))
            m_sharedTargets.insert(target);
        targets.insert(target);
    }

    m_modsStep = &step;
    const NetJob::Ptr job = std::exchange(m_plannedDownloads, nullptr);
    // The slot forwards nothing; follow() and the connections below decide what the task shows and
    // how the step ends.
    m_modDownload.set(job, Task::ChildSlot::Forward::Nothing);
    follow(job.get());
    connect(job.get(), &NetJob::progress, this,
            [this](qint64 current, qint64 total) { setDetails(tr("%1 out of %2 complete").arg(current).arg(total)); });
    connect(job.get(), &NetJob::succeeded, this, &PackInstallTask::onModsDownloaded);
    connect(job.get(), &NetJob::failed, this, [step = m_modsStep](const QString& reason) {
        if (step)
            step->fail(reason);
    });
    connect(job.get(), &NetJob::aborted, this, [step = m_modsStep] {
        if (step)
            step->stop();
    });
    job->start();
    // Archives the player supplied, or none at all: nothing to wait for.
    continuePlacement();
}

void PackInstallTask::onArchiveLanded(const QString& path)
{
    m_archivesPending.remove(path);
    continuePlacement();
}

// A source with a shared target is not recorded, so it never enters m_copiedEarly and stays on the
// list of the next step.
void PackInstallTask::onCopySourceLanded(const QString& source)
{
    const QString target = m_placement.toCopy.value(source);
    if (m_sharedTargets.contains(target))
        return;
    m_copiesLanded.insert(source, target);
    continuePlacement();
}

// Decides what to do next and is called after each event: a landed file, a finished run, the end
// of the job. While a run is going it does nothing, because the end of the run calls it again. Say
// copy A lands while archive Z is pending: A waits. Z lands and is unpacked; B lands meanwhile and
// waits as well. When the run ends, A and B are copied together, or left to the next step if all
// downloads are done by then.
void PackInstallTask::continuePlacement()
{
    if (!m_modsStep || !m_modsStep->isRunning() || m_work.isRunning())
        return;
    // No copy is made until the archives are unpacked, so that archives always come before copies,
    // whichever lands first.
    if (m_archiveStage == ArchiveStage::Waiting) {
        if (m_archivesPending.isEmpty())
            placeArchives();
        return;
    }
    // The copies not made yet are the next step's.
    if (m_modsDownloaded) {
        m_modsStep->succeed();
        return;
    }
    if (!m_copiesLanded.isEmpty())
        copyLanded();
}

void PackInstallTask::copyLanded()
{
    ModPlacement landed;
    // Taking the whole list leaves an empty one, in which sources that land during this run
    // collect for the following one.
    landed.toCopy = std::exchange(m_copiesLanded, {});
    const QString staging = QDir(stagingPath()).absolutePath();
    startWork(
        [staging, landed](std::stop_token stop, PoolReporter&) {
            std::pair<bool, QStringList> result;
            result.first = ATLauncher::placeCopies(staging, landed, &result.second, stop);
            return result;
        },
        [this, sources = landed.toCopy.keys()](PoolOutcome<std::pair<bool, QStringList>> outcome) {
            if (!takePlacement(outcome))
                return;
            // Marked only after a successful run, so placeRemainingMods never skips a copy that
            // was not made.
            for (const QString& source : sources)
                m_copiedEarly.insert(source);
            continuePlacement();
        });
}

// Judges the result of an early run. True means the files are placed and noted for the sync, and
// the caller may go on. In all other cases the caller must return, as the step is over or has just
// been ended here.
bool PackInstallTask::takePlacement(const PoolOutcome<std::pair<bool, QStringList>>& outcome)
{
    if (!m_modsStep || !m_modsStep->isRunning())
        return false;
    if (outcome.end == PoolEnd::Returned && outcome.value.first) {
        m_sync.add(outcome.value.second);
        return true;
    }
    // A stopped or thrown run is ended by the step itself; what remains is a run that returned but
    // reported that it could not place the files.
    if (!m_modsStep->endStoppedOrThrown(outcome))
        m_modsStep->fail(tr("Failed to extract mods..."));
    return false;
}

void PackInstallTask::placeArchives()
{
    // Without archives the stage goes straight to Done. The call back into continuePlacement
    // cannot loop, since the stage is no longer Waiting.
    if (m_placement.toExtract.isEmpty() && m_placement.toDecomp.isEmpty()) {
        m_archiveStage = ArchiveStage::Done;
        continuePlacement();
        return;
    }
    // Set before the run starts and changed only on success, so the unpacking is never started
    // twice.
    m_archiveStage = ArchiveStage::Running;
    const QString staging = QDir(stagingPath()).absolutePath();
    startWork(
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

// Every file has landed, but a run may still be going. In that case continuePlacement returns, and
// the end of the run closes the step.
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

// Makes the copies not made during the download and hashes the libraries. With sources A, B and C
// and A copied early, B and C remain. Archives are not repeated, as the previous step cannot
// succeed before they are unpacked.
void PackInstallTask::placeRemainingMods(FunctionStep& step)
{
    ModPlacement rest;
    rest.toCopy = m_placement.toCopy;
    for (const QString& source : std::as_const(m_copiedEarly))
        rest.toCopy.remove(source);
    const QString staging = QDir(stagingPath()).absolutePath();
    QStringList libraryFiles;
    for (const PlannedLibrary& library : std::as_const(m_libraries))
        libraryFiles << library.localPath;
    // Without jar mods and libraries the instance's own files need nothing the placement makes, so both are
    // written at once.
    const bool beside = m_jarModPaths.isEmpty() && m_libraries.isEmpty();
    // Cleared before the start, so that awaitCopiesBeside cannot take an earlier outcome for this
    // run's.
    m_copiesBeside.reset();
    startWork(
        [staging, rest, libraryFiles](std::stop_token stop, PoolReporter&) {
            PlacedCopies result;
            result.placed = ATLauncher::placeCopies(staging, rest, &result.written, stop);
            // One digest for each library, in the order of m_libraries; writeInstance passes both
            // lists on together.
            for (const QString& file : libraryFiles)
                result.digests << LibraryDigest{Hashing::hash(file, Hashing::Sha1), QFileInfo(file).size()};
            return result;
        },
        [this, beside, step = QPointer<FunctionStep>(&step)](PoolOutcome<PlacedCopies> outcome) {
            // In this mode the step has long succeeded, so the outcome is kept for
            // awaitCopiesBeside, or handed to it at once if it is already waiting.
            if (beside) {
                if (outcome.end == PoolEnd::Returned)
                    m_sync.add(outcome.value.written);
                m_copiesBeside = std::move(outcome);
                if (m_awaitingCopies)
                    endWithCopiesBeside(*m_awaitingCopies);
                return;
            }
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            m_sync.add(outcome.value.written);
            qCDebug(modpackLogC) << "PackInstallTask::onModsExtracted:" << QThread::currentThreadId();
            if (!outcome.value.placed) {
                step->fail(tr("Failed to extract mods..."));
                return;
            }
            m_libraryDigests = outcome.value.digests;
            step->succeed();
        });
    // The step succeeds only after the run was started, so awaitCopiesBeside finds either a
    // running pool or a stored outcome.
    if (beside) {
        m_libraryDigests.clear();
        step.succeed();
    }
}

// Joins the copies that ran beside writeInstance. It waits if they are still running, uses their
// outcome if they have ended, and succeeds at once if placeRemainingMods had already waited for
// them.
void PackInstallTask::awaitCopiesBeside(FunctionStep& step)
{
    if (!m_copiesBeside && m_work.isRunning()) {
        m_awaitingCopies = &step;
        return;
    }
    endWithCopiesBeside(step);
}

void PackInstallTask::endWithCopiesBeside(FunctionStep& step)
{
    // Cleared first, so the run's handler has no waiting step left to end a second time.
    m_awaitingCopies.clear();
    if (!m_copiesBeside) {
        step.succeed();
        return;
    }
    const PoolOutcome<PlacedCopies> outcome = *std::exchange(m_copiesBeside, std::nullopt);
    // A failure of the copies shows only here, after the instance was written; the step then fails
    // the whole install.
    if (step.endStoppedOrThrown(outcome))
        return;
    if (!outcome.value.placed) {
        step.fail(tr("Failed to extract mods..."));
        return;
    }
    step.succeed();
}

// Turns the manifest's loader into a component uid and either a fixed version or a version list to
// choose from. A pack without a loader type leaves the uid empty, and writeInstance then adds no
// loader.
QString PackInstallTask::findLoader()
{
    const VersionLoader& loader = m_packVersion.loader;
    m_loaderUid.clear();
    m_loaderVersion.clear();
    m_loaderList.reset();
    if (loader.type == "forge")
        m_loaderUid = "net.minecraftforge";
    else if (loader.type == "neoforge")
        m_loaderUid = "net.neoforged";
    else if (loader.type == "fabric")
        m_loaderUid = "net.fabricmc.fabric-loader";
    else if (!loader.type.isEmpty())
        return tr("Unknown loader type: ") + loader.type;
    if (m_loaderUid.isEmpty())
        return {};
    // With none of the three flags set the manifest must give the version itself. m_loaderList
    // stays null, which makes the next two steps pass without doing anything.
    if (!loader.latest && !loader.recommended && !loader.choose) {
        if (loader.version.isEmpty())
            return tr("No loader version set for modpack!");
        m_loaderVersion = loader.version;
        return {};
    }
    m_loaderList = index()->get(m_loaderUid);
    if (!m_loaderList)
        return tr("Failed to get local metadata index for %1").arg(m_loaderUid);
    return {};
}

Task::Ptr PackInstallTask::makeLoaderListLoad()
{
    if (!m_loaderList || m_loaderList->isLoaded())
        return nullptr;
    return m_loaderList->getLoadTask(false);
}

// Settles the version when findLoader left a list. The recommended and latest flags win over
// choose, so the player is asked only if neither is set.
void PackInstallTask::chooseLoaderVersion(FunctionStep& step)
{
    if (!m_loaderList) {
        step.succeed();
        return;
    }
    const VersionLoader& loader = m_packVersion.loader;
    if (loader.recommended || loader.latest) {
        m_loaderVersion = pickLoaderVersion(*m_loaderList, loader, m_packVersion.minecraft);
        if (m_loaderVersion.isEmpty())
            step.fail(tr("Failed to find version for %1 loader").arg(loader.type));
        else
            step.succeed();
        return;
    }
    // Fabric loader versions are not bound to one Minecraft version, so an empty game version is
    // passed for them.
    const QString version =
        m_support->chooseVersion(m_loaderList, loader.type == "fabric" ? QString() : m_packVersion.minecraft);
    // The question may have outlasted the install.
    if (!step.isRunning())
        return;
    if (version.isEmpty()) {
        step.fail(tr("No loader version set for modpack!"));
        return;
    }
    m_loaderVersion = version;
    step.succeed();
}

// Builds the instance's settings and component list from what the earlier steps left. Jar mods and
// library digests must be ready, while plain mod files may still be on their way in a run beside
// this one.
QString PackInstallTask::writeInstance()
{
    qCDebug(modpackLogC) << "PackInstallTask::install:" << QThread::currentThreadId();
    setStatus(tr("Installing modpack"));
    const QString root = stagingPath();
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(root, "instance.cfg"), INIFile());
    // Held back from the start (the instance writes its id at once), so the file is written once.
    settings->suspendSave();
    MinecraftInstance instance(m_globalSettings, std::move(settings), root, *m_services.net, *m_services.metadata,
                               nullptr);
    SettingsObject* instanceSettings = instance.settings();
    // Saving resumes on every way out; a failed install's staging folder is discarded anyway.
    const auto failWith = [&](const QString& reason) {
        instanceSettings->resumeSave();
        return reason;
    };

    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    const QString name = m_packName + ' ' + m_versionName;
    if (!addLibrariesComponent(*components, name + " (libraries)", m_libraries, m_libraryDigests))
        return failWith(tr("Failed to create libraries component"));
    components->setComponentVersion("net.minecraft", m_packVersion.minecraft, true);
    if (!m_loaderUid.isEmpty())
        components->setComponentVersion(m_loaderUid, m_loaderVersion);
    // These come after the loader, so if both name net.minecraftforge, the version found through
    // the pack's Forge mod is set last.
    for (auto it = m_extraComponents.cbegin(); it != m_extraComponents.cend(); ++it)
        components->setComponentVersion(it.key(), it.value()->descriptor());
    // The component list copies and syncs the jar mods on the pool, ahead of its file.
    components->installJarMods(m_jarModPaths);
    if (!addPackComponent(*components, name, m_packVersion, m_extraComponents))
        return failWith(tr("Failed to create pack component"));
    components->saveNow();

    instance.setName(InstanceName::name());
    instance.setIconKey(m_iconKey);
    // The version name is passed twice, as ATLauncher addresses a version by its name and has no
    // separate id for it here.
    instance.setManagedPack("atlauncher", m_safePackName, m_packName, m_versionName, m_versionName);
    m_jarModPaths.clear();
    instanceSettings->resumeSave();
    // The settings and component files above were written durably; the pack's own files may still be on
    // their way to the disk.
    return {};
}

// Last step: waits for the files collected in m_sync by the config, archive and copy runs. Success
// is reported only after this, so an install that counts as finished has its files on disk.
void PackInstallTask::syncWrittenFiles(FunctionStep& step)
{
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

}  // namespace ATLauncher
