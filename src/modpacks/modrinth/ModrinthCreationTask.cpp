#include "ModrinthCreationTask.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiHash>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <iterator>
#include <utility>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceQuestions.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/Override.h"
#include "modpacks/PackFiles.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "resources/EnsureMetadataTask.h"
#include "resources/Mod.h"
#include "settings/INISettingsObject.h"
#include "tasks/PoolWork.h"
#include "tasks/Recipe.h"
#include "tasks/SerialPoolQueue.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

namespace {
// An index of thousands of files is read on the GUI thread: well-formed members skip the checked reader,
// which builds its error texts up front; anything else goes through it and fails with its message.
QString mrpackIndexText(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : Json::requireIsType<QString>(object, key);
}

QJsonObject mrpackIndexObject(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : Json::requireIsType<QJsonObject>(object, key);
}

bool mrpackIsSha512Hex(QStringView digest)
{
    if (digest.size() != 128)
        return false;
    for (const QChar c : digest) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}
}  // namespace

ModrinthCreationTask::ModrinthCreationTask(const PackServices& services,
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
{}

ModrinthCreationTask::~ModrinthCreationTask()
{
    // The look-up writes for the mod records: it goes before them.
    m_metadata.clear();
    qDeleteAll(m_mods);
}

bool ModrinthCreationTask::abort()
{
    if (!canAbort())
        return false;
    // The staging folder goes with the end, so a step whose work on the pool arranges it ends once that work
    // has stopped, not at once as a step's own abort would end it.
    if (m_reading.isRunning()) {
        m_reading.requestStop();
        return true;
    }
    if (m_steps.running())
        return *m_steps.abortAndAwaitEnd();
    // The game files that follow the pack's steps.
    return InstanceCreationTask::abort();
}

void ModrinthCreationTask::executeTask()
{
    setAbortable(true);
    auto steps = makeShared<Recipe>();
    // Where a step does not wait the install goes on at once; an update takes its turns of the event loop on
    // purpose (scheduleOldFiles, arrangePackFiles).
    steps->runStepsBackToBack();
    steps->addStep([this](FunctionStep& step) { readNewIndex(step); });
    steps->addStep([this](FunctionStep& step) { askToUpdate(step); });
    steps->addImmediateStep([this] { return missingServices(); });
    steps->addStep([this](FunctionStep& step) { chooseOptionalFiles(step); });
    steps->addStep([this](FunctionStep& step) { scheduleOldFiles(step); });
    steps->addStep([this](FunctionStep& step) { awaitStagedFiles(step); });
    steps->addStep([this](FunctionStep& step) { arrangePackFiles(step); });
    steps->addStep([this](FunctionStep& step) { askToTrustPackFiles(step); });
    steps->addImmediateStep([this] { return writeInstance(); });
    steps->addMadeTask([this] { return takeDownloads(); });
    steps->addStep([this](FunctionStep& step) { awaitMetadata(step); });
    steps->addStep([this](FunctionStep& step) { takeOverInstance(step); });
    // The built instance goes on to the game files, and an update claims its folder beside them.
    connect(steps.get(), &Task::succeeded, this, [this] { finishCreation(std::move(m_instance)); });
    connect(steps.get(), &Task::failed, this, [this, recipe = steps.get()](const QString& reason) {
        dropBuiltInstance();
        setError(reason, recipe->failureAnswered());
        finishCreation(nullptr);
    });
    connect(steps.get(), &Task::aborted, this, [this] {
        dropBuiltInstance();
        emitAborted();
    });
    m_steps.set(steps, Task::ChildSlot::Forward::Nothing);
    steps->start();
}

void ModrinthCreationTask::dropBuiltInstance()
{
    m_metadataDue = false;
    m_metadata.clear();
    qDeleteAll(m_mods);
    m_mods.clear();
    m_downloads.reset();
    m_instance.reset();
}

BaseInstance* ModrinthCreationTask::findInstanceToUpdate() const
{
    InstanceList* instances = m_services.instances;
    if (!instances)
        return nullptr;
    if (!m_overrideInstanceId.isEmpty())
        return instances->getInstanceById(m_overrideInstanceId);
    if (BaseInstance* byPack = instances->getInstanceByManagedName(originalName()))
        return byPack;
    return originalName().isEmpty() ? nullptr : instances->getInstanceById(originalName());
}

void ModrinthCreationTask::inNextTurn(FunctionStep& step, void (ModrinthCreationTask::*body)(FunctionStep&))
{
    // A timer, not a queued call: queued calls run back to back within one turn of the loop.
    auto* turn = new QTimer(&step);
    turn->setSingleShot(true);
    connect(turn, &QTimer::timeout, &step, [this, turn, body, step = &step] {
        turn->deleteLater();
        // An abort in between has ended the step; its body must not run on.
        if (step->isRunning())
            (this->*body)(*step);
    });
    turn->start(0);
}

void ModrinthCreationTask::readNewIndex(FunctionStep& step)
{
    // On the pool: an index of thousands of files would hold the event loop. The staging folder's removal waits
    // for the read, even one whose task went.
    m_reading.start(
        [path = FS::PathCombine(stagingPath(), "modrinth.index.json"),
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
            const auto reading = qScopeGuard([&held] { held.letGo(); });
            return readIndex(path, true);
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<IndexRead> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            m_newIndex = std::move(outcome.value);
            step->succeed();
        });
}

void ModrinthCreationTask::askToUpdate(FunctionStep& step)
{
    BaseInstance* existing = findInstanceToUpdate();
    if (!existing) {
        step.succeed();
        return;
    }
    if (!m_newIndex || applyIndex(*std::exchange(m_newIndex, std::nullopt), m_files, true, false) != IndexUse::Used) {
        // The optional files' step finds no index left and fails with the same message.
        m_files.clear();
        step.succeed();
        return;
    }
    m_indexRead = true;
    const QString versionName = existing->getManagedPackVersionName();
    // Even a separate instance gets the folder name, so the pack's paths mean the same in both.
    m_rootPath = QFileInfo(existing->gameRoot()).fileName();
    const QString versionText = versionName.isEmpty() ? QString() : tr(" (version %1)").arg(versionName);
    if (shouldConfirmUpdate()) {
        const QPointer<FunctionStep> asking(&step);
        const QPointer<BaseInstance> asked(existing);
        const UpdateChoice choice = askIfShouldUpdate(m_questions, versionText, m_globalSettings);
        // The question may have outlasted the update, or the instance.
        if (!asking || !step.isRunning())
            return;
        if (!asked) {
            step.fail(tr("The instance being updated is gone."));
            return;
        }
        switch (choice) {
            case UpdateChoice::CreateNew:
                step.succeed();
                return;
            case UpdateChoice::Cancel:
                step.stop();
                return;
            case UpdateChoice::UpdateExisting:
                break;
        }
    }
    if (const QString linked = linkedGameFolderRefusal(*existing); !linked.isEmpty()) {
        step.fail(linked);
        return;
    }
    m_instanceToUpdate = existing;
    step.succeed();
}

QString ModrinthCreationTask::missingServices() const
{
    if (!m_services.net || !m_services.metadata)
        return tr("The launcher's services are missing for a Modrinth pack.");
    return {};
}

void ModrinthCreationTask::chooseOptionalFiles(FunctionStep& step)
{
    // With an instance of the pack here the index was taken already, unasked: its optional files come disabled.
    if (!m_indexRead) {
        const IndexUse use =
            m_newIndex ? applyIndex(*std::exchange(m_newIndex, std::nullopt), m_files, true, true) : IndexUse::Unusable;
        switch (use) {
            case IndexUse::Unusable:
                step.fail(m_errorMessage);
                return;
            case IndexUse::Cancelled:
                step.stop();
                return;
            case IndexUse::Used:
                break;
        }
    }
    step.succeed();
}

void ModrinthCreationTask::scheduleOldFiles(FunctionStep& step)
{
    if (!m_instanceToUpdate) {
        step.succeed();
        return;
    }
    // The old version's files are looked at in a turn of the event loop of their own.
    inNextTurn(step, &ModrinthCreationTask::startReadingOldVersion);
}

void ModrinthCreationTask::startReadingOldVersion(FunctionStep& step)
{
    BaseInstance* existing = m_instanceToUpdate;
    if (!existing) {
        step.fail(tr("The instance being updated is gone."));
        return;
    }
    const QString indexFolder = FS::PathCombine(existing->instanceRoot(), "mrpack");
    // Two indexes of thousands of files are read and compared on the pool; only the removals are scheduled here.
    m_reading.start(
        [indexFolder, files = std::exchange(m_files, {})](std::stop_token, PoolReporter&) mutable {
            return readOldVersion(indexFolder, std::move(files));
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<OldVersion> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            oldVersionRead(*step, std::move(outcome.value));
        });
}

ModrinthCreationTask::OldVersion ModrinthCreationTask::readOldVersion(const QString& indexFolder,
                                                                      std::vector<File> files)
{
    OldVersion old;
    old.files = std::move(files);
    const QString indexPath = FS::PathCombine(indexFolder, "modrinth.index.json");
    old.indexFound = QFileInfo::exists(indexPath);
    if (!old.indexFound)
        return old;
    // A damaged old index still names the files read before the damage; its complaint is not this pack's failure.
    IndexRead read = readIndex(indexPath, false);
    old.oldFiles = std::move(read.files);
    if (read.error.isEmpty()) {
        for (File& file : read.optionalFiles) {
            file.path += ".disabled";
            old.oldFiles.push_back(std::move(file));
        }
    }
    dropUnchangedFiles(old.files, old.oldFiles);
    for (const char* list : {"overrides", "client-overrides"}) {
        QString error;
        old.overrides += Override::readOverrides(list, indexFolder, &error);
        if (!error.isEmpty())
            old.overridesError = error;
    }
    return old;
}

void ModrinthCreationTask::oldVersionRead(FunctionStep& step, OldVersion old)
{
    BaseInstance* existing = m_instanceToUpdate;
    if (!existing) {
        step.fail(tr("The instance being updated is gone."));
        return;
    }
    m_files = std::move(old.files);
    if (!old.indexFound) {
        const QPointer<FunctionStep> asking(&step);
        const bool update = askToUpdateWithoutIndex(m_questions);
        // The question may have outlasted the update, or the instance.
        if (!asking || !step.isRunning())
            return;
        if (!update) {
            step.stop();
            return;
        }
        existing = m_instanceToUpdate;
        if (!existing) {
            step.fail(tr("The instance being updated is gone."));
            return;
        }
        setOverride(true, existing->id());
        qCDebug(modpackLogC) << "Will override instance!";
        step.succeed();
        return;
    }
    // Without the list, the old version's override files would stay beside the new ones.
    if (!old.overridesError.isEmpty()) {
        step.fail(tr("The list of the files the installed version placed cannot be read: %1").arg(old.overridesError));
        return;
    }
    const QDir base(existing->gameRoot());
    const QPointer<FunctionStep> asking(&step);
    for (const File& file : old.oldFiles)
        scheduleToDelete(base, file.path, true);
    for (const QString& entry : std::as_const(old.overrides))
        scheduleToDelete(base, entry, false);
    // The saves question may have come among them, and outlasted the update or the instance.
    if (!asking || !step.isRunning())
        return;
    existing = m_instanceToUpdate;
    if (!existing) {
        step.fail(tr("The instance being updated is gone."));
        return;
    }
    setOverride(true, existing->id());
    qCDebug(modpackLogC) << "Will override instance!";
    step.succeed();
}

void ModrinthCreationTask::dropUnchangedFiles(std::vector<File>& files, std::vector<File>& oldFiles)
{
    using Key = std::pair<QByteArray, QString>;
    const auto keyOf = [](const File& file) {
        return Key(file.hash, file.path.endsWith(".disabled") ? file.path.chopped(9) : file.path);
    };
    // Filled backwards, so that a key's first old record is the one found first.
    QMultiHash<Key, size_t> oldByKey;
    oldByKey.reserve(qsizetype(oldFiles.size()));
    for (size_t i = oldFiles.size(); i-- > 0;)
        oldByKey.insert(keyOf(oldFiles[i]), i);

    std::vector<bool> oldKept(oldFiles.size(), false);
    std::erase_if(files, [&](const File& file) {
        const auto found = oldByKey.find(keyOf(file));
        if (found == oldByKey.end())
            return false;
        qCDebug(modpackLogC) << "Removed file at" << file.path << "from list of downloads";
        oldKept[found.value()] = true;
        oldByKey.erase(found);
        return true;
    });
    size_t left = 0;
    for (size_t i = 0; i < oldFiles.size(); ++i) {
        if (!oldKept[i])
            oldFiles[left++] = std::move(oldFiles[i]);
    }
    oldFiles.resize(left);
}

void ModrinthCreationTask::arrangePackFiles(FunctionStep& step)
{
    // An update has looked at its old version in the turn before; this takes one of its own.
    if (m_overrideExisting)
        inNextTurn(step, &ModrinthCreationTask::startPlacingPackFiles);
    else
        startPlacingPackFiles(step);
}

void ModrinthCreationTask::startPlacingPackFiles(FunctionStep& step)
{
    QStringList relatives;
    relatives.reserve(qsizetype(m_files.size()));
    for (const File& file : std::as_const(m_files))
        relatives.append(FS::RemoveInvalidPathChars(file.path));
    struct Placed
    {
        QString failure;
        QStringList codeFiles;
        QStringList destinations;
        ModRecords mods;
        QVariant folderLook;
    };
    // On the pool: the client overrides are a whole tree to copy, each removal a write to the disk's journal, and
    // each destination a walk through the links on its way.
    m_reading.start(
        [staging = stagingPath(), rootPath = m_rootPath, listCode = !m_trustedSource, relatives = std::move(relatives),
         home = thread(),
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            Placed placed;
            placed.failure = placePackFiles(staging, rootPath);
            if (!placed.failure.isEmpty())
                return placed;
            const QString gameFolder = FS::PathCombine(staging, rootPath);
            // The jars a player of a pack from elsewhere is asked about are listed while the pool is here.
            if (listCode)
                placed.codeFiles = PackFiles::codeFiles(gameFolder);
            // After the overrides, whose folders the downloads go into.
            placed.destinations = PackFiles::destinationsOf(gameFolder, relatives);
            placed.mods = makeModRecords(gameFolder, relatives, placed.destinations, home);
            placed.folderLook = MinecraftInstance::folderLookAt(staging);
            return placed;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<Placed> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (!outcome.value.failure.isEmpty()) {
                step->fail(outcome.value.failure);
                return;
            }
            m_codeFiles = std::move(outcome.value.codeFiles);
            m_destinations = std::move(outcome.value.destinations);
            m_stagedFolderLook = outcome.value.folderLook;
            takeModRecords(std::move(outcome.value.mods));
            step->succeed();
        });
}

QString ModrinthCreationTask::placePackFiles(const QString& staging, const QString& rootPath)
{
    // Settings or records of the archive's own (an instance.cfg, an mrpack/ folder) would pass for the launcher's.
    if (!PackFiles::keepOnly(staging, {"modrinth.index.json", "overrides", "client-overrides"}))
        return tr("Could not remove the files the pack brought beside its index and overrides.");
    const QString indexFolder = FS::PathCombine(staging, "mrpack");
    // An update reads the old version's files from this index and list; without them it would remove by none.
    if (!FS::ensureFolderPathExists(indexFolder) || !QFile::rename(FS::PathCombine(staging, "modrinth.index.json"),
                                                                   FS::PathCombine(indexFolder, "modrinth.index.json")))
        return tr("Could not move the pack's index into place:\n") + "modrinth.index.json";
    const QString gameFolder = FS::PathCombine(staging, rootPath);

    const QString overrides = FS::PathCombine(staging, "overrides");
    if (QFileInfo(overrides).isDir()) {
        if (!Override::createOverrides("overrides", indexFolder, overrides))
            return tr("Could not write the list of the pack's files:\n") + "overrides";
        if (!FS::move(overrides, gameFolder))
            return tr("Could not rename the overrides folder:\n") + "overrides";
    }
    const QString clientOverrides = FS::PathCombine(staging, "client-overrides");
    if (QFileInfo(clientOverrides).isDir()) {
        if (!Override::createOverrides("client-overrides", indexFolder, clientOverrides))
            return tr("Could not write the list of the pack's files:\n") + "client overrides";
        if (!FS::overrideFolder(gameFolder, clientOverrides))
            return tr("Could not rename the client overrides folder:\n") + "client overrides";
        // Copied unsynced; an update's commit renames them into the instance without writing them again.
        QStringList copies;
        const QDir copied(clientOverrides);
        QDirIterator it(clientOverrides, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            copies << FS::PathCombine(gameFolder, copied.relativeFilePath(it.next()));
        if (!FS::syncFilesThatExist(copies, runInPartsOnWorkPool))
            return tr("Could not put the client overrides on disk.");
    }
    // The client overrides were copied; nothing of the archive stays beside the game folder.
    if (!PackFiles::keepOnly(staging, {"mrpack", rootPath}))
        return tr("Could not remove the client overrides folder once it was applied.");
    return {};
}

std::unique_ptr<MinecraftInstance> ModrinthCreationTask::makeInstance()
{
    // Held from the start, so the instance's defaults and the pack's keys reach the file in one write.
    // The staging folder is new: there is no settings file to read yet.
    auto settings = std::make_unique<INISettingsObject>(FS::PathCombine(stagingPath(), "instance.cfg"), INIFile());
    settings->suspendSave();
    auto instance = std::make_unique<MinecraftInstance>(m_globalSettings, std::move(settings), stagingPath(),
                                                        *m_services.net, *m_services.metadata, nullptr);
    instance->takeFolderLook(m_stagedFolderLook);
    PackProfile* components = instance->getPackProfile();
    components->buildingFromScratch();
    components->setComponentVersion("net.minecraft", m_minecraftVersion, true);
    const std::pair<const QString*, const char*> loaders[] = {
        {&m_fabricVersion, "net.fabricmc.fabric-loader"},
        {&m_quiltVersion, "org.quiltmc.quilt-loader"},
        {&m_forgeVersion, "net.minecraftforge"},
        {&m_neoforgeVersion, "net.neoforged"},
    };
    for (const auto& [version, uid] : loaders) {
        if (!version->isEmpty())
            components->setComponentVersion(uid, *version);
    }
    components->saveNow();

    if (m_iconKey != "default")
        instance->setIconKey(m_iconKey);
    else if (!m_managedId.isEmpty())
        instance->setIconKey("modrinth");
    if (m_managedId.isEmpty())
        instance->setManagedPack("modrinth", QString(), name(), QString(), QString());
    else
        instance->setManagedPack("modrinth", m_managedId, m_managedName, m_managedVersionId, version());
    instance->setName(name());
    instance->settings()->resumeSave();
    return instance;
}

bool ModrinthCreationTask::promptForUntrustedMods()
{
    if (m_trustedSource)
        return true;
    const QUrl fileHost(Modrinth::filesBaseUrl(*m_services.net));
    QStringList untrusted;
    for (const File& file : m_files) {
        for (const QUrl& url : file.downloads) {
            // The port too: another port on the file host's name is another server.
            if (url.scheme() != "https" || url.host(QUrl::FullyDecoded) != fileHost.host(QUrl::FullyDecoded) ||
                url.port(443) != fileHost.port(443)) {
                untrusted << file.path;
                break;
            }
        }
    }
    // Code the overrides brought along comes from the pack itself, which the player has not vetted either.
    untrusted << m_codeFiles;
    return untrusted.isEmpty() || askToTrustFiles(m_questions, untrusted);
}

void ModrinthCreationTask::askToTrustPackFiles(FunctionStep& step)
{
    if (promptForUntrustedMods())
        step.succeed();
    else
        step.stop();
}

QString ModrinthCreationTask::writeInstance()
{
    // Written before the downloads fill the disk's queue, behind which their syncs would hold the event loop.
    m_instance = makeInstance();
    m_loader.clear();
    for (const auto& [version, loader] :
         {std::pair{&m_fabricVersion, "fabric"}, std::pair{&m_quiltVersion, "quilt"},
          std::pair{&m_forgeVersion, "forge"}, std::pair{&m_neoforgeVersion, "neoforge"}}) {
        if (!version->isEmpty())
            m_loader = loader;
    }
    QString failure;
    m_downloads = planDownloads(failure);
    return failure;
}

NetJob::Ptr ModrinthCreationTask::planDownloads(QString& failure)
{
    const QString root = FS::PathCombine(stagingPath(), m_rootPath);
    const Net::DownloadPurpose purpose{m_overrideExisting ? "update" : "modpack", m_minecraftVersion, m_loader};
    auto job = makeShared<NetJob>(tr("Mod Download Modrinth"), *m_services.net);
    if (m_destinations.size() != qsizetype(m_files.size())) {
        failure = tr("The pack's files were not placed before its downloads.");
        return nullptr;
    }
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const File& file = m_files[i];
        const QString relative = FS::RemoveInvalidPathChars(file.path);
        const QString destination = m_destinations.at(qsizetype(i));
        if (destination.isEmpty()) {
            failure = tr("One of the files has a path that leads to an arbitrary location (%1). This is a security "
                         "risk and isn't allowed.")
                          .arg(relative);
            return nullptr;
        }
        if (file.downloads.isEmpty()) {
            failure = tr("The file '%1' is missing a download link. This is invalid in the pack format.").arg(relative);
            return nullptr;
        }
        auto download = Net::ApiDownload::makeFile(file.downloads.first(), destination,
                                                   Net::NetRequest::Option::NoOptions, purpose);
        download->addValidator(new Net::ChecksumValidator(file.hashAlgorithm, QString::fromLatin1(file.hash.toHex())));
        // The second address is tried at the first failure, inside the job; a third never.
        if (file.downloads.size() > 1)
            download->setFallbackUrl(file.downloads.at(1));
        job->addNetAction(download);
    }
    // A failed download names its file; a line for each of hundreds of files is only noise.
    qDebug() << "Will download" << job->size() << "files to" << root;
    return job;
}

Task::Ptr ModrinthCreationTask::takeDownloads()
{
    connect(m_downloads.get(), &Task::progress, this, [this](qint64 current, qint64 total) {
        setDetails(tr("%1 out of %2 complete").arg(current).arg(total));
        setProgress(current, total);
    });
    connect(m_downloads.get(), &Task::stepProgress, this, &ModrinthCreationTask::propagateStepProgress);
    setStatus(tr("Downloading mods..."));
    // The look-up is made once the first downloads are on their way: its records are only wanted after them.
    m_metadataDue = true;
    connect(
        m_downloads.get(), &Task::started, this, [this] { startMetadata(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return std::exchange(m_downloads, nullptr);
}

ModrinthCreationTask::ModRecords ModrinthCreationTask::makeModRecords(const QString& gameFolder,
                                                                      const QStringList& relatives,
                                                                      const QStringList& destinations,
                                                                      QThread* home)
{
    ModRecords records;
    for (qsizetype i = 0; i < relatives.size(); ++i) {
        if (!relatives.at(i).startsWith("mods/"))
            continue;
        const QString destination = destinations.value(i);
        auto mod = std::make_unique<Mod>(QFileInfo(destination));
        ModDetails details;
        details.mod_id = destination;
        mod->setDetails(details);
        mod->moveToThread(home);
        records.mods.emplace_back(i, std::move(mod));
    }
    if (records.mods.empty())
        return records;
    // The game folder's name is known, though the downloads may not have made the folder yet.
    const FS::ConfinedPath index(gameFolder, "mods/.index", FS::ConfinedPath::ResolveLinks);
    if (index.isValid())
        records.index = index.path();
    return records;
}

void ModrinthCreationTask::takeModRecords(ModRecords records)
{
    qDeleteAll(std::exchange(m_mods, {}));
    if (records.mods.empty())
        return;
    if (!records.index) {
        // Mods without metadata still work; metadata written through a link would land elsewhere.
        logWarning(tr("The mods' metadata folder leads outside the instance; the mods stay without metadata."));
        return;
    }
    m_modsIndex = *records.index;
    for (auto& [i, mod] : records.mods) {
        const QString digest = QString::fromLatin1(m_files[std::size_t(i)].hash.toHex());
        delete m_mods.value(digest);
        m_mods.insert(digest, mod.release());
    }
}

void ModrinthCreationTask::startMetadata()
{
    if (!std::exchange(m_metadataDue, false))
        return;
    if (m_mods.isEmpty())
        return;
    const EnsureMetadataTask::PlatformPtr modrinth =
        m_services.platforms ? m_services.platforms->find(ModPlatform::ResourceProvider::MODRINTH) : nullptr;
    auto metadata = makeShared<EnsureMetadataTask>(*m_services.net, m_mods, QDir(m_modsIndex), modrinth);
    // The records go in line with the staging folder's own changes: its removal after an abort lands after them.
    metadata->setDiskChanges(SerialPoolQueue::ofFolder(stagingPath()));
    // Its failure leaves mods without metadata; the pack is installed all the same.
    connect(metadata.get(), &Task::finished, this, [this] {
        qDeleteAll(m_mods);
        m_mods.clear();
    });
    connect(metadata.get(), &Task::stepProgress, this, &ModrinthCreationTask::propagateStepProgress);
    m_metadata.set(metadata, Task::ChildSlot::Forward::Nothing);
    metadata->start();
}

void ModrinthCreationTask::awaitMetadata(FunctionStep& step)
{
    // Downloads that ended at once, before the event loop turned, leave the look-up to start here.
    startMetadata();
    if (m_metadata.running())
        connect(m_metadata.get(), &Task::finished, &step, &FunctionStep::succeed);
    else
        step.succeed();
}

void ModrinthCreationTask::takeOverInstance(FunctionStep& step)
{
    if (!m_overrideExisting) {
        step.succeed();
        return;
    }
    if (!m_instanceToUpdate) {
        step.fail(tr("The instance being updated is gone."));
        return;
    }
    // The instance's settings are carried into the staged ones here, all or none.
    setAbortable(false);
    const BaseInstance* existing = m_instanceToUpdate;
    // Into the staged settings only, which the commit lays over the instance's: until then the instance is the
    // old version, and stays it when the update fails or is cancelled.
    const QString oldName = existing->name();
    const QString newName = m_instance->name();
    if (oldName.contains(existing->getManagedPackVersionName()) && oldName != newName) {
        const QPointer<FunctionStep> asking(&step);
        const bool rename = askForChangingInstanceName(m_questions, oldName, newName);
        // The question may have outlasted the update, or the instance.
        if (!asking || !step.isRunning() || !m_instance)
            return;
        existing = m_instanceToUpdate;
        if (!existing) {
            step.fail(tr("The instance being updated is gone."));
            return;
        }
        if (!rename)
            m_instance->setName(oldName);
    }
    existing->reopenJavaChoiceIn(*m_instance);
    step.succeed();
}

bool ModrinthCreationTask::parseManifest(const QString& indexPath,
                                         std::vector<File>& files,
                                         bool readPackData,
                                         bool askOptional)
{
    return applyIndex(readIndex(indexPath, readPackData), files, readPackData, askOptional) == IndexUse::Used;
}

ModrinthCreationTask::IndexUse ModrinthCreationTask::applyIndex(IndexRead read,
                                                                std::vector<File>& files,
                                                                bool readPackData,
                                                                bool askOptional)
{
    if (readPackData && read.packDataRead) {
        if (m_managedVersionId.isEmpty())
            m_managedVersionId = read.versionId;
        m_managedName = read.name;
    }
    files.reserve(files.size() + read.files.size() + read.optionalFiles.size());
    std::move(read.files.begin(), read.files.end(), std::back_inserter(files));
    if (!read.error.isEmpty()) {
        setError(read.error);
        return IndexUse::Unusable;
    }
    if (!read.optionalFiles.empty()) {
        QStringList chosen;
        if (askOptional) {
            QStringList paths;
            for (const File& file : read.optionalFiles)
                paths << file.path;
            const std::optional<QStringList> answer = askForOptionalFiles(m_questions, paths);
            if (!answer)
                return IndexUse::Cancelled;
            chosen = *answer;
        }
        for (File& file : read.optionalFiles) {
            if (chosen.contains(file.path))
                file.required = true;
            else
                file.path += ".disabled";
            files.push_back(std::move(file));
        }
    }
    if (readPackData && read.dependenciesRead) {
        m_minecraftVersion = read.minecraft;
        m_fabricVersion = read.fabric;
        m_quiltVersion = read.quilt;
        m_forgeVersion = read.forge;
        m_neoforgeVersion = read.neoforge;
    }
    return IndexUse::Used;
}

ModrinthCreationTask::IndexRead ModrinthCreationTask::readIndex(const QString& indexPath, bool readPackData)
{
    IndexRead read;
    try {
        const QJsonObject root = Json::requireObject(
            Json::requireDocument(FS::readAtMost(indexPath, maxIndexBytes), "Document"), "modrinth.index.json");
        const int formatVersion = Json::requireIsType<int>(root, "formatVersion", "modrinth.index.json");
        if (formatVersion != 1)
            throw Json::JsonException("Unknown format version: " + QString::number(formatVersion));
        const QString game = Json::requireIsType<QString>(root, "game", "modrinth.index.json");
        if (game != "minecraft")
            throw Json::JsonException("Unknown game: " + game);
        if (readPackData) {
            read.versionId = root.value("versionId").toString();
            read.name = root.value("name").toString();
            read.packDataRead = true;
        }

        const QJsonArray entries = Json::requireIsType<QJsonArray>(root, "files", "modrinth.index.json");
        read.files.reserve(size_t(entries.size()));
        for (const QJsonValue& value : entries) {
            const QJsonObject entry =
                value.isObject() ? value.toObject() : Json::requireIsType<QJsonObject>(value, "modrinth.index.json");
            File file;
            file.path = mrpackIndexText(entry, QLatin1StringView("path")).replace('\\', '/');
            const QJsonObject env = entry.value(QLatin1StringView("env")).toObject();
            if (!env.isEmpty()) {
                const QString client = env.value(QLatin1StringView("client")).toString();
                if (client == "unsupported")
                    continue;
                if (client == "optional")
                    file.required = false;
            }
            const QJsonObject hashes = mrpackIndexObject(entry, QLatin1StringView("hashes"));
            const QString digest = mrpackIndexText(hashes, QLatin1StringView("sha512"));
            // A digest that is not one would let any bytes through.
            if (!mrpackIsSha512Hex(digest))
                throw Json::JsonException(tr("The SHA-512 digest of %1 is not 128 hexadecimal digits").arg(file.path));
            file.hash = QByteArray::fromHex(digest.toLatin1());

            const QJsonArray downloads = entry.value(QLatin1StringView("downloads")).toArray();
            for (qsizetype i = 0; i < downloads.size(); ++i) {
                const QString text = downloads.at(i).toString();
                const QUrl url(text, QUrl::TolerantMode);
                // Only the web: a file: or ftp: address would read from elsewhere than a download server.
                if (Net::isWebAddress(url)) {
                    file.downloads.enqueue(url);
                    continue;
                }
                qCDebug(modpackLogC) << QString("Download URL (%1) for %2 is not a correctly formatted URL")
                                            .arg(url.toString(), file.path);
                if (i == downloads.size() - 1 && file.downloads.isEmpty())
                    throw Json::JsonException(
                        tr("Download URL for %1 is not a correctly formatted URL").arg(file.path));
            }
            if (file.required)
                read.files.push_back(std::move(file));
            else
                read.optionalFiles.push_back(std::move(file));
        }

        if (readPackData) {
            const QJsonObject dependencies =
                Json::requireIsType<QJsonObject>(root, "dependencies", "modrinth.index.json");
            for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
                const QString key = it.key();
                if (key == "minecraft")
                    read.minecraft = Json::requireIsType<QString>(*it, "Minecraft version");
                else if (key == "fabric-loader")
                    read.fabric = Json::requireIsType<QString>(*it, "Fabric Loader version");
                else if (key == "quilt-loader")
                    read.quilt = Json::requireIsType<QString>(*it, "Quilt Loader version");
                else if (key == "forge")
                    read.forge = Json::requireIsType<QString>(*it, "Forge version");
                else if (key == "neoforge")
                    read.neoforge = Json::requireIsType<QString>(*it, "NeoForge version");
                else
                    throw Json::JsonException("Unknown dependency type: " + key);
            }
            read.dependenciesRead = true;
        }
    } catch (const Json::JsonException& e) {
        read.error = tr("Could not understand pack index:\n") + e.cause();
    } catch (const FS::FileSystemException& e) {
        read.error = tr("Could not read pack index:\n") + e.cause();
    }
    return read;
}
