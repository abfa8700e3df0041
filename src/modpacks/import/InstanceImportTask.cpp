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
    return qobject_cast<InstanceCreationTask*>(m_task.get());
}

void InstanceImportTask::afterCommit(bool committed, std::function<void()> then)
{
    if (InstanceCreationTask* creation = creationTask())
        creation->afterCommit(committed, std::move(then));
    else
        then();
}

bool InstanceImportTask::abort()
{
    if (!canAbort())
        return false;
    if (m_work.isRunning())
        return m_work.requestStop();
    return m_task ? m_task->abort() : false;
}

void InstanceImportTask::executeTask()
{
    setAbortable(true);
    if (m_sourceUrl.isLocalFile()) {
        m_archivePath = m_sourceUrl.toLocalFile();
        processZipPack();
        return;
    }
    setStatus(tr("Downloading modpack:\n%1").arg(m_sourceUrl.toString()));
    downloadFromUrl();
}

void InstanceImportTask::downloadFromUrl()
{
    if (!PackFiles::isFetchableUrl(m_sourceUrl)) {
        emitFailed(tr("The modpack address %1 is not an http(s) address.").arg(m_sourceUrl.toString()));
        return;
    }
    HttpMetaCache* cache = m_services.net ? m_services.net->metacache() : nullptr;
    if (!cache) {
        emitFailed(tr("There is no download cache to download the modpack into."));
        return;
    }
    MetaEntry::Ptr entry = cache->resolveEntry("general", PackFiles::cacheKeyOf(m_sourceUrl));
    m_archivePath = entry->getFullPath();
    if (m_archivePath.isEmpty()) {
        emitFailed(tr("The modpack address %1 cannot be stored in the download cache.").arg(m_sourceUrl.toString()));
        return;
    }
    // Asked again on every import; a cached copy makes the request conditional.
    entry->setStale(true);

    auto job = makeShared<NetJob>(tr("Modpack download"), *m_services.net);
    job->addNetAction(Net::ApiDownload::makeCached(m_sourceUrl, entry));
    connect(job.get(), &NetJob::succeeded, this, &InstanceImportTask::processZipPack);
    connect(job.get(), &NetJob::progress, this, &InstanceImportTask::setProgress);
    connect(job.get(), &NetJob::stepProgress, this, &InstanceImportTask::propagateStepProgress);
    connect(job.get(), &NetJob::failed, this, &InstanceImportTask::emitFailed);
    connect(job.get(), &NetJob::aborted, this, &InstanceImportTask::emitAborted);
    m_task = job;
    job->start();
}

void InstanceImportTask::processZipPack()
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
        [this](PoolOutcome<Recognition> outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            recognised(outcome.value);
        });
}

void InstanceImportTask::recognised(const Recognition& recognition)
{
    if (!recognition.opened) {
        emitFailed(tr("Unable to open supplied modpack zip file."));
        return;
    }
    m_packKind = recognition.kind;
    m_extractionRoot = recognition.root;
    static const char* const labels[] = {"", "Orvidex:", "Technic:", "Flame:", "Modrinth:"};
    if (m_packKind == PackKind::Unknown) {
        emitFailed(tr("Archive does not contain a recognized modpack type."));
        return;
    }
    qCDebug(modpackLogC) << labels[int(m_packKind)] << "true";

    QString extractionFolder = stagingPath();
    if (m_packKind == PackKind::Technic) {
        extractionFolder = FS::PathCombine(stagingPath(), "minecraft");
        if (!FS::ensureFolderPathExists(extractionFolder)) {
            emitFailed(tr("Could not create the folder %1").arg(extractionFolder));
            return;
        }
    }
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
    const QPointer<OvxZip::ExtractZipTask> extractor(extraction.get());
    connect(
        extraction.get(), &Task::succeeded, this,
        [this, extractor] {
            if (extractor)
                extractFinished(extractor->written());
        },
        Qt::QueuedConnection);
    connect(extraction.get(), &Task::aborted, this, &InstanceImportTask::emitAborted);
    connect(extraction.get(), &Task::failed, this, [this, record](const QString& reason) {
        record->state = TaskStepState::Failed;
        emit stepProgress(*record);
        emitFailed(reason);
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
    m_task = extraction;
    extraction->start();
}

void InstanceImportTask::extractFinished(const QStringList& written)
{
    setAbortable(false);
    m_work.start(
        [staging = stagingPath(), written](std::stop_token, PoolReporter&) {
            PackFiles::startWritingFiles(written);
            return PackFiles::fixPermissions(staging);
        },
        [this, written](PoolOutcome<QStringList> outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            for (const QString& warning : outcome.value)
                logWarning(warning);
            // Every importer ends with the instance moved into place, and some move the extracted files about
            // first: they are on disk before any of that, so success never names a file still unwritten.
            m_sync.add(written);
            m_sync.finish([this](bool synced) {
                if (synced)
                    dispatch();
                else
                    emitFailed(tr("Failed to put the pack's files on disk."));
            });
        });
}

void InstanceImportTask::dispatch()
{
    switch (m_packKind) {
        case PackKind::Orvidex:
            processOrvidex();
            return;
        case PackKind::Technic:
            processTechnic();
            return;
        case PackKind::Flame:
            processFlame();
            return;
        case PackKind::Modrinth:
            processModrinth();
            return;
        case PackKind::Unknown:
            break;
    }
    emitFailed(tr("Archive does not contain a recognized modpack type."));
}

bool InstanceImportTask::trustedByPlayer(const QStringList& files)
{
    if (m_trustedSource || files.isEmpty())
        return true;
    if (askToTrustFiles(m_services.questions, files))
        return true;
    emitAborted();
    return false;
}

void InstanceImportTask::processOrvidex()
{
    // The settings reader would refuse it too, but quietly, and the instance would start without them.
    if (QFileInfo(FS::PathCombine(stagingPath(), "instance.cfg")).size() > INIFile::maxFileSize) {
        emitFailed(FS::tooLargeText("instance.cfg", INIFile::maxFileSize));
        return;
    }
    // Mods, jar mods and commands of an instance from anywhere run with the player's rights once launched.
    if (!trustedByPlayer(PackImport::untrustedInstanceContents(stagingPath())))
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
        [this](PoolOutcome<std::optional<QString>> outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            if (!outcome.value) {
                emitFailed(tr("Could not update the settings of the imported instance."));
                return;
            }
            if (m_iconKey == "default") {
                m_iconKey = *outcome.value;
                PackImport::installIcon(m_services.icons, stagingPath(), m_iconKey);
            }
            emitSucceeded();
        });
}

void InstanceImportTask::processTechnic()
{
    if (!trustedByPlayer(untrustedTechnicContents(stagingPath())))
        return;
    if (!m_services.net || !m_services.metadata) {
        emitFailed(tr("The launcher's services are missing for a Technic pack."));
        return;
    }
    auto processor = makeShared<Technic::TechnicPackProcessor>(*m_services.net, *m_services.metadata);
    connect(processor.get(), &Technic::TechnicPackProcessor::succeeded, this, &InstanceImportTask::emitSucceeded);
    connect(processor.get(), &Technic::TechnicPackProcessor::failed, this, &InstanceImportTask::emitFailed);
    processor->run(m_globalSettings, name(), iconKey(), stagingPath(), QString(), false);
}

void InstanceImportTask::processFlame()
{
    const QString packId = m_extraInfo.value("pack_id");
    const QString versionId = m_extraInfo.value("pack_version_id");
    const QString originalId = m_extraInfo.value("original_instance_id");
    startCreation(new FlameCreationTask(m_services, stagingPath(), m_globalSettings, m_trustedSource, packId, versionId,
                                        originalId),
                  "Flame");
}

void InstanceImportTask::processModrinth()
{
    QString packId = m_extraInfo.value("pack_id");
    if (m_extraInfo.isEmpty() && m_services.net)
        packId = modrinthProjectIdFrom(m_sourceUrl, *m_services.net);
    startCreation(
        new ModrinthCreationTask(m_services, stagingPath(), m_globalSettings, m_trustedSource, packId,
                                 m_extraInfo.value("pack_version_id"), m_extraInfo.value("original_instance_id")),
        "Modrinth");
}

void InstanceImportTask::startCreation(InstanceCreationTask* task, const QString& iconPrefix)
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

    QPointer<InstanceCreationTask> weak(task);
    connect(task, &Task::succeeded, this, [this, weak] {
        if (weak) {
            setOverride(weak->shouldOverride(), weak->originalInstanceID());
        }
        emitSucceeded();
    });
    connect(task, &Task::failed, this, &InstanceImportTask::emitFailed);
    connect(task, &Task::progress, this, &InstanceImportTask::setProgress);
    connect(task, &Task::stepProgress, this, &InstanceImportTask::propagateStepProgress);
    connect(task, &Task::status, this, &InstanceImportTask::setStatus);
    connect(task, &Task::details, this, &InstanceImportTask::setDetails);
    connect(task, &Task::aborted, this, &InstanceImportTask::emitAborted);
    connect(task, &Task::abortStatusChanged, this, &InstanceImportTask::setAbortable);
    connect(task, &Task::abortButtonTextChanged, this, &InstanceImportTask::setAbortButtonText);
    connect(task, &Task::warningLogged, this, [this](const QString& line) { m_warnings.append(line); });
    m_task = held;
    setAbortable(true);
    task->start();
}
