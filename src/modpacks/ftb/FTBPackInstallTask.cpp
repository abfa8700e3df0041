/*
 * Installs one version of an FTB pack into the staging folder as a fixed chain of steps. The
 * manifest is fetched and read, files without an address are looked up on CurseForge, those still
 * without one are asked of the player, and then the instance is written, the downloads run,
 * supplied files are copied and the results are put on disk. The steps hand data on through
 * members, so their order matters; m_fileIds and m_destinations both run parallel to
 * m_version.files. A step that returns text fails the install with it, and an empty text lets it
 * go on.
 */
#include "FTBPackInstallTask.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUrl>

#include "filesystem/PathUtils.h"
#include "instances/RemoveAfterCommit.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/BlockedModCopy.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/ftb/FTBManifestRead.h"
#include "modpacks/ftb/FTBUrls.h"
#include "net/ChecksumValidator.h"
#include "net/Download.h"
#include "net/WebAddress.h"
#include "settings/INISettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "versionmodel/PackProfile.h"

namespace FTB {

namespace {
// An unknown loader gives an empty text, and writeInstance() then leaves that target out.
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
    // The staging path is made absolute first, so the file destinations built on this folder do
    // not depend on the working directory.
    return FS::PathCombine(QDir(stagingPath()).absolutePath(), ".minecraft");
}

bool PackInstallTask::abort()
{
    if (!canAbort())
        return false;
    // Stopping goes through the recipe, whose aborted signal ends this task. executeTask()
    // switches aborting off until the recipe is ready to start.
    return !m_recipe || m_recipe->abort();
}

void PackInstallTask::follow(Task* step)
{
    connect(step, &Task::progress, this, &PackInstallTask::setProgress);
}

void PackInstallTask::executeTask()
{
    setStatus(tr("Getting the manifest..."));
    setAbortable(false);
    const auto [manifestFetch, response] = makeManifestFetch();
    // makeManifestFetch() has already reported the failure, so nothing more may be emitted here.
    if (!manifestFetch)
        return;
    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(manifestFetch);
    m_recipe->addPoolStep(
        m_reading,
        [this, reply = response] {
            setStatus(tr("Reading the manifest..."));
            // The body is moved out of the reply, not copied, and the folder's hold is taken
            // before the work goes to the pool.
            return [body = std::exchange(*reply, QByteArray()), root = gameFolder(),
                    held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
                // The guard lets go of the hold on every way out, an exception included.
                const auto reading = qScopeGuard([&held] { held.letGo(); });
                ManifestRead read = readManifest(body, root);
                // The game instance takes ".minecraft" as its game folder only when that exists.
                if (read.failure.isEmpty())
                    QDir().mkpath(root);
                return read;
            };
        },
        [this](ManifestRead read) { return applyManifest(std::move(read)); });
    // Each step needs what the one before left behind: the lookup needs the version that
    // applyManifest() stored, and readResolved() needs the ids and the resolver.
    m_recipe->addImmediateStep([this] { return planResolving(); });
    m_recipe->addMadeTask([this] { return makeResolver(); });
    m_recipe->addImmediateStep([this] { return readResolved(); });
    // The player is asked before anything of the instance is written, so a refusal leaves no
    // half-made settings behind.
    m_recipe->addStep([this](FunctionStep& step) { askForBlockedMods(step); });
    m_recipe->addImmediateStep([this] {
        setAbortable(false);
        // Shown before the instance's files are written, which takes a moment.
        setStatus(tr("Creating the instance..."));
        return QString();
    });
    m_recipe->addImmediateStep([this] { return createInstance(); });
    m_recipe->addMadeTask([this] { return takeDownloads(); });
    m_recipe->addStep([this](FunctionStep& step) { copyBlockedMods(step); });
    // This has to stay after the copying, which adds the files it wrote to m_sync.
    m_recipe->addStep([this](FunctionStep& step) { syncWrittenFiles(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &PackInstallTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this, [this, recipe = m_recipe.get()](const QString& reason) {
        // Syncing is stopped before the end of the install is reported, here and on an abort.
        m_sync.stop();
        emitFailedAfter(recipe, reason);
    });
    connect(m_recipe.get(), &Task::aborted, this, [this] {
        m_sync.stop();
        emitAborted();
    });
    setAbortable(true);
    m_recipe->start();
}

std::pair<NetJob::Ptr, QByteArray*> PackInstallTask::makeManifestFetch()
{
    // Later steps dereference both services without a test, so they are checked before anything
    // starts.
    if (!m_services.net || !m_services.metadata) {
        emitFailed(tr("The pack cannot be installed without the network and metadata services."));
        return {};
    }
    // The choice is held as a version name, but the address needs the version's id: pack 7 with
    // version id 12 is asked for as "/modpack/7/12".
    const auto found = std::find_if(m_pack.versions.cbegin(), m_pack.versions.cend(),
                                    [this](const VersionInfo& info) { return info.name == m_versionName; });
    if (found == m_pack.versions.cend()) {
        emitFailed(tr("Failed to find pack version %1").arg(m_versionName));
        return {};
    }
    auto job = makeShared<NetJob>("FTB::VersionFetch", *m_services.net);
    const QUrl url(apiBaseUrl(m_settings) + QString("/modpack/%1/%2").arg(m_pack.id).arg(found->id));
    auto [download, response] = Net::Download::makeByteArray(url);
    job->addNetAction(download);
    follow(job.get());
    return {job, response};
}

QString PackInstallTask::applyManifest(ManifestRead read)
{
    if (!read.failure.isEmpty())
        return read.failure;
    // Members are filled only from a manifest that passed, so the later steps can rely on a
    // destination for each client file.
    m_version = std::move(read.version);
    m_destinations = std::move(read.destinations);
    return {};
}

QString PackInstallTask::planResolving()
{
    setStatus(tr("Resolving mods..."));
    setAbortable(false);
    setProgress(0, 100);
    m_fileIds.clear();
    m_toResolve = Flame::Manifest();
    // One entry goes into m_fileIds per file, with -1 where nothing is to be looked up. A file
    // with an address, one with CurseForge id 55 and a server-only one give -1, 55, -1.
    for (const VersionFile& file : m_version.files) {
        if (file.serveronly || !file.url.isEmpty()) {
            m_fileIds.append(-1);
            continue;
        }
        if (file.curseforgeFileId < 1)
            return tr("Invalid manifest: There's no information available to download the file '%1'!").arg(file.name);
        Flame::File curseForgeFile;
        curseForgeFile.projectId = file.curseforgeProjectId;
        curseForgeFile.fileId = file.curseforgeFileId;
        curseForgeFile.required = true;
        curseForgeFile.targetFolder = "mods";
        // The map is keyed by file id, so two manifest entries for the same file are looked up
        // once, while both positions in m_fileIds keep the id.
        m_toResolve.files.insert(file.curseforgeFileId, curseForgeFile);
        m_fileIds.append(file.curseforgeFileId);
    }
    return {};
}

Task::Ptr PackInstallTask::makeResolver()
{
    // Nothing to look up: no request at all.
    if (m_toResolve.files.isEmpty())
        return nullptr;
    // The fallback is on by default: only a setting that is present and false turns it off.
    const bool modrinthFallback = !m_settings || !m_settings->contains("FallbackMRBlockedMods") ||
                                  m_settings->get("FallbackMRBlockedMods").toBool();
    m_resolver = makeShared<Flame::FileResolvingTask>(*m_services.net, m_toResolve, modrinthFallback);
    follow(m_resolver.get());
    setAbortable(true);
    return m_resolver;
}

QString PackInstallTask::readResolved()
{
    // No resolver was made because each file had an address or was server-only.
    if (!m_resolver)
        return {};
    // The results are taken as copies, because the resolver is released right after.
    const Flame::Manifest resolved = m_resolver->resolvedManifest();
    const QMap<qint32, QString> unsafeNames = m_resolver->unsafeFileNames();
    m_resolver.reset();
    QList<int> blockedIds;
    for (int i = 0; i < m_fileIds.size(); ++i) {
        const int id = m_fileIds.at(i);
        if (id < 0)
            continue;
        // An id without a result yields a default file; its address is empty, so it goes on as a
        // blocked one.
        const Flame::File file = resolved.files.value(id);
        if (Net::isWebAddress(QUrl(file.version.downloadUrl))) {
            // Written by position, so each of two entries for one CurseForge file gets the
            // address.
            m_version.files[i].url = file.version.downloadUrl;
            continue;
        }
        // Two entries of one CurseForge file are one file to ask for.
        if (blockedIds.contains(id))
            continue;
        // Only a blocked file goes by the name CurseForge gives; a downloadable one is saved at
        // the destination already worked out from the manifest. That is why the name is judged
        // here and not earlier.
        if (unsafeNames.contains(id)) {
            return tr("One of the files has a path that leads to an arbitrary location (%1). This is a security "
                      "risk and isn't allowed.")
                .arg(unsafeNames.value(id));
        }
        blockedIds.append(id);
        BlockedMod blocked;
        blocked.name = file.version.fileName;
        blocked.websiteUrl = QString("%1/download/%2").arg(file.pack.websiteUrl).arg(id);
        // The dialog matches a local file by its SHA-1 alone.
        if (file.version.hashAlgorithm == "sha1" && BlockedModCopy::isUsableDigest("sha1", file.version.hash))
            blocked.hash = file.version.hash;
        else
            logWarning(BlockedModCopy::noDigestWarning("CurseForge", blocked.name, "sha1"));
        blocked.targetFolder = file.targetFolder;
        m_blockedMods.append(blocked);
    }
    return {};
}

void PackInstallTask::askForBlockedMods(FunctionStep& step)
{
    if (m_blockedMods.isEmpty()) {
        step.succeed();
        return;
    }
    qCDebug(modpackLogC) << "Blocked files found, displaying file list";
    // Without a prompt nobody can supply the files, so the install goes on without them and leaves
    // a warning for each.
    if (!m_blockedPrompt) {
        for (const BlockedMod& mod : std::as_const(m_blockedMods))
            logWarning(tr("The file %1 is not available for download and was left out.").arg(mod.name));
        step.succeed();
        return;
    }
    const bool accepted = m_blockedPrompt->supplyBlockedMods(
        tr("Blocked files found"),
        tr("The following files are not available for download in third party launchers.<br/>You will need to "
           "manually download them and add them to the instance."),
        m_blockedMods, "sha1");
    // The question may have outlasted an abort.
    if (!step.isRunning())
        return;
    if (!accepted) {
        // A refusal is a decision of the player and not an error, so the step is stopped and not
        // failed.
        step.stop();
        return;
    }
    qCDebug(modpackLogC) << "Post dialog blocked mods list:" << m_blockedMods;
    step.succeed();
}

QString PackInstallTask::createInstance()
{
    QString failure;
    // The downloads are planned first, so a file that cannot be fetched fails the install before
    // any settings are written.
    m_downloads = planDownloads(failure);
    if (!m_downloads)
        return failure;
    writeInstance();
    // Writing is over, so the downloads that follow can be aborted again.
    setAbortable(true);
    return {};
}

void PackInstallTask::writeInstance()
{
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"), INIFile());
    // Saving is held back until resumeSave() at the end, so the settings below are not written out
    // one at a time.
    settings->suspendSave();
    // This instance exists only to write its files into the staging folder and goes away when the
    // function returns.
    MinecraftInstance instance(m_globalSettings, std::move(settings), stagingPath(), *m_services.net,
                               *m_services.metadata, nullptr);
    PackProfile* components = instance.getPackProfile();
    components->buildingFromScratch();
    // Minecraft is set in a pass of its own, so it comes before the loaders wherever the manifest
    // lists it. The first matching target wins.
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
    // The component list is written now, while the instance that owns it still exists.
    components->saveNow();

    instance.setName(name());
    instance.setIconKey(m_iconKey);
    instance.setManagedPack("ftb", QString::number(m_pack.id), m_pack.name, QString::number(m_version.id),
                            m_version.name);
    instance.settings()->resumeSave();
}

NetJob::Ptr PackInstallTask::planDownloads(QString& failure)
{
    auto job = makeShared<NetJob>("Mod download", *m_services.net, 1);
    for (qsizetype i = 0; i < m_version.files.size(); ++i) {
        const VersionFile& file = m_version.files.at(i);
        // Blocked files still have no address at this point; they arrive through copyBlockedMods()
        // instead.
        if (file.serveronly || file.url.isEmpty())
            continue;
        // Resolved addresses came from outside too: the checks run again on what is downloaded.
        const QString destination = m_destinations.value(i);
        // Either condition makes fileProblem() return a text, so a null job comes with a reason. A
        // position beyond the list of destinations gives an empty one and is refused too.
        if (destination.isEmpty() || !Net::isWebAddress(QUrl(file.url))) {
            failure = fileProblem(file, destination);
            return nullptr;
        }
        auto download = Net::Download::makeFile(QUrl(file.url), destination);
        // A malformed digest was already refused when the manifest was read, so only a missing one
        // needs handling here.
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

Task::Ptr PackInstallTask::takeDownloads()
{
    setStatus(tr("Downloading mods..."));
    follow(m_downloads.get());
    // The job is handed over and the member cleared, so this task keeps no second reference to it.
    return std::exchange(m_downloads, nullptr);
}

void PackInstallTask::syncWrittenFiles(FunctionStep& step)
{
    // The instance takes its name only once its files are on disk.
    setAbortable(false);
    // The step is passed along because finish() reports its result; nothing here may end it as
    // well.
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

void PackInstallTask::copyBlockedMods(FunctionStep& step)
{
    // An empty list ends the step at once, without changing the status or whether the task can be
    // aborted.
    if (m_blockedMods.isEmpty()) {
        step.succeed();
        return;
    }
    setStatus(tr("Copying Blocked Mods..."));
    setAbortable(false);
    setProgress(0, m_blockedMods.size());
    // On the pool: each copy is a whole jar.
    auto copy = [mods = m_blockedMods, root = gameFolder(), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
                    std::stop_token, PoolReporter& reporter) mutable {
        // The work uses its own copies of the list and the folder, so the pool touches no member
        // of the task. The guard frees the folder's queue even if a copy throws.
        const auto writing = qScopeGuard([&held] { held.letGo(); });
        return BlockedModCopy::copySupplied(mods, root, reporter);
    };
    m_copying.start(std::move(copy),
                    [this, step = QPointer<FunctionStep>(&step)](const PoolOutcome<BlockedModCopy::Copied>& outcome) {
                        // The step may be gone by the time the copies are done. For a stopped or
                        // throwing copy the call ends the step itself, so the outcome's value is
                        // used only past this line.
                        if (!step || step->endStoppedOrThrown(outcome))
                            return;
                        // Handing the new files to m_sync lets the next step put them on disk
                        // together with the rest.
                        for (const QString& destination : outcome.value.written)
                            m_sync.add(destination);
                        // The sources are only noted here; they are still needed if the install
                        // fails or is aborted later.
                        m_removeAfterCommit << outcome.value.toRemove;
                        step->succeed();
                    });
}

void PackInstallTask::afterCommit(bool committed, std::function<void(const QString& kept)> then)
{
    // Taking the list clears it, so a second call removes nothing. Without a commit the list is
    // simply dropped and the player's files stay where they are.
    const QStringList moved = std::exchange(m_removeAfterCommit, {});
    // The player's downloads that were to move go only once the instance holds their copies.
    if (committed)
        RemoveAfterCommit::startRemoving(RemoveAfterCommit::committedFolder(stagingPath()), moved);
    then({});
}

}  // namespace FTB
