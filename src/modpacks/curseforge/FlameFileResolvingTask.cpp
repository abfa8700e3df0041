/*
 * Fills a pack manifest's files with their download and project records by running a chain of
 * steps beside one separate request. The chain fetches and reads the file records, asks Modrinth
 * about the files that came back blocked, then waits for the projects, which were requested at the
 * start. Pool work gets copies, and each step puts its result back into m_manifest when it ends.
 * The project records are applied last because the earlier steps replace m_manifest whole and
 * would wipe them out. The static readers hold the parsing and touch no task state.
 */
#include "FlameFileResolvingTask.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameModIndex.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "net/WebAddress.h"
#include "util/Json.h"

namespace {
// CurseForge's class ids of the two kinds the installer treats apart; every other class is Unknown.
ModPlatform::ResourceType flameResourceType(int classId)
{
    switch (classId) {
        case 6:
            return ModPlatform::ResourceType::Mod;
        case 17:
            return ModPlatform::ResourceType::WorldSave;
        default:
            return ModPlatform::ResourceType::Unknown;
    }
}

// Odd characters are cleaned by the reader; a separator or a dot name would climb or descend.
bool flameNameLeavesFolder(const QString& name)
{
    // The name is matched whole against the dot names: "a/b.jar" and ".." are caught, while
    // "..jar" passes.
    return name.contains('/') || name.contains('\\') || name == "." || name == "..";
}

// The address of the file of a Modrinth version whose SHA-1 is `sha1`: the version's primary file need not be
// the one CurseForge withholds. Empty when none matches or its address is not http(s).
QString flameModrinthAddress(const QJsonObject& version, const QString& sha1)
{
    for (const QJsonValue& entry : version.value("files").toArray()) {
        const QJsonObject file = entry.toObject();
        // An entry without hashes reads as an empty text, which cannot match because callers pass
        // the hash of a blocked file, never an empty one.
        if (file.value("hashes").toObject().value("sha1").toString().compare(sha1, Qt::CaseInsensitive) != 0)
            continue;
        const QString url = file.value("url").toString();
        // The first file with the hash decides: if its address is unusable, the files after it are
        // not tried.
        return Net::isWebAddress(url) ? url : QString();
    }
    return {};
}
}  // namespace

namespace Flame {

FileResolvingTask::FileResolvingTask(const Net::Context& net, const Manifest& manifest, bool modrinthFallback)
    : Task(true), m_net(net), m_manifest(manifest), m_modrinthFallback(modrinthFallback)
{}

FileResolvingTask::~FileResolvingTask() = default;

bool FileResolvingTask::isBlocked(const File& file)
{
    // An empty address makes an invalid QUrl, so a record that came without one counts as
    // withheld. A file with no usable address and no SHA-1 is not blocked, as there is nothing to
    // look it up by.
    return !QUrl(file.version.downloadUrl, QUrl::TolerantMode).isValid() && file.version.hashAlgorithm == "sha1" &&
           !file.version.hash.isEmpty();
}

bool FileResolvingTask::abort()
{
    // The projects request is not part of the recipe, so aborting the recipe alone would leave it
    // running.
    stopProjectsRequest();
    m_reading.requestStop();
    // The recipe's aborted signal leads to emitAborted. Before executeTask has made a recipe there
    // is nothing to end, and the answer is true.
    return !m_recipe || m_recipe->abort();
}

Task::Ptr FileResolvingTask::asStage(const Task::Ptr& job)
{
    // One record is shared by all the handlers below, so each signal updates the same step instead
    // of reporting a new one. The handlers hold it by shared pointer, which keeps it alive after
    // this method returns.
    auto step = std::make_shared<TaskStepProgress>();
    Task* raw = job.get();
    connect(raw, &Task::succeeded, this, [this, step] {
        step->state = TaskStepState::Succeeded;
        emit stepProgress(*step);
    });
    connect(raw, &Task::failed, this, [this, step] {
        step->state = TaskStepState::Failed;
        emit stepProgress(*step);
    });
    connect(raw, &Task::stepProgress, this, &FileResolvingTask::propagateStepProgress);
    connect(raw, &Task::progress, this, [this, step](qint64 current, qint64 total) {
        qDebug() << "Resolve slug progress" << current << total;
        // The old values are saved before the new ones overwrite them, so a listener can work out
        // how much was added since the last report.
        step->previousCurrent = step->current;
        step->previousTotal = step->total;
        step->current = current;
        step->total = total;
        step->state = TaskStepState::Running;
        emit stepProgress(*step);
    });
    connect(raw, &Task::status, this, [this, step](const QString& text) {
        step->status = text;
        emit stepProgress(*step);
    });
    return job;
}

void FileResolvingTask::executeTask()
{
    // With no files there is nothing to ask, so the task succeeds before any request or recipe
    // exists.
    if (m_manifest.files.isEmpty()) {
        emitSucceeded();
        return;
    }
    setStatus(tr("Resolving mod IDs..."));
    // The three parts: 1 is set when the file records' reply is in, 2 when the projects are all
    // that is left to wait for.
    setProgress(0, 3);

    QStringList fileIds;
    for (auto it = m_manifest.files.cbegin(); it != m_manifest.files.cend(); ++it)
        fileIds << QString::number(it.key());
    const auto [job, response] = FlameAPI(m_net).getFiles(fileIds);
    QByteArray* const reply = response;
    // The manifest names the projects already: their request runs beside the file records'.
    startProjectsRequest();
    m_recipe = makeShared<Recipe>();
    m_recipe->addTask(asStage(job));
    // The exchange moves the bytes out and leaves an empty array behind, so a large reply is not
    // held twice.
    m_recipe->addStep([this, reply](FunctionStep& step) { readFiles(step, std::exchange(*reply, QByteArray())); });
    // Without Modrinth's answer the blocked files stay blocked.
    m_recipe->addMadeTask([this] { return makeModrinthLookup(); }, Recipe::StepFailure::Ignored);
    // This step runs even when no look-up was made or it failed, and then passes straight on.
    m_recipe->addStep([this](FunctionStep& step) { readModrinthOnPool(step); });
    m_recipe->addStep([this](FunctionStep& step) { awaitProjects(step); });
    connect(m_recipe.get(), &Task::succeeded, this, &FileResolvingTask::emitSucceeded);
    // The recipe is captured as a raw pointer, since a shared one held by its own connection would
    // keep the recipe alive. The projects request is stopped first, or it would go on after this
    // task has failed.
    connect(m_recipe.get(), &Task::failed, this, [this, recipe = m_recipe.get()](const QString& reason) {
        stopProjectsRequest();
        emitFailedAfter(recipe, reason);
    });
    connect(m_recipe.get(), &Task::aborted, this, [this] {
        stopProjectsRequest();
        emitAborted();
    });
    m_recipe->start();
}

bool FileResolvingTask::readFileRecords(Manifest& manifest,
                                        const QByteArray& response,
                                        QMap<qint32, QString>& unsafeFileNames)
{
    try {
        const QJsonObject root = Json::requireObject(Json::requireDocument(response, "Document"), "Document");
        const QJsonArray data = Json::requireIsType<QJsonArray>(root.value("data"), "Value");
        for (const QJsonValue& entry : data) {
            QJsonObject object = Json::requireIsType<QJsonObject>(entry, "Value");
            ModPlatform::IndexedVersion version = FlameMod::loadIndexedPackVersion(object);
            const int fileId = version.fileId.toInt();
            auto file = manifest.files.find(fileId);
            // A record for a file the pack does not list has no entry to fill.
            if (file == manifest.files.end())
                continue;
            // The name is taken from the reply itself, because the record made from it carries a
            // cleaned name in which a separator would no longer show.
            const QString sentName = object.value("fileName").toString();
            if (flameNameLeavesFolder(sentName))
                unsafeFileNames.insert(fileId, sentName);
            file->version = std::move(version);
        }
    } catch (const Json::JsonException& e) {
        qCritical() << "Non-JSON data returned from the CF API";
        qCritical() << e.cause();
        return false;
    }
    return true;
}

void FileResolvingTask::readFiles(FunctionStep& step, QByteArray response)
{
    setProgress(1, 3);
    // The worker owns its copy of the manifest and moves it into the result, so m_manifest stays
    // unchanged until the handler below takes that result over.
    m_reading.start(
        [manifest = m_manifest, response = std::move(response)](std::stop_token, PoolReporter&) mutable {
            FileRecordsRead read;
            read.readable = readFileRecords(manifest, response, read.unsafeFileNames);
            read.manifest = std::move(manifest);
            return read;
        },
        [this, step = QPointer<FunctionStep>(&step)](const PoolOutcome<FileRecordsRead>& outcome) {
            // The step can be gone or already ended when the reading comes back, for instance
            // after an abort; its result is then dropped.
            if (!step || step->isFinished() || step->endStoppedOrThrown(outcome))
                return;
            // Taken over before the readable check, so the entries filled ahead of a malformed
            // record are kept even though the step fails.
            m_manifest = outcome.value.manifest;
            m_unsafeFileNames = outcome.value.unsafeFileNames;
            if (!outcome.value.readable) {
                step->fail(tr("Invalid data returned from the API."));
                return;
            }
            step->succeed();
        });
}

void FileResolvingTask::readProjectsOnPool()
{
    // Only the project ids go to the pool: the file records' reading changes its own copy of the files meanwhile.
    QSet<int> wanted;
    for (const File& file : std::as_const(m_manifest.files))
        wanted.insert(file.projectId);
    // A PoolWork of its own, so this reading and that of the file records can run at the same time
    // without one taking the other's place.
    m_projectsReading.start(
        [wanted = std::move(wanted), response = std::exchange(*m_projectsReply, QByteArray())](std::stop_token,
                                                                                               PoolReporter& reporter) {
            return readProjectRecords(response, wanted, [&reporter](const QString& text) { reporter.setStatus(text); });
        },
        [this](PoolOutcome<ProjectRecords> outcome) {
            // Either side may come first. If no step waits yet, the stored outcome is found later
            // by awaitProjects; if one does, it is ended from here.
            m_projectsRead = std::move(outcome);
            if (m_projectsWaiter && !m_projectsWaiter->isFinished())
                takeProjects(*m_projectsWaiter);
        });
}

void FileResolvingTask::takeProjects(FunctionStep& step)
{
    // m_projectsRead must hold a value here: one caller has just stored it, the other has just
    // tested it.
    if (step.endStoppedOrThrown(*m_projectsRead))
        return;
    // The projects were read beside the file records: each file takes only what its project gives it.
    applyProjects(m_manifest, m_projectsRead->value);
    step.succeed();
}

Task::Ptr FileResolvingTask::makeModrinthLookup()
{
    QStringList blockedHashes;
    for (const File& file : std::as_const(m_manifest.files)) {
        if (isBlocked(file))
            blockedHashes << file.version.hash;
    }

    // Only hexadecimal digests can be asked about; the others stay blocked.
    QStringList askable;
    for (const QString& hash : std::as_const(blockedHashes)) {
        if (ModrinthAPI::isHexDigest(hash) && !askable.contains(hash))
            askable << hash;
    }
    // m_modrinthLookup stays null on this way out, which tells readModrinthOnPool that there is no
    // reply to read.
    if (askable.isEmpty())
        return nullptr;
    const auto [job, response] = ModrinthAPI(m_net).currentVersions(askable, "sha1");
    if (!job)
        return nullptr;
    m_modrinthLookup = job;
    m_modrinthReply = response;
    return asStage(job);
}

void FileResolvingTask::readModrinthVersions(Manifest& manifest, const QByteArray& response, bool modrinthFallback)
{
    QJsonDocument document;
    try {
        document = Json::requireDocument(response, "Document");
    } catch (const Json::JsonException& e) {
        qWarning() << "Error while parsing JSON response from Modrinth::CurrentVersions:" << e.cause();
        qWarning() << response;
        return;
    }
    // Checked after the parsing, so an unreadable reply is logged with the fallback off as well.
    if (!modrinthFallback)
        return;
    if (!document.isObject()) {
        qDebug() << "Document is not an object";
        qDebug() << document;
        return;
    }
    const QJsonObject root = document.object();
    for (File& file : manifest.files) {
        if (!isBlocked(file))
            continue;
        // The reply is an object keyed by the hashes that were asked about. A hash Modrinth does
        // not know gives an undefined value, which is no object, and the file stays blocked.
        const QJsonValue version = root.value(file.version.hash);
        if (!version.isObject()) {
            qDebug() << "No Modrinth version for" << file.version.fileName << "by its hash" << file.version.hash;
            continue;
        }
        const QString address = flameModrinthAddress(version.toObject(), file.version.hash);
        if (address.isEmpty()) {
            qDebug() << "The Modrinth version of" << file.version.fileName << "has no file of its hash";
            continue;
        }
        // Only the address changes; the name, the hash and the rest of the CurseForge record stay
        // as they were.
        file.version.downloadUrl = address;
        qDebug() << "Found alternative on modrinth" << file.version.fileName;
    }
}

void FileResolvingTask::startProjectsRequest()
{
    QStringList projectIds;
    QSet<qint32> named;
    for (const File& file : std::as_const(m_manifest.files)) {
        // One request names each project once, however many of its files the pack holds.
        if (!named.contains(file.projectId)) {
            // Files 10 and 11 of project 5 and file 12 of project 7 ask for "5" and "7" only.
            named.insert(file.projectId);
            projectIds << QString::number(file.projectId);
        }
    }
    const auto [job, response] = FlameAPI(m_net).getProjects(projectIds);
    m_projectsReply = response;
    m_projectsJob = asStage(job);
    // Read as soon as it is in, while the file records may still be on their way or being read.
    connect(m_projectsJob.get(), &Task::succeeded, this, [this] { readProjectsOnPool(); });
    // Started after the connection is made, so that its success cannot be missed. A failure is not
    // handled here: awaitProjects picks it up when the recipe gets there.
    m_projectsJob->start();
}

void FileResolvingTask::stopProjectsRequest()
{
    // An abort can come through here twice, first from abort() and again from the recipe's aborted
    // signal, so a missing or finished job has to be harmless.
    if (m_projectsJob && m_projectsJob->isRunning())
        m_projectsJob->abort();
    m_projectsReading.requestStop();
}

void FileResolvingTask::readModrinthOnPool(FunctionStep& step)
{
    // Also guards m_modrinthReply, which is null when no look-up was made and is dereferenced
    // below.
    if (!m_modrinthLookup || !m_modrinthLookup->wasSuccessful()) {
        step.succeed();
        return;
    }
    // m_reading is free again, since the step that read the file records has ended. The copy made
    // here therefore already holds those records.
    m_reading.start(
        [manifest = m_manifest, answer = std::exchange(*m_modrinthReply, QByteArray()),
         modrinthFallback = m_modrinthFallback](std::stop_token, PoolReporter&) mutable {
            readModrinthVersions(manifest, answer, modrinthFallback);
            return manifest;
        },
        [this, step = QPointer<FunctionStep>(&step)](const PoolOutcome<Manifest>& outcome) {
            if (!step || step->isFinished() || step->endStoppedOrThrown(outcome))
                return;
            m_manifest = outcome.value;
            step->succeed();
        });
}

void FileResolvingTask::awaitProjects(FunctionStep& step)
{
    setProgress(2, 3);
    if (m_projectsRead) {
        takeProjects(step);
        return;
    }
    Task* job = m_projectsJob.get();
    // A request that failed earlier has already sent its signal. Connecting to it now would leave
    // the step waiting forever, so its reason is passed on directly.
    if (job->isFinished() && !job->wasSuccessful()) {
        // Only this task aborts the request, and not before it ends itself.
        step.failAfter(job, job->failReason());
        return;
    }
    // A request that succeeds is read on the pool, and the read ends the step.
    m_projectsWaiter = &step;
    // The step is the context object, so the connection goes when the step does and the captured
    // reference cannot outlive it.
    connect(job, &Task::failed, &step, [&step, job](const QString& reason) { step.failAfter(job, reason); });
    connect(job, &Task::aborted, &step, &FunctionStep::stop);
}

void FileResolvingTask::readProjects(Manifest& manifest,
                                     const QByteArray& response,
                                     const std::function<void(const QString&)>& status)
{
    QSet<int> wanted;
    for (const File& file : std::as_const(manifest.files))
        wanted.insert(file.projectId);
    // Does in one call what the task does in two, where the reading runs on the pool and the
    // applying waits for the final manifest.
    applyProjects(manifest, readProjectRecords(response, wanted, status));
}

FileResolvingTask::ProjectRecords FileResolvingTask::readProjectRecords(
    const QByteArray& response,
    const QSet<int>& wanted,
    const std::function<void(const QString&)>& status)
{
    ProjectRecords projects;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response, &error);
    // A reply that does not parse yields an empty result rather than a failure, and the files
    // simply stay without project records.
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from Flame::GetProjects at" << error.offset
                   << "reason:" << error.errorString();
        qWarning() << response;
        return projects;
    }
    try {
        const QJsonObject root = Json::requireObject(document, "Document");
        const QJsonArray data = Json::requireIsType<QJsonArray>(root, "data");
        for (const QJsonValue& entry : data) {
            QJsonObject object = Json::requireIsType<QJsonObject>(entry, "Value");
            const int id = Json::requireIsType<int>(object, "id");
            if (!wanted.contains(id))
                continue;
            ProjectRecord record;
            FlameMod::loadIndexedPack(record.pack, object);
            // The file records may not be read yet: the project names itself.
            if (status)
                status(tr("Parsing API response from CurseForge for '%1'...").arg(record.pack.name));
            record.type = flameResourceType(Json::requireIsType<int>(object, "classId", "modClassId"));
            // Reached only once the class was read too, so no half-filled record is stored. An
            // exception leaves the loop and keeps the projects inserted before it.
            projects.insert(id, std::move(record));
        }
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << document;
    }
    return projects;
}

void FileResolvingTask::applyProjects(Manifest& manifest, const ProjectRecords& projects)
{
    // Every file of a project takes its record, not only the first.
    for (File& file : manifest.files) {
        // A file whose project has no record keeps its defaults: an empty pack, the Unknown type
        // and the "mods" folder.
        const auto project = projects.constFind(file.projectId);
        if (project == projects.cend())
            continue;
        file.pack = project->pack;
        file.resourceType = project->type;
        // Class 17 gives WorldSave and moves the file to "saves". Class 6 gives Mod, any other
        // gives Unknown, and both leave the folder as it was.
        if (project->type == ModPlatform::ResourceType::WorldSave)
            file.targetFolder = "saves";
    }
}

}  // namespace Flame
