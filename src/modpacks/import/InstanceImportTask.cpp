#include "InstanceImportTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <optional>

#include "archive/ArchiveReader.h"
#include "archive/ExtractZipTask.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "instances/IconUtils.h"
#include "instances/InstanceCreationTask.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/curseforge/FlameCreationTask.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"
#include "modpacks/technic/TechnicPackProcessor.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "settings/INIFile.h"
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

// The jars of the pack's game folder and its pack jar, relative to the staging folder.
QStringList untrustedTechnicContents(const QString& stagingPath)
{
    QStringList files;
    const QDir staging(stagingPath);
    QDirIterator mods(FS::PathCombine(stagingPath, "minecraft", "mods"), {"*.jar"}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (mods.hasNext())
        files << staging.relativeFilePath(mods.next());
    files.sort();
    const QString packJar = FS::PathCombine(stagingPath, "minecraft", "bin", "modpack.jar");
    if (QFileInfo::exists(packJar))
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

bool installIcon(IconList* icons, const QString& folder, const QString& iconKey)
{
    if (!icons)
        return false;
    const auto usable = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
    QString found = IconUtils::findBestIconIn(folder, iconKey);
    if (!usable(found))
        found = IconUtils::findBestIconIn(folder, "icon.png");
    if (!usable(found))
        found = IconUtils::findBestIconIn(FS::PathCombine(folder, "overrides"), "icon.png");
    if (!usable(found))
        return false;
    if (icons->iconFileExists(iconKey))
        icons->deleteIcon(iconKey);
    return icons->installIcon(found, iconKey + '.' + QFileInfo(found).suffix());
}

QStringList untrustedInstanceContents(const QString& root)
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, {"*.jar"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        const QStringList parts = relative.split('/');
        if (parts.first() == "jarmods" || parts.mid(0, parts.size() - 1).contains("mods"))
            files << relative;
    }
    files.sort();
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
    m_recipe->addMadeTask([this] { return makeExtraction(); });
    m_recipe->addStep([this](FunctionStep& step) { repairPermissions(step); });
    m_recipe->addStep([this](FunctionStep& step) { syncExtracted(step); });
    m_recipe->addMadeTask([this] { return makeImporter(); });
    connect(m_recipe.get(), &Task::succeeded, this, &InstanceImportTask::emitSucceeded);
    connect(m_recipe.get(), &Task::failed, this, &InstanceImportTask::emitFailed);
    connect(m_recipe.get(), &Task::aborted, this, &InstanceImportTask::emitAborted);
    m_recipe->start();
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
    MetaEntry::Ptr entry = cache->resolveEntry("general", PackFiles::cacheKeyOf(m_sourceUrl));
    m_archivePath = entry->getFullPath();
    if (m_archivePath.isEmpty()) {
        emitFailed(tr("The modpack address %1 cannot be stored in the download cache.").arg(m_sourceUrl.toString()));
        return nullptr;
    }
    // Asked again on every import; a cached copy makes the request conditional.
    entry->setStale(true);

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
        [archivePath = m_archivePath](std::stop_token stop, PoolReporter&) {
            Recognition result;
            bool visited = false;
            OvxZip::ArchiveReader reader(archivePath);
            const bool walked = reader.parse([&](OvxZip::ArchiveReader::File* file, bool& done) {
                visited = true;
                if (stop.stop_requested()) {
                    done = true;
                    return true;
                }
                const QString name = file->filename();
                if (name == "modrinth.index.json") {
                    result.kind = PackKind::Modrinth;
                } else if (name == "bin/modpack.jar" || name == "bin/version.json") {
                    result.kind = PackKind::Technic;
                } else if (name == "manifest.json") {
                    result.kind = PackKind::Flame;
                } else if (name.section('/', -1) == "instance.cfg") {
                    result.kind = PackKind::Orvidex;
                    result.root = PackImport::cleanPath(name.contains('/') ? name.section('/', 0, -2) : ".");
                }
                done = result.kind != PackKind::Unknown;
                return done || file->skip();
            });
            // A damaged archive is walked as far as it reads; one whose first entry cannot be read never opened.
            result.opened = visited || (walked && reader.collectFiles(false));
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
    if (m_packKind == PackKind::Technic) {
        const QString extractionFolder = FS::PathCombine(stagingPath(), "minecraft");
        if (!FS::ensureFolderPathExists(extractionFolder))
            return tr("Could not create the folder %1").arg(extractionFolder);
    }
    return {};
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
        [staging = stagingPath(), written = m_extraction->written()](std::stop_token, PoolReporter&) {
            PackFiles::startWritingFiles(written);
            return PackFiles::fixPermissions(staging);
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<QStringList> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            for (const QString& warning : outcome.value)
                logWarning(warning);
            step->succeed();
        });
}

void InstanceImportTask::syncExtracted(FunctionStep& step)
{
    // Every importer ends with the instance moved into place, and some move the extracted files about
    // first: they are on disk before any of that, so success never names a file still unwritten.
    m_sync.add(m_extraction->written());
    m_sync.finish(step, tr("Failed to put the pack's files on disk."));
}

Task::Ptr InstanceImportTask::makeImporter()
{
    switch (m_packKind) {
        case PackKind::Orvidex:
            return makeShared<FunctionStep>([this](FunctionStep& step) { processOrvidex(step); });
        case PackKind::Technic:
            return makeShared<FunctionStep>([this](FunctionStep& step) { processTechnic(step); });
        case PackKind::Flame:
            return startCreation(
                new FlameCreationTask(m_services, stagingPath(), m_globalSettings, m_trustedSource,
                                      m_extraInfo.value("pack_id"), m_extraInfo.value("pack_version_id"),
                                      m_extraInfo.value("original_instance_id")),
                "Flame");
        case PackKind::Modrinth: {
            QString packId = m_extraInfo.value("pack_id");
            if (m_extraInfo.isEmpty() && m_services.net)
                packId = modrinthProjectIdFrom(m_sourceUrl, *m_services.net);
            return startCreation(new ModrinthCreationTask(m_services, stagingPath(), m_globalSettings, m_trustedSource,
                                                          packId, m_extraInfo.value("pack_version_id"),
                                                          m_extraInfo.value("original_instance_id")),
                                 "Modrinth");
        }
        case PackKind::Unknown:
            break;
    }
    return makeShared<FunctionStep>(
        [](FunctionStep& step) { step.fail(tr("Archive does not contain a recognized modpack type.")); });
}

bool InstanceImportTask::trustedByPlayer(FunctionStep& step, const QStringList& files)
{
    if (m_trustedSource || files.isEmpty())
        return true;
    if (askToTrustFiles(m_services.questions, files))
        return true;
    step.stop();
    return false;
}

void InstanceImportTask::processOrvidex(FunctionStep& step)
{
    // The settings reader would refuse it too, but quietly, and the instance would start without them.
    if (QFileInfo(FS::PathCombine(stagingPath(), "instance.cfg")).size() > INIFile::maxFileSize) {
        step.fail(FS::tooLargeText("instance.cfg", INIFile::maxFileSize));
        return;
    }
    // Mods, jar mods and commands of an instance from anywhere run with the player's rights once launched.
    if (!trustedByPlayer(step, PackImport::untrustedInstanceContents(stagingPath())))
        return;
    // Its settings file is written with a sync, which waits for the whole extracted pack to reach the disk:
    // the pool does it, with values only, in one save. It is edited as a file: the launcher's settings belong to
    // the GUI thread, and nothing here needs them.
    m_work.start(
        [staging = stagingPath(), name = name(), iconKey = m_iconKey](std::stop_token,
                                                                      PoolReporter&) -> std::optional<QString> {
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
            const QString ownIcon = config.get("iconKey", "default").toString();
            if (!config.saveFile(path))
                return std::nullopt;
            return ownIcon;
        },
        [this, step = QPointer<FunctionStep>(&step)](PoolOutcome<std::optional<QString>> outcome) {
            if (!step || step->endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                step->fail(tr("Could not update the settings of the imported instance."));
                return;
            }
            if (m_iconKey == "default") {
                m_iconKey = *outcome.value;
                PackImport::installIcon(m_services.icons, stagingPath(), m_iconKey);
            }
            step->succeed();
        });
}

void InstanceImportTask::processTechnic(FunctionStep& step)
{
    if (!trustedByPlayer(step, untrustedTechnicContents(stagingPath())))
        return;
    if (!m_services.net || !m_services.metadata) {
        step.fail(tr("The launcher's services are missing for a Technic pack."));
        return;
    }
    Technic::TechnicPackProcessor processor(*m_services.net, *m_services.metadata);
    connect(&processor, &Technic::TechnicPackProcessor::succeeded, &step, &FunctionStep::succeed);
    connect(&processor, &Technic::TechnicPackProcessor::failed, &step, &FunctionStep::fail);
    processor.run(m_globalSettings, name(), iconKey(), stagingPath(), QString(), false);
}

Task::Ptr InstanceImportTask::startCreation(InstanceCreationTask* task, const QString& iconPrefix)
{
    Task::Ptr held(task);
    task->setName(*this);
    if (m_iconKey == "default") {
        const QString key = QString("%1_%2_Icon").arg(iconPrefix, name());
        if (PackImport::installIcon(m_services.icons, stagingPath(), key))
            m_iconKey = key;
    }
    task->setIconKey(m_iconKey);
    task->setGroup(m_group);
    task->setConfirmUpdate(shouldConfirmUpdate());
    task->setAsidePath(asidePath());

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
