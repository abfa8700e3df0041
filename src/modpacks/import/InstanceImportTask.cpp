#include "InstanceImportTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <optional>

#include "archive/ArchiveReader.h"
#include "archive/ExtractZipTask.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/InstanceCreationTask.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/curseforge/FlameCreationTask.h"
#include "modpacks/import/PackIcon.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/ApiDownload.h"
#include "net/FailureText.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "platform/WorkPool.h"
#include "settings/INIFile.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/TaskStepProgress.h"

namespace {
// The settings of an instance that make the launcher run a program or load native code of the pack's choice.
const QStringList programSettingKeys{"PreLaunchCommand", "WrapperCommand", "PostExitCommand",
                                     "JavaPath",         "JvmArgs",        "Env",
                                     "CustomOpenALPath", "CustomGLFWPath"};

// The Modrinth project id in a file address of the form <file host>/data/<id>/versions/..., or empty.
QString modrinthProjectIdFrom(const QUrl& url, const Net::Context& net)
{
    static const QRegularExpression pattern("^/data/([A-Za-z0-9]+)/versions/");
    const QUrl fileHost(Modrinth::filesBaseUrl(net));
    if (url.scheme() != fileHost.scheme() || url.host() != fileHost.host() || url.port() != fileHost.port())
        return {};
    return pattern.match(url.path()).captured(1);
}

// The entries that mark a platform's pack at the top of an archive.
const QStringList platformMarkers{"modrinth.index.json", "manifest.json", "bin/modpack.jar", "bin/version.json"};

// Component files are read only to tell the player what they change; a larger one is listed unread.
constexpr qint64 g_maxComponentFileSize = 4 * 1024 * 1024;

// The members of a component file that describe it without changing what the game runs or loads.
const QSet<QString> descriptiveComponentKeys{"formatVersion",
                                             "uid",
                                             "fileId",
                                             "name",
                                             "version",
                                             "order",
                                             "requires",
                                             "conflicts",
                                             "releaseTime",
                                             "time",
                                             "type",
                                             "volatile",
                                             "+traits",
                                             "cachedName",
                                             "compatibleJavaMajors",
                                             "compatibleJavaName"};

// Every file that the game in `gameFolder` loads as code, relative to `base`.
QStringList gameCodeFiles(const QDir& base, const QString& gameFolder)
{
    QStringList files;
    const QDir game(gameFolder);
    for (const QString& file : PackFiles::codeFiles(gameFolder))
        files << base.relativeFilePath(game.filePath(file));
    return files;
}

// Every file below `folder`, relative to `base`, sorted; links are listed, never followed.
QStringList filesBelow(const QDir& base, const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

// The component files below `root` that add code, arguments, libraries or a main class to the game (or that
// cannot be read to tell), each named with its component.
QStringList codeComponents(const QDir& root)
{
    QStringList components;
    QDirIterator it(root.filePath("patches"), {"*.json"}, QDir::Files | QDir::Hidden | QDir::System);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        const QString relative = root.relativeFilePath(path);
        QJsonObject object;
        bool readable = !QFileInfo(path).isSymLink();
        if (readable) {
            try {
                const QJsonDocument document = QJsonDocument::fromJson(FS::readAtMost(path, g_maxComponentFileSize));
                readable = document.isObject();
                object = document.object();
            } catch (const FS::FileSystemException&) {
                readable = false;
            }
        }
        bool changesTheGame = !readable;
        for (auto key = object.begin(); key != object.end() && !changesTheGame; ++key)
            changesTheGame = !descriptiveComponentKeys.contains(key.key());
        if (!changesTheGame)
            continue;
        const QString uid = object.value("uid").toString(QFileInfo(path).completeBaseName());
        const QString name = object.value("name").toString();
        components << QCoreApplication::translate("PackImport", "%1 (component %2)")
                          .arg(relative, name.isEmpty() ? uid : QString("%1, %2").arg(name, uid));
    }
    return components;
}

// The code of the pack's game folder and its pack jar, relative to the staging folder.
QStringList untrustedTechnicContents(const QString& stagingPath)
{
    const QDir staging(stagingPath);
    QStringList files = gameCodeFiles(staging, staging.filePath("minecraft"));
    const QString packJar = FS::PathCombine(stagingPath, "minecraft", "bin", "modpack.jar");
    if (QFileInfo::exists(packJar) || QFileInfo(packJar).isSymLink())
        files << staging.relativeFilePath(packJar);
    return files;
}
}  // namespace

namespace PackImport {

QString cleanPath(const QString& path)
{
    if (path == ".")
        return {};
    if (path.startsWith("./"))
        return path.mid(2);
    return path;
}

QStringList untrustedInstanceContents(const QString& root)
{
    const QDir base(root);
    QStringList files;
    // The game folder is either of these; both are listed, so one that is not used yet hides nothing either.
    for (const char* game : {".minecraft", "minecraft"})
        files << gameCodeFiles(base, base.filePath(game));
    // The instance's own jar mods and local libraries are put on the game's class path.
    for (const char* folder : {"jarmods", "libraries"})
        files << filesBelow(base, base.filePath(folder));
    files << codeComponents(base);
    INIFile config;
    if (config.loadFile(FS::PathCombine(root, "instance.cfg"), INIFile::FailureLog::Silent)) {
        for (const QString& key : programSettingKeys) {
            const QString value = config.get(key, QString()).toString();
            if (!value.isEmpty() && !(key == "Env" && (value == "{}" || value == "[]")))
                files << key + " = " + value;
        }
    }
    return files;
}

}  // namespace PackImport

InstanceImportTask::InstanceImportTask(const PackServices& services,
                                       const QUrl& sourceUrl,
                                       bool trustedSource,
                                       QMap<QString, QString> extraInfo)
    : m_services(services), m_sourceUrl(sourceUrl), m_trustedSource(trustedSource), m_extraInfo(std::move(extraInfo))
{}

InstanceImportTask::~InstanceImportTask() = default;

InstanceCreationTask* InstanceImportTask::creationTask() const
{
    return qobject_cast<InstanceCreationTask*>(m_creation.get());
}

void InstanceImportTask::afterCommit(bool committed, std::function<void(const QString& kept)> then)
{
    if (InstanceCreationTask* creation = creationTask())
        creation->afterCommit(committed, std::move(then));
    else
        then({});
}

QStringList InstanceImportTask::unsyncedStagedFiles() const
{
    // An update's downloads take their places unsynced: without them here the commit would name them unwritten.
    QStringList files = InstanceTask::unsyncedStagedFiles();
    if (const InstanceCreationTask* creation = creationTask())
        files << creation->unsyncedStagedFiles();
    return files;
}

QStringList InstanceImportTask::oldFilesToTakeOut() const
{
    const InstanceCreationTask* creation = creationTask();
    return creation ? creation->oldFilesToTakeOut() : QStringList();
}

bool InstanceImportTask::abort()
{
    if (!canAbort())
        return false;
    if (m_work.isRunning())
        return m_work.requestStop();
    return m_recipe ? m_recipe->abort() : false;
}

void InstanceImportTask::executeTask()
{
    setAbortable(true);
    Task::Ptr download;
    if (m_sourceUrl.isLocalFile()) {
        m_archivePath = m_sourceUrl.toLocalFile();
    } else {
        setStatus(tr("Downloading modpack:\n%1").arg(m_sourceUrl.toString()));
        download = makeDownload();
        if (!download)
            return;
    }
    m_recipe = makeShared<Recipe>();
    if (download)
        m_recipe->addTask(download);
    m_recipe->addStep([this](FunctionStep& step) { recognise(step); });
    m_recipe->addImmediateStep([this] { return readRecognition(); });
    m_recipe->addImmediateStep([this] {
        readFlameManifestEarly();
        return QString();
    });
    // A CurseForge importer whose manifest was read runs the extraction beside its questions to CurseForge.
    m_recipe->addMadeTask([this] { return m_earlyFlameCreation ? Task::Ptr() : makePreparation(); });
    // A platform's importer reads its manifest and asks the platform while the files go to disk, and waits for
    // them before it moves the first; the others begin by moving them.
    m_recipe->addStep([this](FunctionStep& step) {
        if (m_packKind == PackKind::Flame || m_packKind == PackKind::Modrinth)
            step.succeed();
        else
            step.endAs(*m_extractedSync);
    });
    m_recipe->addMadeTask([this] { return makeImporter(); });
    // Success never names a file still unwritten, whatever the importer did: an update's commit puts what it
    // was left on disk beside its record. The importer has ended: an abort now would leave an update's claim
    // without the end that lets it go.
    m_recipe->addStep([this](FunctionStep& step) {
        setAbortable(false);
        if (m_extractedSync && !(m_importer && m_importer->leftStagedFilesToCommit()))
            step.endAs(*m_extractedSync);
        else
            step.succeed();
    });
    m_recipe->addStep([this](FunctionStep& step) {
        if (m_iconSync)
            step.endAs(*m_iconSync);
        else
            step.succeed();
    });
    connect(m_recipe.get(), &Task::succeeded, this, &InstanceImportTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this,
            [this, recipe = m_recipe.get(), download = download.get()](const QString& reason) {
                stopSyncsBeside();
                // A failed download names the pack the player asked for.
                const bool downloadFailed = download && download->isFinished() && !download->wasSuccessful();
                const QString pack = name().isEmpty() ? m_sourceUrl.fileName() : name();
                emitFailedAfter(
                    recipe, downloadFailed ? Net::doingFailed(tr("Could not download %1").arg(pack), reason) : reason);
            });
    connect(m_recipe.get(), &Task::aborted, this, [this] {
        stopSyncsBeside();
        emitAborted();
    });
    m_recipe->start();
}

void InstanceImportTask::stopSyncsBeside()
{
    // Their runs end alone; nothing waits for them any more.
    for (const Task::Ptr& sync : {m_extractedSync, m_iconSync})
        if (sync && sync->isRunning())
            sync->abort();
}

Task::Ptr InstanceImportTask::makeDownload()
{
    if (!Net::isWebAddress(m_sourceUrl)) {
        emitFailed(tr("The modpack address %1 is not an http(s) address.").arg(m_sourceUrl.toString()));
        return nullptr;
    }
    HttpMetaCache* cache = m_services.net ? m_services.net->metacache() : nullptr;
    if (!cache) {
        emitFailed(tr("There is no download cache to download the modpack into."));
        return nullptr;
    }
    // Asked again on every import; a cached copy makes the request conditional.
    MetaEntry::Ptr entry = cache->revalidationEntry("general", PackFiles::cacheKeyOf(m_sourceUrl));
    m_archivePath = entry->getFullPath();
    if (m_archivePath.isEmpty()) {
        emitFailed(tr("The modpack address %1 cannot be stored in the download cache.").arg(m_sourceUrl.toString()));
        return nullptr;
    }

    auto job = makeShared<NetJob>(tr("Modpack download"), *m_services.net);
    job->addNetAction(Net::ApiDownload::makeCached(m_sourceUrl, entry));
    connect(job.get(), &NetJob::progress, this, &InstanceImportTask::setProgress);
    connect(job.get(), &NetJob::stepProgress, this, &InstanceImportTask::propagateStepProgress);
    return job;
}

void InstanceImportTask::recognise(FunctionStep& step)
{
    setStatus(tr("Attempting to determine instance type"));
    qCDebug(modpackLogC) << "Attempting to create instance from" << m_archivePath;
    qCDebug(modpackLogC) << "Attempting to determine instance type";
    // The walk reads entry names only, on the pool: a large archive never holds up the window.
    m_work.start(
        [archivePath = m_archivePath, staging = stagingPath(), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token stop, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            Recognition result;
            bool visited = false;
            // A settings file marks an exported instance only at the top or directly below one top folder, and
            // only when no platform's marker is anywhere in the archive: a pack's overrides or a mod's config may
            // hold a file of that name, and must not make the archive another kind with settings of its own.
            QString exportedRoot;
            int exportedDepth = -1;
            // Top folders that hold a platform's marker: a platform's pack packed in a folder, which the settings
            // file beside its marker must not turn into an exported instance either.
            QSet<QString> platformFolders;
            OvxZip::ArchiveReader reader(archivePath);
            const bool walked = reader.parse([&](OvxZip::ArchiveReader::File* file, bool& done) {
                visited = true;
                if (stop.stop_requested()) {
                    done = true;
                    return true;
                }
                // Read as the extraction will place it; a name it refuses marks nothing.
                const std::optional<QString> cleaned = FS::ConfinedPath::cleanedRelative(file->filename());
                if (!cleaned)
                    return file->skip();
                const QString& name = *cleaned;
                if (name == "modrinth.index.json") {
                    result.kind = PackKind::Modrinth;
                } else if (name == "bin/modpack.jar" || name == "bin/version.json") {
                    result.kind = PackKind::Technic;
                } else if (name == "manifest.json") {
                    result.kind = PackKind::Flame;
                    if (file->isFile())
                        result.flameManifest = file->readAtMost(Flame::maxManifestBytes);
                } else if (name.contains('/') && platformMarkers.contains(name.section('/', 1))) {
                    platformFolders.insert(name.section('/', 0, 0));
                } else if (name.section('/', -1) == "instance.cfg") {
                    const QString folder = PackImport::cleanPath(name.contains('/') ? name.section('/', 0, -2) : ".");
                    const int depth = folder.isEmpty() ? 0 : int(folder.count('/')) + 1;
                    if (depth <= 1 && (exportedDepth < 0 || depth < exportedDepth)) {
                        exportedDepth = depth;
                        exportedRoot = folder;
                    }
                }
                done = result.kind != PackKind::Unknown;
                return done || file->skip();
            });
            if (result.kind == PackKind::Unknown && exportedDepth >= 0 && !platformFolders.contains(exportedRoot)) {
                result.kind = PackKind::Orvidex;
                result.root = exportedRoot;
            }
            // A damaged archive is walked as far as it reads; one whose first entry cannot be read never opened.
            result.opened = visited || (walked && reader.collectFiles(false));
            if (result.opened && result.kind == PackKind::Technic)
                result.gameFolderMade = FS::ensureFolderPathExists(FS::PathCombine(staging, "minecraft"));
            return result;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<Recognition> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            m_recognition = outcome.value;
            step->succeed();
        });
}

QString InstanceImportTask::readRecognition()
{
    if (!m_recognition.opened)
        return tr("Unable to open supplied modpack zip file.");
    m_packKind = m_recognition.kind;
    m_extractionRoot = m_recognition.root;
    static const char* const labels[] = {"", "Orvidex:", "Technic:", "Flame:", "Modrinth:"};
    if (m_packKind == PackKind::Unknown)
        return tr("Archive does not contain a recognized modpack type.");
    qCDebug(modpackLogC) << labels[int(m_packKind)] << "true";
    // A platform's pack brings its files through its manifest; read as another kind, it would bring settings,
    // commands and code of its own under the platform's name.
    if (!m_extraInfo.value("pack_id").isEmpty() && m_packKind != PackKind::Flame && m_packKind != PackKind::Modrinth)
        return tr(
            "The pack holds no CurseForge manifest or Modrinth index at its top, so it is not installed as the "
            "platform's pack it was chosen as.");
    if (!m_recognition.gameFolderMade)
        return tr("Could not create the folder %1").arg(FS::PathCombine(stagingPath(), "minecraft"));
    return {};
}

Task::Ptr InstanceImportTask::makePreparation()
{
    auto preparation = makeShared<Recipe>();
    preparation->addMadeTask([this] { return makeExtraction(); });
    preparation->addStep([this](FunctionStep& step) { repairPermissions(step); });
    preparation->addImmediateStep([this] {
        startSyncingExtracted();
        return QString();
    });
    preparation->addStep([this](FunctionStep& step) { installPlatformIcon(step); });
    // An importer made before takes what only the extraction could tell it.
    preparation->addImmediateStep([this] {
        if (m_importer) {
            m_importer->setIconKey(m_iconKey);
            m_importer->setStagedFilesSync(m_extractedSync);
            // The permissions' repair held the import's abort; the importer's own says again.
            setAbortable(m_importer->canAbort());
        }
        return QString();
    });
    return preparation;
}

Task::Ptr InstanceImportTask::makeExtraction()
{
    const QString extractionFolder =
        m_packKind == PackKind::Technic ? FS::PathCombine(stagingPath(), "minecraft") : stagingPath();
    setStatus(tr("Extracting modpack"));
    // The root is a folder: "MyPack" must not also take "MyPack2".
    const QString prefix = m_extractionRoot.isEmpty() ? QString() : m_extractionRoot + '/';
    auto extraction = makeShared<OvxZip::ExtractZipTask>(m_archivePath, QDir(extractionFolder), prefix);
    // The game needs no links, and a pack's files are moved about after extraction: a link that stays inside now
    // could lead out later. The launcher's own exports store what a link points at, never the link.
    extraction->setRefuseLinks(true);
    // The staging folder's removal waits for a run whose import went meanwhile.
    extraction->setWritesQueue(SerialPoolQueue::ofFolder(stagingPath()));

    auto record = std::make_shared<TaskStepProgress>();
    connect(extraction.get(), &Task::finished, this, [this, record] {
        record->state = TaskStepState::Succeeded;
        emit stepProgress(*record);
    });
    connect(extraction.get(), &Task::failed, this, [this, record] {
        record->state = TaskStepState::Failed;
        emit stepProgress(*record);
    });
    connect(extraction.get(), &Task::stepProgress, this, &InstanceImportTask::propagateStepProgress);
    connect(extraction.get(), &Task::progress, this, [this, record](qint64 current, qint64 total) {
        record->previousCurrent = record->current;
        record->previousTotal = record->total;
        record->current = current;
        record->total = total;
        record->state = TaskStepState::Running;
        emit stepProgress(*record);
    });
    connect(extraction.get(), &Task::status, this, [this, record](const QString& status) {
        record->status = status;
        emit stepProgress(*record);
    });
    connect(extraction.get(), &Task::warningLogged, this, [this](const QString& line) { m_warnings.append(line); });
    m_extraction = extraction;
    return extraction;
}

void InstanceImportTask::repairPermissions(FunctionStep& step)
{
    setAbortable(false);
    m_work.start(
        [staging = stagingPath(), written = m_extraction->written(),
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            PackFiles::startWritingFiles(written);
            return PackFiles::fixPermissions(staging);
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<QStringList> outcome) {
            if (!step || !step->isRunning() || step->endStoppedOrThrown(outcome))
                return;
            for (const QString& warning : outcome.value)
                logWarning(warning);
            step->succeed();
        });
}

void InstanceImportTask::startSyncingExtracted()
{
    // Every importer ends with the instance moved into place, and moves the extracted files about on its way:
    // they are on disk before any of that, or left to an update's commit.
    m_extractedSync = makeShared<FunctionStep>([this](FunctionStep& step) {
        // The staging folder's removal waits for the sync, also after an import that ended before it.
        m_sync.setWritesQueue(SerialPoolQueue::ofFolder(stagingPath()));
        m_sync.add(m_extraction->written());
        m_sync.finish(step, tr("Failed to put the pack's files on disk."));
    });
    // A CurseForge update leaves the files to its commit, which puts them on disk beside its record: its importer
    // starts the sync only for a new instance.
    if (m_packKind != PackKind::Flame)
        m_extractedSync->start();
}

Task::Ptr InstanceImportTask::makeImporter()
{
    switch (m_packKind) {
        case PackKind::Orvidex:
            return makeShared<FunctionStep>([this](FunctionStep& step) { processOrvidex(step); });
        case PackKind::Technic:
            return makeShared<FunctionStep>([this](FunctionStep& step) { processTechnic(step); });
        case PackKind::Flame: {
            if (!m_earlyFlameCreation)
                return startCreation(makeFlameCreation());
            m_earlyFlameCreation->setStagedFilesPreparation(makePreparation());
            return startCreation(std::exchange(m_earlyFlameCreation, nullptr));
        }
        case PackKind::Modrinth: {
            QString packId = m_extraInfo.value("pack_id");
            if (m_extraInfo.isEmpty() && m_services.net)
                packId = modrinthProjectIdFrom(m_sourceUrl, *m_services.net);
            return startCreation(makeShared<ModrinthCreationTask>(
                m_services, stagingPath(), m_globalSettings, m_trustedSource, packId,
                m_extraInfo.value("pack_version_id"), m_extraInfo.value("original_instance_id")));
        }
        case PackKind::Unknown:
            break;
    }
    return makeShared<FunctionStep>(
        [](FunctionStep& step) { step.fail(tr("Archive does not contain a recognized modpack type.")); });
}

bool InstanceImportTask::trustedByPlayer(FunctionStep& step, const QStringList& files)
{
    // A trusted source vouches for the files a platform lists, which these kinds have none of: whatever such an
    // archive brings is the archive's own.
    if (files.isEmpty())
        return true;
    const QPointer<FunctionStep> asking(&step);
    const bool trusted = askToTrustFiles(m_services.questions, files);
    // The question may have outlasted the step.
    if (!asking || !step.isRunning())
        return false;
    if (!trusted)
        step.stop();
    return trusted;
}

void InstanceImportTask::processOrvidex(FunctionStep& step)
{
    // The archive's folders and settings file are looked at on the pool; only the question is asked here.
    m_work.start(
        [staging = stagingPath(), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token, PoolReporter&) mutable -> std::optional<QStringList> {
            const auto reading = qScopeGuard([&held] { held.letGo(); });
            // The settings reader would refuse it too, but quietly, and the instance would start without them.
            if (QFileInfo(FS::PathCombine(staging, "instance.cfg")).size() > INIFile::maxFileSize)
                return std::nullopt;
            return PackImport::untrustedInstanceContents(staging);
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<std::optional<QStringList>> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                step->fail(FS::tooLargeText("instance.cfg", INIFile::maxFileSize));
                return;
            }
            // Mods, jar mods and commands of an instance from anywhere run with the player's rights once launched.
            if (trustedByPlayer(*step, *outcome.value))
                writeOrvidexSettings(*step);
        });
}

void InstanceImportTask::writeOrvidexSettings(FunctionStep& step)
{
    // Its settings file is written with a sync, which waits for the whole extracted pack to reach the disk:
    // the pool does it, with values only, in one save. It is edited as a file: the launcher's settings belong to
    // the GUI thread, and nothing here needs them.
    // The pack's icon is installed there too, and the key it got is saved with the rest.
    const IconFolder icons = iconFolder();
    m_work.start(
        [staging = stagingPath(), name = name(), iconKey = m_iconKey, icons,
         held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token,
                                                                 PoolReporter&) mutable -> std::optional<IconChoice> {
            // Let go when the work returns, whichever way.
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            const QString path = FS::PathCombine(staging, "instance.cfg");
            INIFile config;
            if (!config.loadFile(path))
                return std::nullopt;
            config.remove("totalTimePlayed");
            config.remove("lastTimePlayed");
            config.set("uuid", QUuid::createUuid().toString(QUuid::Id128));
            config.set("name", name);
            if (iconKey != "default")
                config.set("iconKey", iconKey);
            IconChoice choice{config.get("iconKey", "default").toString(), std::nullopt};
            if (iconKey == "default" && icons) {
                choice.installed = PackImport::installIcon(icons->path, icons->keys, staging, choice.key);
                if (choice.installed)
                    PackImport::syncInstalledIcon(icons->path, *choice.installed);
                if (choice.installed && choice.installed->key != choice.key) {
                    choice.key = choice.installed->key;
                    config.set("iconKey", choice.key);
                }
            }
            if (!config.saveFile(path))
                return std::nullopt;
            return choice;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<std::optional<IconChoice>> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                step->fail(tr("Could not update the settings of the imported instance."));
                return;
            }
            m_iconKey = outcome.value->key;
            showInstalledIcon(outcome.value->installed);
            step->succeed();
        });
}

void InstanceImportTask::installPlatformIcon(FunctionStep& step)
{
    const bool platformPack = m_packKind == PackKind::Flame || m_packKind == PackKind::Modrinth;
    const IconFolder icons = iconFolder();
    if (!platformPack || m_iconKey != "default" || !icons) {
        step.succeed();
        return;
    }
    const QString key = QString("%1_%2_Icon").arg(m_packKind == PackKind::Flame ? "Flame" : "Modrinth", name());
    m_work.start(
        [staging = stagingPath(), key, icons, held = SerialPoolQueue::ofFolder(stagingPath()).hold()](
            std::stop_token, PoolReporter&) mutable {
            const auto writing = qScopeGuard([&held] { held.letGo(); });
            return PackImport::installIcon(icons->path, icons->keys, staging, key);
        },
        [this, step = QPointer<FunctionStep>(&step),
         folder = icons->path](PoolOutcome<std::optional<PackImport::InstalledIcon>> outcome) {
            // A step cut off meanwhile keeps no icon for an import that has ended: the copy goes again.
            if (!step || !step->isRunning()) {
                if (outcome.value)
                    PoolHandOff::startDetached(Platform::workPool(),
                                               [path = outcome.value->path] { FS::deletePath(path); });
                return;
            }
            if (step->endStoppedOrThrown(outcome))
                return;
            if (outcome.value) {
                m_iconKey = outcome.value->key;
                syncIconBeside(*outcome.value, folder);
            }
            showInstalledIcon(outcome.value);
            step->succeed();
        });
}

void InstanceImportTask::syncIconBeside(const PackImport::InstalledIcon& icon, const QString& folder)
{
    // The importer need not wait for it; the import's success does.
    m_iconSync = makeShared<FunctionStep>([this, icon, folder](FunctionStep& step) {
        m_iconSyncing.start(
            [icon, folder](std::stop_token, PoolReporter&) {
                PackImport::syncInstalledIcon(folder, icon);
                return true;
            },
            [step = QPointer<FunctionStep>(&step)](const PoolOutcome<bool>&) {
                if (step)
                    step->succeed();
            });
    });
    m_iconSync->start();
}

InstanceImportTask::IconFolder InstanceImportTask::iconFolder() const
{
    if (!m_services.icons)
        return std::nullopt;
    return IconFolderValue{m_services.icons->getDirectory(), m_services.icons->keys()};
}

void InstanceImportTask::showInstalledIcon(const std::optional<PackImport::InstalledIcon>& installed)
{
    if (installed && m_services.icons)
        m_services.icons->addInstalledIcon(installed->key, installed->path, installed->image);
}

void InstanceImportTask::processTechnic(FunctionStep& step)
{
    if (!m_services.net || !m_services.metadata) {
        step.fail(tr("The launcher's services are missing for a Technic pack."));
        return;
    }
    // The pack's code folders are listed on the pool; only the question is asked here.
    m_work.start(
        [staging = stagingPath(), held = SerialPoolQueue::ofFolder(stagingPath()).hold()](std::stop_token,
                                                                                          PoolReporter&) mutable {
            const auto reading = qScopeGuard([&held] { held.letGo(); });
            return untrustedTechnicContents(staging);
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<QStringList> outcome) {
            if (!step || !step->isRunning() || step->endStoppedOrThrown(outcome))
                return;
            if (!trustedByPlayer(*step, outcome.value))
                return;
            Technic::TechnicPackProcessor::runAsStep(*step, *m_services.net, *m_services.metadata, m_globalSettings,
                                                     name(), iconKey(), stagingPath(), QString(), false);
        });
}

void InstanceImportTask::readFlameManifestEarly()
{
    // The questions to CurseForge need only the manifest: they go out while the archive is extracted.
    if (m_packKind != PackKind::Flame || !m_recognition.flameManifest)
        return;
    m_earlyFlameCreation = makeFlameCreation();
    m_earlyFlameCreation->setName(*this);
    m_earlyFlameCreation->readManifestEarly(*std::exchange(m_recognition.flameManifest, std::nullopt));
}

shared_qobject_ptr<FlameCreationTask> InstanceImportTask::makeFlameCreation() const
{
    return makeShared<FlameCreationTask>(m_services, stagingPath(), m_globalSettings, m_trustedSource,
                                         m_extraInfo.value("pack_id"), m_extraInfo.value("pack_version_id"),
                                         m_extraInfo.value("original_instance_id"));
}

Task::Ptr InstanceImportTask::startCreation(shared_qobject_ptr<InstanceCreationTask> created)
{
    InstanceCreationTask* task = created.get();
    Task::Ptr held = std::move(created);
    task->setName(*this);
    task->setIconKey(m_iconKey);
    task->setGroup(m_group);
    task->setConfirmUpdate(shouldConfirmUpdate());
    task->setAsidePath(asidePath());
    // An importer that runs the extraction itself learns it from there.
    task->setStagedFilesSync(m_extractedSync);
    m_importer = task;

    QPointer<InstanceCreationTask> weak(task);
    connect(task, &Task::succeeded, this, [this, weak] {
        if (weak)
            setOverride(weak->shouldOverride(), weak->originalInstanceID());
    });
    connect(task, &Task::progress, this, &InstanceImportTask::setProgress);
    connect(task, &Task::stepProgress, this, &InstanceImportTask::propagateStepProgress);
    connect(task, &Task::status, this, &InstanceImportTask::setStatus);
    connect(task, &Task::details, this, &InstanceImportTask::setDetails);
    connect(task, &Task::abortStatusChanged, this, &InstanceImportTask::setAbortable);
    connect(task, &Task::abortButtonTextChanged, this, &InstanceImportTask::setAbortButtonText);
    connect(task, &Task::warningLogged, this, [this](const QString& line) { m_warnings.append(line); });
    m_creation = held;
    setAbortable(true);
    return held;
}
