/*
 * Exports an instance as a CurseForge pack through a chain of asynchronous steps: folder walk, mod
 * list refresh, hashing, fingerprint query, project query and zip. The handler for one step's end
 * starts the next, and the queries are skipped when there is nothing to ask. Confirmed records and
 * fingerprint matches meet in m_resolvedFiles, which decides both what the manifest lists and what
 * the zip leaves out of the overrides. Since the task can end between two steps, methods such as
 * collectHashes() and buildZip() check isRunning() before they go on.
 */
#include "FlamePackExportTask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "archive/ExportToZipTask.h"
#include "archive/Hasher.h"
#include "archive/OvxZip.h"
#include "export/ExportInstanceGone.h"
#include "export/ExportStepProgress.h"
#include "export/ModsByPath.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/ResourceProvider.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameModIndex.h"
#include "modplatform/flame/FlamePlatform.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "tasks/ConcurrentTask.h"
#include "util/Json.h"
#include "versionmodel/PackProfile.h"

namespace {
// The phases report 0 to 4 as they begin, so one step is still open while the zip is written.
constexpr int g_flameExportSteps = 5;

// A CurseForge id the manifest can name.
int positiveFlameId(const QVariant& value)
{
    // Zero stands for "no usable id": "12" gives 12, while "abc", "-3" and "0" all give 0, which
    // the caller rejects with a plain truth test.
    bool ok = false;
    const int id = value.toInt(&ok);
    return ok && id > 0 ? id : 0;
}

QString joinedAuthorNames(const ModPlatform::IndexedPack& pack)
{
    // A pack without authors gives an empty string, which generateHTML() takes as the sign to
    // leave out the "by" part.
    QStringList names;
    for (const auto& author : pack.authors)
        names.append(author.name);
    return names.join(", ");
}
}  // namespace

// collectHashes() also accepts these endings followed by ".disabled", so "mods/a.jar.disabled" is
// looked up like "mods/a.jar".
const QStringList FlamePackExportTask::FILE_EXTENSIONS = {"jar", "zip"};
// generateHTML() fills one copy per mod. The authors part brings its own leading blank, so an
// empty one leaves no gap after the name.
const QString FlamePackExportTask::TEMPLATE = "<li><a href=\"{url}\">{name}{authors}</a></li>\n";

// The game root is read from m_options, which therefore has to stay declared before m_gameRoot:
// members are initialised in declaration order. A null instance gives an empty path, and
// executeTask() fails the task before that path is used.
FlamePackExportTask::FlamePackExportTask(FlamePackExportOptions&& options, const Net::Context& net)
    : Task(true)
    , m_options(std::move(options))
    , m_gameRoot(m_options.instance ? m_options.instance->gameRoot() : QString())
    , m_net(net)
{}

FlamePackExportTask::~FlamePackExportTask() = default;

bool FlamePackExportTask::abort()
{
    // The step's own end ends the export, whatever its abort answers.
    return m_currentTask.abortAndAwaitEnd().has_value();
}

void FlamePackExportTask::executeTask()
{
    // A change that happened before the connections below are made would not reach this task, so
    // the present state is checked first.
    if (!m_options.instance || m_options.instance->currentStatus() == BaseInstance::Gone) {
        instanceGone();
        return;
    }
    connect(m_options.instance, &QObject::destroyed, this, &FlamePackExportTask::instanceGone);
    connect(m_options.instance, &BaseInstance::statusChanged, this,
            [this](BaseInstance::Status, BaseInstance::Status now) {
                if (now == BaseInstance::Gone)
                    instanceGone();
            });
    setStatus(tr("Searching for files..."));
    setProgress(0, g_flameExportSteps);
    collectFiles();
}

void FlamePackExportTask::instanceGone()
{
    // The status change and the destruction can both be reported for one deletion. The first ends
    // the task, and the second finds it no longer running and does nothing.
    if (!isRunning())
        return;
    m_currentTask.abort();
    emitFailed(ExportInstanceGone::reason());
}

void FlamePackExportTask::collectFiles()
{
    // While the folder is walked and the mod list refreshed, no step of this run sits in
    // m_currentTask for abort() to act on, so aborting stays off until collectHashes() turns it
    // on.
    setAbortable(false);
    // The root path and the filter are copied into the job, so the pool thread does not read this
    // task's members while it walks.
    m_collecting.start([root = m_gameRoot.absolutePath(), filter = m_options.filter](
                           std::stop_token stop, PoolReporter&) { return PackFileWalk::collect(root, filter, stop); },
                       [this](const PoolOutcome<PackFileWalk::Found>& outcome) { filesCollected(outcome); });
}

void FlamePackExportTask::filesCollected(const PoolOutcome<PackFileWalk::Found>& outcome)
{
    if (!isRunning() || m_collecting.endStoppedOrThrown(outcome))
        return;
    // A walk that could not be done differs from one that found nothing: an empty list goes on
    // through the later steps.
    if (!outcome.value.searched) {
        emitFailed(tr("Could not search for files"));
        return;
    }
    m_collectedFiles = outcome.value.files;
    // A link out of the instance would ship a file of the player's from elsewhere in a pack meant for sharing.
    for (const QString& link : outcome.value.leavingLinks)
        logWarning(tr("%1 links to a place outside the instance; it was left out of the pack.").arg(link));
    // The results of the steps below start empty, so nothing from an earlier run can reach the
    // manifest.
    m_pendingHashes.clear();
    m_confirmedRecords.clear();
    m_resolvedFiles.clear();
    const auto updateMods = [this] {
        ModFolderModel* mods = m_options.instance->loaderModList();
        // The connection is made before update() is called, so a refresh that ends at once is not
        // missed. It fires a single time, because a later refresh of the same list must not start
        // the hashing again.
        connect(mods, &ModFolderModel::updateFinished, this, &FlamePackExportTask::collectHashes,
                Qt::SingleShotConnection);
        mods->update();
    };
    // The index names the components; an instance nothing has shown yet has not read them.
    PackProfile* components = m_options.instance->getPackProfile();
    if (components->rowCount() > 0) {
        updateMods();
        return;
    }
    // Loading may end after the export has ended or the instance has gone, so both are checked
    // again before the mod list is touched.
    components->load(this, [this, updateMods](const PackProfile::Result&) {
        if (isRunning() && m_options.instance)
            updateMods();
    });
}

void FlamePackExportTask::collectHashes()
{
    // This check also vouches for the instance: its deletion ends the task through instanceGone(),
    // so a running task may use m_options.instance below.
    if (!isRunning())
        return;
    setAbortable(true);
    setStatus(tr("Finding file hashes..."));
    setProgress(1, g_flameExportSteps);

    // Built once, so each collected file finds its mod by key instead of by a search through the
    // whole list.
    const QHash<QString, Mod*> byPath = ModsByPath::index(m_options.instance->loaderModList()->allMods());
    // A setting of 0 or less still lets one hasher run at a time.
    auto hashing = makeShared<ConcurrentTask>("MakeHashesTask", std::max(1, m_options.concurrentTasks));
    // Borrowing the batch by reference works because this lambda is called only within this
    // function. The handler that runs later, when a hash is ready, holds its own copy of done.
    const auto hashFile = [this, &hashing](const QString& path, Hashing::Algorithm algorithm,
                                           std::function<void(const QString&)> done) {
        auto hasher = makeShared<Hashing::Hasher>(path, algorithm);
        connect(hasher.get(), &Hashing::Hasher::resultsReady, this, [this, done](const QString& hash) {
            if (isRunning())
                done(hash);
        });
        // One file that cannot be hashed ends the whole export.
        connect(hasher.get(), &Task::failed, this, [this, step = hasher.get()](const QString& reason) {
            if (isRunning())
                emitFailedAfter(step, reason);
        });
        hashing->addTask(hasher);
    };
    // The fingerprint is the key because CurseForge's reply names files by fingerprint; the stored
    // info leads back from there to the path.
    const auto addHasher = [this, &hashFile](const QString& path, HashInfo info) {
        hashFile(path, Hashing::Murmur2,
                 [this, info](const QString& fingerprint) { m_pendingHashes.insert(fingerprint, info); });
    };

    for (const QFileInfo& file : std::as_const(m_collectedFiles)) {
        const QString relative = m_gameRoot.relativeFilePath(file.absoluteFilePath());
        bool matched = false;
        for (const QString& extension : FILE_EXTENSIONS) {
            if (relative.endsWith('.' + extension) || relative.endsWith('.' + extension + ".disabled")) {
                matched = true;
                break;
            }
        }
        if (!matched)
            continue;
        // Resource packs are looked up by fingerprint alone and marked as not being mods, so the
        // manifest can list them while "modlist.html" leaves them out.
        // "resourcepacks/a.zip.disabled" counts as not enabled.
        if (relative.startsWith("resourcepacks/") &&
            (relative.endsWith(".zip") || relative.endsWith(".zip.disabled"))) {
            addHasher(file.absoluteFilePath(), {relative, file.absoluteFilePath(), relative.endsWith(".zip"), false});
            continue;
        }
        // A file the mod list does not know, or a mod that is a folder, is not looked up. It stays
        // among the collected files and so goes under "overrides/".
        Mod* const mod = byPath.value(ModsByPath::keyOf(file));
        if (!mod || mod->type() == ResourceType::FOLDER)
            continue;
        const QString path = mod->fileinfo().absoluteFilePath();
        const std::shared_ptr<const Packwiz::V1::Mod> metadata = mod->metadata();
        if (metadata && metadata->provider == ModPlatform::ResourceProvider::FLAME) {
            const int projectId = positiveFlameId(metadata->projectId);
            const int fileId = positiveFlameId(metadata->fileId);
            const Hashing::Algorithm algorithm = Hashing::algorithmFromString(metadata->hashFormat);
            // A jar replaced by hand keeps its old record: the record names the file only when the bytes match.
            if (projectId && fileId && algorithm != Hashing::Unrecognized && !metadata->hash.isEmpty()) {
                const ResolvedFile record{projectId,      fileId,         mod->enabled(),           true,
                                          metadata->name, metadata->slug, mod->authors().join(", ")};
                // Hex digests may be written in either case, so the comparison ignores it. A
                // mismatch is no error: the record is just not confirmed, and the fingerprint
                // lookup below decides about the file.
                hashFile(path, algorithm, [this, path, record, expected = metadata->hash](const QString& actual) {
                    if (actual.compare(expected, Qt::CaseInsensitive) == 0)
                        m_confirmedRecords.insert(path, record);
                });
            }
        }
        // Looked up by its fingerprint unless its record is confirmed; unknown there, it stays in the pack itself.
        addHasher(path, {mod->name(), path, mod->enabled(), true});
    }

    // Both maps are complete only when the whole batch has succeeded, so the next step hangs on
    // the batch and not on single hashers.
    connect(hashing.get(), &Task::succeeded, this, &FlamePackExportTask::makeApiRequest);
    runStep(hashing, true);
}

void FlamePackExportTask::runStep(const Task::Ptr& step, bool followProgress)
{
    // The slot forwards nothing, so the connections made here and by the caller decide what the
    // step's end means for the export.
    m_currentTask.set(step, Task::ChildSlot::Forward::Nothing);
    connect(step.get(), &Task::aborted, this, [this] {
        if (isRunning())
            emitAborted();
    });
    // This flag also settles who handles a failure. With false nothing is connected here, and the
    // caller must do it: makeApiRequest() goes on without matches, while getProjectsInfo() fails
    // the export.
    if (followProgress) {
        connect(step.get(), &Task::stepProgress, this, &FlamePackExportTask::propagateStepProgress);
        ExportStepProgress::follow(step.get(), this,
                                   [this](const TaskStepProgress& record) { propagateStepProgress(record); });
        connect(step.get(), &Task::failed, this, [this, raw = step.get()](const QString& reason) {
            if (isRunning())
                emitFailedAfter(raw, reason);
        });
    }
    // Started last, so a step that ends at once still finds its handlers. For the same reason
    // callers connect their own handlers before they call runStep().
    step->start();
}

void FlamePackExportTask::makeApiRequest()
{
    if (!isRunning())
        return;
    // A file's record hash and its fingerprint may be ready in either order, so confirmed files
    // can be taken out only now. With three pending files of which two are confirmed, one
    // fingerprint is left to ask for. erase() returns the next entry, so the iterator moves on in
    // both cases.
    for (auto it = m_pendingHashes.begin(); it != m_pendingHashes.end();)
        it = m_confirmedRecords.contains(it->path) ? m_pendingHashes.erase(it) : std::next(it);
    for (const auto& [path, record] : std::as_const(m_confirmedRecords).asKeyValueRange())
        m_resolvedFiles.insert(path, record);
    // With nothing left to look up, the project query is skipped as well.
    if (m_pendingHashes.isEmpty()) {
        buildZip();
        return;
    }
    setStatus(tr("Finding versions for hashes..."));
    setProgress(2, g_flameExportSteps);
    QList<uint> fingerprints;
    for (const QString& key : m_pendingHashes.keys()) {
        bool ok = false;
        const uint value = key.toUInt(&ok);
        fingerprints.append(ok ? value : 0);
    }
    const FlameAPI api(m_net);
    auto [job, response] = api.matchFingerprints(fingerprints);
    // Without a job there is nothing to wait for, and the export goes on with the confirmed files.
    if (!job) {
        getProjectsInfo();
        return;
    }
    connect(job.get(), &Task::succeeded, this, [this, response = response] { readFingerprintMatches(*response); });
    // Without matches the export goes on with the files the metadata named.
    connect(job.get(), &Task::failed, this, &FlamePackExportTask::getProjectsInfo);
    runStep(job, false);
}

void FlamePackExportTask::readFingerprintMatches(const QByteArray& response)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response, &error);
    // A reply that is not JSON ends the export, whereas a request that fails does not.
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from CurseForge::CurrentVersions at" << error.offset
                   << "reason:" << error.errorString();
        qWarning() << response;
        emitFailed(tr("CurseForge answered with something unreadable."));
        return;
    }
    // Confirmed paths were taken out of the pending ones before the query, so these entries add to
    // the confirmed records and do not replace them.
    for (const auto& [path, file] : matchedFiles(document, m_pendingHashes).asKeyValueRange())
        m_resolvedFiles.insert(path, file);
    m_pendingHashes.clear();
    getProjectsInfo();
}

QMap<QString, FlamePackExportTask::ResolvedFile> FlamePackExportTask::matchedFiles(
    const QJsonDocument& document,
    const QMap<QString, HashInfo>& pending)
{
    QMap<QString, ResolvedFile> resolved;
    try {
        const QJsonObject root = Json::requireObject(document);
        const QJsonObject data = Json::requireIsType<QJsonObject>(root, "data");
        const QJsonArray matches = Json::requireIsType<QJsonArray>(data, "exactMatches");
        if (matches.isEmpty())
            qWarning() << "No matches found for fingerprint search!";
        for (const QJsonValue& value : matches) {
            const QJsonObject match = value.toObject();
            const QJsonObject file = match.value("file").toObject();
            if (match.isEmpty() || file.isEmpty()) {
                qWarning() << "Fingerprint match is empty!";
                break;
            }
            // The number is turned back into decimal text, the form the keys of the pending map
            // have.
            const QString fingerprint = QString::number(file.value("fileFingerprint").toInteger());
            const auto entry = pending.constFind(fingerprint);
            if (entry == pending.cend()) {
                qWarning() << "Invalid fingerprint from the API response.";
                continue;
            }
            // A file whose flag is false or absent is not resolved, so the manifest does not name
            // it and its bytes stay in the pack.
            if (!file.value("isAvailable").toBool(false))
                continue;
            // The entry made from these ids has no name, slug or authors yet; the empty slug is
            // what makes getProjectsInfo() ask for its project.
            const int projectId = Json::requireIsType<int>(file, "modId");
            const int fileId = Json::requireIsType<int>(file, "id");
            // The manifest can only name a file by positive ids.
            if (projectId > 0 && fileId > 0)
                resolved.insert(entry->path, {projectId, fileId, entry->enabled, entry->isMod, {}, {}, {}});
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause() << document.toJson(QJsonDocument::Compact);
    }
    return resolved;
}

void FlamePackExportTask::getProjectsInfo()
{
    if (!isRunning())
        return;
    setStatus(tr("Finding project info from CurseForge..."));
    setProgress(3, g_flameExportSteps);
    QStringList ids;
    // Confirmed records that already carry a slug need no query. Two files of one project add its
    // id twice.
    for (const ResolvedFile& file : std::as_const(m_resolvedFiles)) {
        if (file.slug.isEmpty())
            ids.append(QString::number(file.projectId));
    }
    if (ids.isEmpty()) {
        buildZip();
        return;
    }
    const FlameAPI api(m_net);
    // The count is of ids, repeats included: two files of the same project go through the query
    // for several projects. readProjects() needs to know which query was used, because the replies
    // differ in shape.
    const bool single = ids.size() == 1;
    auto [job, response] = single ? api.getProject(ids.first(), true) : api.getProjects(ids);
    if (!job) {
        buildZip();
        return;
    }
    connect(job.get(), &Task::succeeded, this,
            [this, response = response, single] { readProjects(*response, single); });
    // Unlike the fingerprint query, a failure here ends the export.
    connect(job.get(), &Task::failed, this, [this, step = job.get()](const QString& reason) {
        if (isRunning())
            emitFailedAfter(step, reason);
    });
    runStep(job, false);
}

void FlamePackExportTask::readProjects(const QByteArray& response, bool single)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from CurseForge projects task at" << error.offset
                   << "reason:" << error.errorString();
        qWarning() << response;
        emitFailed(tr("CurseForge answered with something unreadable."));
        return;
    }
    QJsonArray projects;
    try {
        // A single project comes as an object under "data", several come as an array. The object
        // is wrapped so the loop below handles both. A reply of another shape is not fatal: the
        // pack is built without the project details.
        const QJsonObject root = Json::requireObject(document);
        if (single)
            projects.append(Json::requireIsType<QJsonObject>(root, "data"));
        else
            projects = Json::requireIsType<QJsonArray>(root, "data");
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause() << document.toJson(QJsonDocument::Compact);
        buildZip();
        return;
    }
    for (const QJsonValue& value : std::as_const(projects)) {
        // Caught per project, so a malformed entry loses only its own details and the rest are
        // still read.
        try {
            QJsonObject object = Json::requireIsType<QJsonObject>(value, "Project");
            setStatus(tr("Parsing API response from CurseForge for '%1'...")
                          .arg(Json::requireIsType<QString>(object, "name")));
            ModPlatform::IndexedPack pack;
            FlameMod::loadIndexedPack(pack, object);
            const int projectId = pack.projectId.toInt();
            // Several files can belong to one project, so the loop does not stop at the first. A
            // confirmed record of the same project also takes the details from the reply.
            for (ResolvedFile& file : m_resolvedFiles) {
                if (file.projectId != projectId)
                    continue;
                file.name = pack.name;
                file.slug = pack.slug;
                file.authors = joinedAuthorNames(pack);
            }
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause() << QJsonDocument(projects).toJson(QJsonDocument::Compact);
        }
    }
    buildZip();
}

void FlamePackExportTask::buildZip()
{
    if (!isRunning())
        return;
    setStatus(tr("Adding files..."));
    setProgress(4, g_flameExportSteps);
    auto zip = makeShared<OvxZip::ExportToZipTask>(m_options.output, m_gameRoot, m_collectedFiles, "overrides/", true);
    // Both texts are generated here because m_resolvedFiles no longer changes from this point on.
    zip->addExtraFile("manifest.json", generateIndex());
    zip->addExtraFile("modlist.html", generateHTML());
    // Files the manifest names are kept out of the overrides, or the pack would carry them a
    // second time. The map holds full paths and the zip task gets them relative to the game root:
    // with root "/g", "/g/mods/a.jar" becomes "mods/a.jar".
    QStringList excluded;
    for (const QString& path : m_resolvedFiles.keys())
        excluded.append(m_gameRoot.relativeFilePath(path));
    zip->setExcludeFiles(excluded);
    connect(zip.get(), &Task::succeeded, this, [this] {
        if (isRunning())
            emitSucceeded();
    });
    runStep(zip, true);
}

QByteArray FlamePackExportTask::generateIndex() const
{
    QJsonObject manifest;
    manifest["manifestType"] = "minecraftModpack";
    manifest["manifestVersion"] = 1;
    manifest["name"] = m_options.name;
    manifest["version"] = m_options.version;
    manifest["author"] = m_options.author;
    manifest["overrides"] = "overrides";

    const PackProfile* profile = m_options.instance->getPackProfile();
    // An absent component gives no value at all, so the fields that depend on it can be left out
    // instead of written empty.
    const auto versionOf = [profile](const char* uid) -> std::optional<QString> {
        if (const auto component = profile->getComponent(QString::fromLatin1(uid)))
            return component->getVersion();
        return std::nullopt;
    };
    const std::optional<QString> game = versionOf("net.minecraft");
    QJsonObject minecraft;
    if (game)
        minecraft["version"] = *game;
    // At most one loader is named, the first found in this order. NeoForge for game 1.20.1 carries
    // the game version in its id: loader version 47.1.5 gives "neoforge-1.20.1-47.1.5", while for
    // other games the middle part is missing.
    QString loader;
    if (const auto quilt = versionOf("org.quiltmc.quilt-loader"))
        loader = "quilt-" + *quilt;
    else if (const auto fabric = versionOf("net.fabricmc.fabric-loader"))
        loader = "fabric-" + *fabric;
    else if (const auto forge = versionOf("net.minecraftforge"))
        loader = "forge-" + *forge;
    else if (const auto neoforge = versionOf("net.neoforged"))
        loader = "neoforge-" + QString(game && *game == "1.20.1" ? "1.20.1-" : "") + *neoforge;
    // Without a loader the list is written empty, not left out.
    QJsonArray loaders;
    if (!loader.isEmpty())
        loaders.append(QJsonObject{{"id", loader}, {"primary", true}});
    minecraft["modLoaders"] = loaders;
    if (m_options.recommendedRAM > 0)
        minecraft["recommendedRam"] = m_options.recommendedRAM;
    manifest["minecraft"] = minecraft;

    QJsonArray files;
    for (const ResolvedFile& file : m_resolvedFiles) {
        // A disabled file is optional only while optionalFiles is set. With the option off, each
        // file is written as required, even one that is disabled in the instance.
        files.append(QJsonObject{{"projectID", file.projectId},
                                 {"fileID", file.fileId},
                                 {"required", file.enabled || !m_options.optionalFiles}});
    }
    manifest["files"] = files;
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact);
}

QByteArray FlamePackExportTask::generateHTML() const
{
    QString lines;
    for (const ResolvedFile& file : m_resolvedFiles) {
        // Only mods are linked; resource packs appear in the manifest alone.
        if (!file.isMod)
            continue;
        QString line = TEMPLATE;
        line.replace("{name}", file.name.toHtmlEscaped());
        line.replace("{url}", ModPlatform::FlamePlatform::projectPage(file.projectId).toHtmlEscaped());
        // For authors "A, B" this inserts " (by A, B)", escaped for HTML like the name and the
        // address.
        line.replace("{authors}",
                     file.authors.isEmpty() ? QString() : QString(" (by %1)").arg(file.authors).toHtmlEscaped());
        lines += line;
    }
    return QString("<ul>" + lines + "</ul>").toUtf8();
}

// Copies the request's fields into this task's options and returns the task without starting it.
// The task keeps a reference to net, so the caller must keep that alive for as long as the task
// exists.
Task::Ptr ModPlatform::FlamePlatform::createPackExport(const PackExportRequest& request, const Net::Context& net) const
{
    FlamePackExportOptions options;
    options.name = request.name;
    options.version = request.version;
    options.author = request.author;
    options.optionalFiles = request.optionalFiles;
    options.instance = request.instance;
    options.output = request.output;
    options.filter = request.filter;
    options.recommendedRAM = request.recommendedRAM;
    options.concurrentTasks = request.concurrentTasks;
    return makeShared<FlamePackExportTask>(std::move(options), net);
}
