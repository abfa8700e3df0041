/*
 * Looks files up on one platform by hash and writes a metadata record for those it knows. The
 * constructors fill m_pendingByHash, directly or through the hashing task, which must have ended
 * before this task starts. From there the path is precheck, version request, project requests,
 * writers and applyWrites, with answers parsed on the pool in between. A resource leaves the map
 * once its ready or failed signal is due, and what remains at the end fails. Failed look-ups still
 * end the task as succeeded: the signals carry the failure.
 */
#include "EnsureMetadataTask.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <optional>
#include <utility>

#include "archive/Hashing.h"
#include "filesystem/StagedBatch.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceAPI.h"
#include "modplatform/packwiz/Packwiz.h"
#include "modplatform/packwiz/PackwizWriteTask.h"
#include "resources/HashBatchTask.h"
#include "resources/Resource.h"
#include "tasks/ConcurrentTask.h"

namespace {
// The JSON document, or nothing with two warnings, the parser's text among them.
std::optional<QJsonDocument> parseLookupReply(const QByteArray& response, const char* context)
{
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(response, &parseError);
    if (parseError.error == QJsonParseError::NoError)
        return document;
    qWarning() << context << parseError.offset << "reason:" << parseError.errorString();
    qWarning() << response;
    return std::nullopt;
}
// What a version answer says, read on the pool: the versions found under the keys asked and the keys the platform
// says it does not know; `unreadable` when the answer is no JSON.
struct LookupVersions
{
    bool unreadable = false;
    QMap<QString, ModPlatform::IndexedVersion> found;
    QStringList unknown;
};

LookupVersions readLookupVersions(const QByteArray& response,
                                  const QStringList& keys,
                                  const ModPlatform::Platform& platform)
{
    LookupVersions result;
    // Names the platform and the kind of request, so that a parse warning in the log can be traced
    // to its source.
    const QByteArray context =
        QByteArray("Error while parsing JSON response from ") + platform.id() + "::CurrentVersions at";
    const std::optional<QJsonDocument> document = parseLookupReply(response, context.constData());
    if (!document) {
        result.unreadable = true;
        return result;
    }
    result.found = platform.readLookupVersions(*document, keys, &result.unknown);
    return result;
}

// What a projects answer says, read on the pool; nothing when the answer is no JSON.
std::optional<QList<ModPlatform::LookedUpProject>> readLookupProjects(const QByteArray& response,
                                                                      bool single,
                                                                      const ModPlatform::Platform& platform)
{
    const QByteArray context =
        QByteArray("Error while parsing JSON response from ") + platform.id() + " projects task at";
    const std::optional<QJsonDocument> document = parseLookupReply(response, context.constData());
    if (!document)
        return std::nullopt;
    // The flag tells the reader which shape to expect: the answer to a request for one project or
    // to one for a list of ids.
    return platform.readLookupProjects(*document, single);
}
}  // namespace

// The other constructors delegate to this one. m_client is built from m_platform, not from the
// moved argument, so m_platform has to be declared before m_client in the class. Without a
// platform the client is null.
EnsureMetadataTask::EnsureMetadataTask(const Net::Context& net, QDir indexFolder, PlatformPtr platform)
    : Task(true)
    , m_net(net)
    , m_platform(std::move(platform))
    , m_client(m_platform ? m_platform->createClient(net) : nullptr)
    , m_indexFolder(std::move(indexFolder))
{}

// Returns true when the calling constructor must stop because there is no platform. The resources
// wait in m_refused, since nobody can be connected to the signals during construction; executeTask
// fails them and, with an empty map, ends before it touches m_platform.
bool EnsureMetadataTask::refuseWithoutPlatform(const QList<Resource*>& resources)
{
    if (m_platform)
        return false;
    for (Resource* resource : resources) {
        if (resource)
            m_refused.append(resource);
    }
    return true;
}

EnsureMetadataTask::EnsureMetadataTask(const Net::Context& net,
                                       Resource* resource,
                                       QDir indexFolder,
                                       PlatformPtr platform)
    : EnsureMetadataTask(net, QList<Resource*>{resource}, std::move(indexFolder), std::move(platform), 1)
{}

EnsureMetadataTask::EnsureMetadataTask(const Net::Context& net,
                                       const QList<Resource*>& resources,
                                       QDir indexFolder,
                                       PlatformPtr platform,
                                       int concurrency)
    : EnsureMetadataTask(net, std::move(indexFolder), std::move(platform))
{
    if (refuseWithoutPlatform(resources))
        return;
    // A count of zero or less means the default width of six.
    const int width = concurrency > 0 ? concurrency : 6;
    auto hashing = makeShared<ConcurrentTask>("MakeHashesTask", width);
    // These two lists and the file facts run in parallel: index i stands for the same file in all
    // three, and the slices below rely on it.
    QList<Resource*> hashed;
    QStringList paths;
    // A file that went or changed since the folder read it fails alone, before any request asks about it.
    QList<FileFacts> unchanged;
    for (Resource* resource : resources) {
        // A file that is no valid resource is told so when the look-up starts, rather than never.
        if (resource && resource->type() != ResourceType::FOLDER && !resource->valid())
            m_refused.append(resource);
        // Null entries and folders drop out here without being refused, so no signal is sent for
        // them.
        if (!isHashable(resource))
            continue;
        hashed.append(resource);
        paths.append(resource->fileinfo().absoluteFilePath());
        unchanged.append(resource->fileFacts());
    }
    // A few slices per thread: the threads stay busy to the end, and the event loop hears of each slice.
    const qsizetype slice = std::max<qsizetype>(1, (paths.size() + 4 * width - 1) / (4 * width));
    // The platform names the algorithm, because the digests become the keys it is asked about.
    const Hashing::Algorithm algorithm = Hashing::algorithmFromString(m_platform->lookupHashType());
    // With 100 files and a width of 6 the slice is (100 + 23) / 24 = 5 files, which makes twenty
    // batches. The lower bound of 1 keeps the step above zero; with no files the loop does not
    // run.
    for (qsizetype first = 0; first < paths.size(); first += slice) {
        auto batch = makeShared<HashBatchTask>(paths.mid(first, slice), algorithm, unchanged.mid(first, slice));
        const QList<Resource*> sliceResources = hashed.mid(first, slice);
        // The handler captures the bare pointer: a shared one, stored in the batch's own
        // connection, would keep the batch alive through itself.
        HashBatchTask* const raw = batch.get();
        connect(raw, &Task::succeeded, this, [this, raw, sliceResources] {
            const QStringList& digests = raw->results();
            for (qsizetype i = 0; i < sliceResources.size(); ++i) {
                // value() gives an empty digest for an index past the end, so a short result list
                // counts as a failure of the files it leaves out. Those were not yet put in the
                // map, hence Keep.
                const QString digest = digests.value(i);
                if (digest.isEmpty()) {
                    emitFail(sliceResources.at(i), {}, RemoveFromList::Keep);
                    continue;
                }
                // Files with the same content share one hash and so one entry. The check keeps a
                // resource that was passed twice from being listed twice.
                QList<Resource*>& list = m_pendingByHash[digest];
                if (!list.contains(sliceResources.at(i)))
                    list.append(sliceResources.at(i));
            }
        });
        connect(raw, &Task::failed, this, [this, sliceResources] {
            for (Resource* resource : sliceResources)
                emitFail(resource, {}, RemoveFromList::Keep);
        });
        hashing->addTask(batch);
    }
    // The group is stored here, not started. Until it has run, the map holds none of these files.
    m_hashing = hashing;
}

EnsureMetadataTask::EnsureMetadataTask(const Net::Context& net,
                                       const QHash<QString, Resource*>& resources,
                                       QDir indexFolder,
                                       PlatformPtr platform)
    : EnsureMetadataTask(net, std::move(indexFolder), std::move(platform))
{
    if (refuseWithoutPlatform(resources.values()))
        return;
    for (auto it = resources.cbegin(); it != resources.cend(); ++it) {
        // The platform turns the given hash into the form it is looked up under. Two given hashes
        // can end up under the same key, so this constructor fills lists as well.
        const std::optional<QString> key = m_platform->lookupKey(it.key());
        if (!key) {
            qWarning() << "Not looking up a resource under a malformed hash:" << it.key();
            m_refused.append(it.value());
            continue;
        }
        QList<Resource*>& list = m_pendingByHash[*key];
        if (!list.contains(it.value()))
            list.append(it.value());
    }
}

EnsureMetadataTask::~EnsureMetadataTask()
{
    // Qt drops the connections in the base destructor, when the members of this class are already
    // gone. Cutting them here keeps an aborted writer from calling a handler that uses those
    // members.
    stopWriters();
}

bool EnsureMetadataTask::isHashable(const Resource* resource)
{
    return resource && resource->valid() && resource->type() != ResourceType::FOLDER;
}

// Searches the map entry by entry, for callers that have a resource but not its key. The result is
// empty when the resource is not pending.
QString EnsureMetadataTask::getExistingHash(Resource* resource) const
{
    for (auto it = m_pendingByHash.cbegin(); it != m_pendingByHash.cend(); ++it) {
        if (it.value().contains(resource))
            return it.key();
    }
    return {};
}

// Does the bookkeeping shared by emitReady and emitFail and returns whether the signal may be
// sent. Keep is for resources that are not in the map, either because they were never added or
// because the caller has already taken the map away. A null resource under a known key drops that
// whole entry and sends nothing.
bool EnsureMetadataTask::settle(Resource* resource, QString key, RemoveFromList remove)
{
    if (!resource) {
        qCritical() << "Tried to settle a null resource.";
        if (!key.isEmpty())
            m_pendingByHash.remove(key);
        return false;
    }
    if (remove == RemoveFromList::Remove) {
        if (key.isEmpty())
            key = getExistingHash(resource);
        auto it = m_pendingByHash.find(key);
        if (it != m_pendingByHash.end()) {
            // An entry goes with its last resource. So a key in the map has at least one file
            // waiting for it, which the requests and the status text in executeTask depend on.
            it->removeAll(resource);
            if (it->isEmpty())
                m_pendingByHash.erase(it);
        }
    }
    // After an abort the map is still kept in order, but no signal goes out.
    return !m_aborted;
}

void EnsureMetadataTask::emitReady(Resource* resource, QString key, RemoveFromList remove)
{
    if (!settle(resource, std::move(key), remove))
        return;
    qDebug() << QString("Generated metadata for %1").arg(resource->name());
    emit metadataReady(resource);
}

void EnsureMetadataTask::emitFail(Resource* resource, QString key, RemoveFromList remove)
{
    if (!settle(resource, std::move(key), remove))
        return;
    qDebug() << QString("Failed to generate metadata for %1").arg(resource->name());
    emit metadataFailed(resource);
}

void EnsureMetadataTask::executeTask()
{
    setStatus(tr("Checking if resources have metadata..."));
    // Clears what a run builds up. m_pendingByHash is left alone, because it is the input that the
    // constructors or the hashing prepared.
    m_versionReply.clear();
    m_foundVersions.clear();
    m_pendingWrites.clear();
    m_pendingWriteOf.clear();
    m_handedWrites = 0;
    m_writers.clear();
    m_writing = false;
    m_projectReplies.clear();
    m_projectsStepEnded = false;
    m_projectsAnswered = false;

    // The list is emptied before the signals go out, so a refused resource is reported once.
    const QList<Resource*> refused = std::exchange(m_refused, {});
    for (Resource* resource : refused)
        emitFail(resource, {}, RemoveFromList::Keep);
    precheck();

    // Nothing left to ask about: no request at all.
    if (m_pendingByHash.isEmpty()) {
        // This ends the task as succeeded, for example when the files already have their metadata.
        finishLeftovers();
        return;
    }

    Task::Ptr step = versionsTask();
    const QString providerName = m_platform->readableName();
    // No job means that the platform could not be asked at all, so the files fail together with
    // one reason.
    if (!step) {
        failAll(tr("Could not ask %1 about the files.").arg(providerName));
        return;
    }

    if (m_pendingByHash.size() > 1)
        setStatus(tr("Requesting metadata information from %1...").arg(providerName));
    else
        setStatus(tr("Requesting metadata information from %1 for '%2'...")
                      .arg(providerName, m_pendingByHash.first().first()->name()));
    runStep(step, &EnsureMetadataTask::versionsStage);
}

// Settles what needs no request. The order of the checks matters: an invalid folder fails, while a
// valid one counts as ready without metadata.
void EnsureMetadataTask::precheck()
{
    // The loop below goes over a copy, because emitReady and emitFail take entries out of the map.
    QList<std::pair<QString, Resource*>> snapshot;
    for (auto it = m_pendingByHash.cbegin(); it != m_pendingByHash.cend(); ++it) {
        for (Resource* resource : it.value())
            snapshot.append({it.key(), resource});
    }
    for (const auto& [key, resource] : snapshot) {
        if (!resource) {
            emitFail(resource, key);
            continue;
        }
        if (!resource->valid()) {
            qDebug() << "Resource" << resource->name() << "is invalid!";
            // Metadata from another provider does not count: such a file stays pending and is
            // looked up on this platform.
            emitFail(resource, key);
        } else if (resource->status() != ResourceStatus::NO_METADATA && resource->metadata() &&
                   resource->metadata()->provider == m_platform->provider()) {
            qDebug() << "Resource" << resource->name() << "already has metadata!";
            emitReady(resource, key);
        } else if (resource->type() == ResourceType::FOLDER) {
            emitReady(resource, key);
        }
    }
}

// Starts a request and goes on to the next stage when it finishes. With FailsAll a failed step
// ends the whole look-up. With FailsItsOwn the next stage runs regardless, because the handlers
// set up in projectsTask deal with the failed requests.
void EnsureMetadataTask::runStep(Task::Ptr step, void (EnsureMetadataTask::*next)(), StepFailure onFailure)
{
    m_currentStep.set(step, Task::ChildSlot::Forward::Nothing);
    connect(step.get(), &Task::finished, this, [this, next, onFailure] {
        if (m_aborted || !isRunning())
            return;
        // Held until this handler returns; the last release deletes the step through the event loop.
        const Task::Ptr ended = m_currentStep.take();
        if (!ended)
            return;
        if (!ended->wasSuccessful() && onFailure == StepFailure::FailsAll) {
            const QString reason = ended->failReason();
            failAll(reason.isEmpty() ? tr("The request to %1 failed.").arg(m_platform->readableName()) : reason);
            return;
        }
        (this->*next)();
    });
    // Started after the connection is made, so a step that ends inside start() is still heard.
    step->start();
}

void EnsureMetadataTask::versionsStage()
{
    // An answer about thousands of files is megabytes of JSON: it is read on the pool, so the event loop goes on.
    m_reading.start([reply = std::exchange(m_versionReply, {}), keys = m_pendingByHash.keys(), platform = m_platform](
                        std::stop_token, PoolReporter&) { return readLookupVersions(reply, keys, *platform); },
                    [this](PoolOutcome<LookupVersions> outcome) {
                        // The look-up can have been aborted while the pool was reading; its result
                        // is then dropped.
                        if (m_aborted || !isRunning())
                            return;
                        // An exception on the pool and an unreadable answer both end the look-up,
                        // since without versions there are no projects to ask about.
                        if (outcome.end == PoolEnd::Threw) {
                            failAll(outcome.error);
                            return;
                        }
                        if (outcome.value.unreadable) {
                            failAll(tr("The answer of %1 could not be read.").arg(m_platform->readableName()));
                            return;
                        }
                        for (auto it = outcome.value.found.cbegin(); it != outcome.value.found.cend(); ++it)
                            m_foundVersions.insert(it.key(), it.value());
                        // Files the platform says it does not know fail now; those it is silent about fail with
                        // the leftovers.
                        for (const QString& hash : std::as_const(outcome.value.unknown)) {
                            // value() returns a copy of the list, so the loop stays valid while
                            // emitFail changes the entry.
                            const QList<Resource*> resources = m_pendingByHash.value(hash);
                            for (Resource* resource : resources)
                                emitFail(resource, hash);
                        }
                        projectStage();
                    });
}

void EnsureMetadataTask::projectStage()
{
    Task::Ptr step = projectsTask();
    // There is no step when no file was recognised or no request could be made. What is still
    // pending then fails as leftovers.
    if (!step) {
        finishLeftovers();
        return;
    }
    // Each request fails its own projects' resources; the others go on to their records.
    runStep(step, &EnsureMetadataTask::projectsAnswered, StepFailure::FailsItsOwn);
}

// The common end of a look-up that ran its course. The map is emptied before the signals, so a
// slot that reacts to one finds nothing pending, and the task then succeeds even if none of the
// files got a record.
void EnsureMetadataTask::finishLeftovers()
{
    const auto pending = std::exchange(m_pendingByHash, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        for (Resource* resource : it.value())
            emitFail(resource, it.key(), RemoveFromList::Keep);
    }
    if (isRunning())
        emitSucceeded();
}

// Ends the look-up for one shared reason: a failed signal per pending resource, then lookupFailed
// with the whole list, then success. Resources settled earlier are not in that list.
void EnsureMetadataTask::failAll(const QString& reason)
{
    const auto pending = std::exchange(m_pendingByHash, {});
    QList<Resource*> failed;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        for (Resource* resource : it.value()) {
            emitFail(resource, it.key(), RemoveFromList::Keep);
            failed.append(resource);
        }
    }
    stopWriters();
    // A slot called above can have aborted the task, which must not be ended twice.
    if (!isRunning())
        return;
    emit lookupFailed(reason, failed);
    emitSucceeded();
}

// Fails the resources behind one request and lets the look-up go on. Hashes settled in the
// meantime have no resources in the map; if that holds for all of them, lookupFailed is not sent.
void EnsureMetadataTask::failRequest(const QStringList& hashes, const QString& reason)
{
    if (m_aborted || !isRunning())
        return;
    QList<Resource*> failed;
    for (const QString& hash : hashes) {
        const QList<Resource*> resources = m_pendingByHash.value(hash);
        for (Resource* resource : resources) {
            emitFail(resource, hash);
            failed.append(resource);
        }
    }
    if (!failed.isEmpty())
        emit lookupFailed(reason, failed);
}

bool EnsureMetadataTask::abort()
{
    if (!isRunning())
        return true;
    // Set before anything is stopped, so that handlers called by the stops below see it and
    // return.
    m_aborted = true;
    // Nobody hears of a resource again.
    disconnect(this, &EnsureMetadataTask::metadataReady, nullptr, nullptr);
    disconnect(this, &EnsureMetadataTask::metadataFailed, nullptr, nullptr);
    const bool stopped = m_currentStep.abort();
    // The readers started here ignore the stop token, so a reading in progress may still deliver
    // its result. The check at the top of its handler discards it.
    m_reading.requestStop();
    stopWriters();
    m_pendingByHash.clear();
    if (isRunning())
        emitAborted();
    return stopped;
}

Task::Ptr EnsureMetadataTask::versionsTask()
{
    auto [job, response] = m_platform->lookupVersions(m_net, m_pendingByHash.keys());
    if (!job)
        return nullptr;
    // The answer is copied out as soon as the job succeeds, because runStep lets go of the job
    // after its finished handler and nothing here keeps the buffer beyond that. versionsStage
    // needs this copy made before it runs.
    QByteArray* const buffer = response;
    connect(job.get(), &Task::succeeded, this, [this, buffer] { m_versionReply = *buffer; });
    return job;
}

Task::Ptr EnsureMetadataTask::projectsTask()
{
    // Keyed by the hashes asked, so a file that is not its version's primary one still finds its resource.
    QMap<QString, QString> hashOfProject;
    // Turns the found versions round, from project to hash, because the project answers name
    // projects while the map is keyed by hash. Files settled since the version answer are left
    // out.
    for (auto it = m_foundVersions.cbegin(); it != m_foundVersions.cend(); ++it) {
        const QString projectId = it.value().projectId.toString();
        if (!projectId.isEmpty() && m_pendingByHash.contains(it.key()))
            hashOfProject.insert(projectId, it.key());
    }
    // A normal answer for files from elsewhere: nothing more to ask.
    if (hashOfProject.isEmpty()) {
        qDebug() << "None of the files is known to" << m_platform->id();
        return nullptr;
    }

    const auto readWhenAnswered = [this, hashOfProject](const Task::Ptr& job, QByteArray* buffer, bool single,
                                                        const QStringList& ids) {
        // The hashes of this one request, so that its failure touches no files of another batch.
        QStringList hashes;
        for (const QString& id : ids)
            hashes.append(hashOfProject.value(id));
        connect(job.get(), &Task::succeeded, this, [this, buffer, single, hashOfProject, hashes] {
            if (m_aborted)
                return;
            // Answers can arrive faster than they are read, so they queue here with what is needed
            // to match them to files later.
            m_projectReplies.append({*buffer, single, hashOfProject, hashes});
            readNextProjects();
        });
        connect(job.get(), &Task::finished, this, [this, raw = job.get(), hashes] {
            if (raw->wasSuccessful())
                return;
            const QString reason = raw->failReason();
            failRequest(hashes,
                        reason.isEmpty() ? tr("The request to %1 failed.").arg(m_platform->readableName()) : reason);
        });
    };
    const QStringList ids = hashOfProject.keys();
    if (ids.size() == 1) {
        auto [job, response] = m_client->getProject(ids.first(), true);
        if (!job)
            return nullptr;
        readWhenAnswered(job, response, true, ids);
        return job;
    }

    // At least 1, or the loop below would not advance. With 250 ids and a batch of 100 there are
    // three requests, of 100, 100 and 50 ids.
    const int batchSize = std::max(1, m_platform->lookupProjectBatch());
    QList<Task::Ptr> batches;
    for (qsizetype first = 0; first < ids.size(); first += batchSize) {
        const QStringList batchIds = ids.mid(first, batchSize);
        auto [job, response] = m_client->getProjects(batchIds);
        // The files of a batch without a job stay pending and fail with the leftovers.
        if (!job)
            continue;
        readWhenAnswered(job, response, false, batchIds);
        batches.append(job);
    }
    // A lone batch is returned as it is; a group is needed only for several.
    if (batches.size() <= 1)
        return batches.isEmpty() ? nullptr : batches.first();
    auto all = makeShared<ConcurrentTask>(QString::fromLatin1(m_platform->id()) + "::GetProjectBatches");
    for (const Task::Ptr& batch : std::as_const(batches))
        all->addTask(batch);
    return all;
}

// Called when an answer arrives and again when a reading ends. It does nothing while the pool is
// busy, so the queue drains one answer at a time in order of arrival.
void EnsureMetadataTask::readNextProjects()
{
    if (m_reading.isRunning() || m_projectReplies.isEmpty())
        return;
    // A batch answer of a few hundred projects is megabytes of JSON: the pool reads them one at a time.
    ProjectsReply reply = m_projectReplies.takeFirst();
    m_reading.start(
        [body = std::move(reply.body), single = reply.single, platform = m_platform](std::stop_token, PoolReporter&) {
            return readLookupProjects(body, single, *platform);
        },
        [this, hashOfProject = reply.hashOfProject,
         hashes = reply.hashes](PoolOutcome<std::optional<QList<ModPlatform::LookedUpProject>>> outcome) {
            if (m_aborted || !isRunning())
                return;
            // The value is empty when the answer was no JSON. Then, as after an exception, the
            // files of this request fail and the other answers are still read.
            if (outcome.end == PoolEnd::Returned && outcome.value)
                applyProjects(*outcome.value, hashOfProject);
            else
                failRequest(hashes, outcome.end == PoolEnd::Threw
                                        ? outcome.error
                                        : tr("The answer of %1 could not be read.").arg(m_platform->readableName()));
            // Writing can begin here, before the remaining project answers are in.
            handOverWrites();
            // The end of the request step and the end of the last reading can come in either
            // order. If the step ended first, projectsAnswered returned early and has to be called
            // again from here.
            if (m_projectsStepEnded && m_projectReplies.isEmpty())
                projectsAnswered();
            else
                readNextProjects();
        });
}

void EnsureMetadataTask::applyProjects(const QList<ModPlatform::LookedUpProject>& projects,
                                       const QMap<QString, QString>& hashOfProject)
{
    for (const ModPlatform::LookedUpProject& project : projects) {
        const QString hash = hashOfProject.value(project.id);
        const QList<Resource*> resources = hash.isEmpty() ? QList<Resource*>() : m_pendingByHash.value(hash);
        // Either the project was not asked about in this request or its files have been settled
        // meanwhile; there is nothing to attach it to.
        if (resources.isEmpty()) {
            qWarning() << "Invalid project id from the API response.";
            continue;
        }
        setStatus(
            tr("Parsing API response from %1 for '%2'...").arg(m_platform->readableName(), resources.first()->name()));
        // The project was named in the answer but without usable data, so no record can be written
        // for its files.
        if (!project.pack) {
            for (Resource* resource : resources)
                emitFail(resource, hash);
            continue;
        }
        // The writer gives the record to the first copy whose file is still the one that was hashed.
        updateMetadata(*project.pack, m_foundVersions.value(hash), resources, hash);
    }
}

// Queues one record per project. m_pendingWriteOf stores positions in m_pendingWrites, so that
// list may only grow until applyWrites clears both.
void EnsureMetadataTask::updateMetadata(const ModPlatform::IndexedPack& pack,
                                        const ModPlatform::IndexedVersion& version,
                                        const QList<Resource*>& copies,
                                        const QString& hash)
{
    const QString key = QString::fromLatin1(m_platform->id()) + pack.projectId.toString();
    const auto queued = m_pendingWriteOf.constFind(key);
    // A project that comes again replaces its queued record while that still waits. With
    // m_handedWrites at 4, the entry at position 4 can be replaced, but the one at 3 already
    // belongs to a writer.
    if (queued != m_pendingWriteOf.cend()) {
        // A write already handed to a writer stays as it is.
        if (*queued >= m_handedWrites)
            m_pendingWrites[*queued] = {key, pack, version, copies, hash};
        return;
    }
    m_pendingWriteOf.insert(key, m_pendingWrites.size());
    m_pendingWrites.append({key, pack, version, copies, hash});
}

void EnsureMetadataTask::handOverWrites()
{
    // The files of the projects in hand are written while the other project answers are still coming.
    if (m_aborted || !isRunning() || m_writing || m_handedWrites == m_pendingWrites.size())
        return;
    // One writer at a time, with one sync's worth of the records that came meanwhile: a slow disk makes fewer and
    // larger syncs rather than more waiting in line.
    const qsizetype last = std::min(m_handedWrites + StagedBatch::largestBatch(), m_pendingWrites.size());
    // m_handedWrites is the boundary between records given to a writer and those waiting. With 10
    // records queued, 4 handed over and a batch limit of 5, this writer gets positions 4 to 8 and
    // the boundary moves to 9.
    WriterSlot slot;
    QList<PackwizWriteTask::Record> records;
    QList<QList<PackwizWriteTask::Source>> sources;
    // The writer checks on the pool that each file is still the one that was hashed.
    for (qsizetype i = m_handedWrites; i < last; ++i) {
        const PendingWrite& write = m_pendingWrites.at(i);
        records.append({write.pack, write.version});
        // Sources follow the order of the records, and the copies within them the order of
        // write.copies. applyWrites uses the writer's chosen index to find the resource again.
        QList<PackwizWriteTask::Source>& copies = sources.emplaceBack();
        for (const Resource* copy : write.copies) {
            // The record names the enabled file, whatever state the file is in now.
            QString fileName = copy->fileinfo().fileName();
            if (fileName.endsWith(Resource::disabledSuffix))
                fileName.chop(Resource::disabledSuffix.size());
            copies.append({copy->fileFacts(), fileName});
        }
        // The slot keeps its own copy of the writes, at the same positions as the writer's
        // records.
        slot.writes.append(write);
    }
    m_handedWrites = last;
    ModPlatform::PlatformRegistry own;
    own.add(m_platform);
    slot.writer =
        makeShared<PackwizWriteTask>(m_indexFolder, records, std::move(own), m_diskChanges, std::move(sources));
    // The handler remembers a position, since m_writers can move its slots when it grows.
    const qsizetype index = m_writers.size();
    const shared_qobject_ptr<PackwizWriteTask> writer = slot.writer;
    m_writers.append(std::move(slot));
    // Set before start(), so a writer that ends inside that call resets it afterwards and not
    // before.
    m_writing = true;
    PackwizWriteTask* const raw = writer.get();
    connect(raw, &Task::finished, this, [this, raw, index] {
        m_writing = false;
        if (m_aborted || !isRunning())
            return;
        if (!raw->wasSuccessful()) {
            // Only this writer's records are missing; the other writers' stand.
            const QList<PendingWrite> writes = std::exchange(m_writers[index].writes, {});
            QList<Resource*> failed;
            for (const PendingWrite& write : writes) {
                for (Resource* copy : write.copies)
                    emitFail(copy, write.hash);
                failed += write.copies;
            }
            emit lookupFailed(raw->failReason(), failed);
        }
        // The next writer is started before the check for the end, so m_writing is set again if
        // records are still waiting.
        handOverWrites();
        finishWritesWhenDone();
    });
    writer->start();
}

// The handlers are cut off before the abort, so that a writer that ends because of it does not
// report failures or start another writer.
void EnsureMetadataTask::stopWriters()
{
    for (const WriterSlot& slot : std::as_const(m_writers)) {
        disconnect(slot.writer.get(), nullptr, this, nullptr);
        if (slot.writer->isRunning())
            slot.writer->abort();
    }
}

// Runs when the request step ends, and possibly again after the last reading. m_projectsStepEnded
// says that the requests are over; m_projectsAnswered says that their answers have been read as
// well.
void EnsureMetadataTask::projectsAnswered()
{
    m_projectsStepEnded = true;
    // The last answers are still read on the pool; their end comes back here.
    if (m_reading.isRunning() || !m_projectReplies.isEmpty())
        return;
    m_projectsAnswered = true;
    if (m_pendingWrites.isEmpty()) {
        finishLeftovers();
        return;
    }
    setStatus(tr("Writing metadata..."));
    handOverWrites();
    finishWritesWhenDone();
}

// Called after a writer ends and after the projects are answered; whichever comes last finds the
// conditions met. They ensure that no more records can come, none is waiting and no writer is at
// work.
void EnsureMetadataTask::finishWritesWhenDone()
{
    if (m_projectsAnswered && !m_writing && m_handedWrites == m_pendingWrites.size() && isRunning())
        applyWrites();
}

void EnsureMetadataTask::applyWrites()
{
    // The local list keeps the writers alive while the references into their results are used
    // below.
    const QList<WriterSlot> writers = std::exchange(m_writers, {});
    m_pendingWrites.clear();
    m_pendingWriteOf.clear();
    m_handedWrites = 0;
    QList<std::pair<Resource*, QString>> stale;
    QStringList staleSlugs;
    for (const WriterSlot& slot : writers) {
        const QList<Packwiz::V1::Mod>& written = slot.writer->written();
        const QList<qsizetype>& chosen = slot.writer->chosenSources();
        const QList<bool>& changed = slot.writer->sourcesChanged();
        for (qsizetype i = 0; i < slot.writes.size(); ++i) {
            // value() covers results shorter than the list of writes: a missing record is a
            // default one, and a missing choice becomes -1.
            const Packwiz::V1::Mod record = written.value(i);
            const PendingWrite& write = slot.writes.at(i);
            // The index of the copy that the record was written for, or -1 for none, in which case
            // the copies all fail. With three copies and an index of 1, copy 0 fails, copy 1 gets
            // the record and copy 2 stays pending until finishLeftovers fails it.
            const qsizetype at = chosen.value(i, -1);
            // The copies before the one written for changed since they were hashed; those after it stay pending.
            for (qsizetype copy = 0; copy < (at < 0 ? write.copies.size() : at); ++copy)
                emitFail(write.copies.at(copy), write.hash);
            if (at < 0)
                continue;
            Resource* const resource = write.copies.at(at);
            const bool fileChanged = changed.value(i);
            // A record that does not read back counts as missing.
            if (!record.isValid()) {
                // A changed file explains a missing record, so the error is logged only when the
                // file stayed the same.
                if (!fileChanged)
                    qCritical() << "Failed to generate metadata at last step!";
                emitFail(resource, write.hash);
                continue;
            }
            // The file went or changed while its record was written: the record goes again.
            if (fileChanged) {
                // The resource stays pending until the record is deleted; its failed signal is
                // sent after that.
                stale.append({resource, write.hash});
                staleSlugs.append(record.slug);
                continue;
            }
            // Set before the signal, so that a listener finds the metadata in place.
            resource->setMetadata(record, m_platform);
            emitReady(resource, write.hash);
        }
    }
    if (stale.isEmpty()) {
        finishLeftovers();
        return;
    }
    // The task keeps running until the deletions are done. The work gets copies of the folder and
    // the slugs and does not touch this object.
    m_diskChanges.run(
        this,
        [folder = m_indexFolder, staleSlugs] {
            bool all = true;
            // The deletion stands before the && so that it runs for each slug, even after one has
            // failed.
            for (const QString& slug : staleSlugs)
                all = Packwiz::V1::deleteModIndex(folder, slug) && all;
            return all;
        },
        [this, stale](bool) {
            // The result of the deletions is not used: the files changed, so their resources fail
            // either way.
            if (m_aborted || !isRunning())
                return;
            for (const auto& [resource, hash] : stale)
                emitFail(resource, hash);
            finishLeftovers();
        });
}
