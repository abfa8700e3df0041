/*
 * Looks for newer CurseForge files for a set of resources. One network job fetches each resource's
 * file list, the lists are read in bulk mostly on the pool, and each result becomes an offer, a
 * failure or a blocked file that has no download address. Changelogs are fetched alongside and
 * written into the offers. Once all lists are read and the changelog requests are over, the
 * request failures are reported, the offers are handed over, and the blocked files' project pages
 * are looked up before the task succeeds. Results are tied to resources by their position in
 * m_resources, which must not change during a run.
 */
#include "FlameCheckUpdate.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include "modplatform/flame/FlameModIndex.h"
#include "modplatform/flame/FlamePlatform.h"
#include "net/ApiDownload.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "resources/Resource.h"
#include "util/Json.h"

namespace {
// Empty when the bytes are not valid JSON; the error's offset and the whole answer are then logged
// after the given context text.
std::optional<QJsonDocument> parseFlameCheckReply(const QByteArray& response, const char* context)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(response, &error);
    if (error.error == QJsonParseError::NoError)
        return document;
    qWarning() << context << error.offset << "reason:" << error.errorString();
    qWarning() << response;
    return std::nullopt;
}

// Reads a project's file list and picks its newest suitable file; runs on the pool.
void readFlameFileList(ModPlatform::IndexedPack& pack,
                       bool& readable,
                       std::optional<ModPlatform::IndexedVersion>& latest,
                       const QByteArray& response,
                       const QList<ModPlatform::ModLoaderType>& loaders,
                       ModPlatform::ModLoaderTypes recordedLoaders)
{
    const std::optional<QJsonDocument> document =
        parseFlameCheckReply(response, "Error while parsing JSON response from latest mod version at");
    // Tells an answer that is not JSON from one that simply holds no suitable file, so that
    // offerLatest can give a different reason for each.
    readable = document.has_value();
    if (!readable)
        return;
    // Valid JSON of an unexpected shape is only logged: readable stays true and the choice below
    // is made from whatever versions the pack holds.
    try {
        QJsonArray files = Json::requireIsType<QJsonArray>(Json::requireObject(*document), "data");
        FlameMod::loadIndexedPackVersions(pack, files);
    } catch (const Json::JsonException& e) {
        qCritical() << "Failed to parse response from a version request." << e.cause();
        qDebug() << *document;
    }
    latest = FlameAPI::getLatestVersion(pack.versions, loaders, recordedLoaders, !loaders.isEmpty());
}
}  // namespace

FlameCheckUpdate::FlameCheckUpdate(const Net::Context& net,
                                   const QList<Resource*>& resources,
                                   const std::vector<Version>& gameVersions,
                                   QList<ModPlatform::ModLoaderType> loaders,
                                   ResourceFolderModel* resourceModel)
    : CheckUpdateTask(net, resources, gameVersions, std::move(loaders), resourceModel), m_api(net)
{}

// Runs one job as the current step and calls next once it has ended. The task's steps are chained
// through here, one job at a time.
void FlameCheckUpdate::runJob(Task::Ptr job, std::function<void()> next)
{
    m_currentJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &Task::progress, this, &Task::setProgress);
    connect(job.get(), &Task::stepProgress, this,
            [this](const TaskStepProgress& step) { propagateStepProgress(step); });
    connect(job.get(), &Task::details, this, &Task::setDetails);
    // Listening to finished, not succeeded, makes next run after a failed job too, so one failed
    // request does not stop the whole check. If this task has already ended, for example by an
    // abort, next is not called.
    connect(job.get(), &Task::finished, this, [this, next] {
        if (!isRunning())
            return;
        // Held until this handler returns; the last release deletes the job through the event loop.
        const Task::Ptr ended = m_currentJob.take();
        // The slot was emptied just before, so next may start another job through runJob at once.
        next();
    });
    job->start();
}

void FlameCheckUpdate::executeTask()
{
    setStatus(tr("Preparing resources for CurseForge..."));
    // One query serves every resource; only the project id changes.
    ResourceAPI::VersionSearchArgs query;
    query.pack = std::make_shared<ModPlatform::IndexedPack>();
    query.mcVersions = m_gameVersions;
    for (int index = 0; index < m_resources.size(); ++index) {
        Resource* resource = m_resources.at(index);
        // A null resource or one without metadata has no project to ask about and is skipped
        // without a signal.
        const auto metadata = resource ? resource->metadata() : nullptr;
        if (!metadata)
            continue;
        query.pack->projectId = metadata->projectId.toString();
        const std::optional<QString> address = m_api.getVersionsURL(query);
        // A project id that gives no address fails its own resource, and the others go on.
        if (!address) {
            emit checkFailed(resource, tr("The resource's CurseForge project id is not valid."));
            continue;
        }
        // The resource's position is stored with its address because skipped resources make the
        // two lists differ: if the second of three has no metadata, the entries hold positions 0
        // and 2.
        m_listAddresses.append({index, *address});
    }
    // The job starts with twice the larger of the connection limit and 6 requests: a limit of 4
    // gives 12, a limit of 10 gives 20, or fewer if there are fewer addresses.
    auto job = makeShared<NetJob>("Get latest versions", m_net);
    job->setAskRetry(false);
    // The first requests go out at once; each list that ends adds the next one, so the job never runs dry.
    addListRequests(*job, 2 * qMax(m_net.numberOfConcurrentDownloads(), 6));
    runJob(job, [this] {
        // Set before the two calls below: it lets readQueuedLists take a remainder smaller than a
        // full bulk, and afterListsRead does nothing without it.
        m_listsFetched = true;
        readQueuedLists();
        afterListsRead();
    });
}

// Adds up to count requests to the job. m_nextListAddress only moves forward, so each address is
// requested once, and past the last one the call does nothing.
void FlameCheckUpdate::addListRequests(NetJob& job, qsizetype count)
{
    for (; count > 0 && m_nextListAddress < m_listAddresses.size(); --count) {
        const auto& list = m_listAddresses.at(m_nextListAddress++);
        const int index = list.first;
        auto [request, response] = Net::ApiDownload::makeByteArray(QUrl(list.second));
        QByteArray* const buffer = response;
        connect(request.get(), &Task::succeeded, this, [this, index, buffer] {
            // If the request had failed before and now succeeds, the noted failure is dropped and
            // not reported.
            m_requestFailures.remove(index);
            queueFileList(index, *buffer);
            addNextListRequest();
        });
        // The failure is only noted here; reportRequestFailures tells it after all lists are
        // settled.
        connect(request.get(), &Task::failed, this, [this, index](const QString& reason) {
            m_requestFailures.insert(index, reason);
            addNextListRequest();
        });
        job.addNetAction(request);
    }
}

// Keeps the number of open list requests steady by adding one for each that ends. After the lists
// are fetched the current job may be one for changelogs or projects, so the flag keeps list
// requests out of it.
void FlameCheckUpdate::addNextListRequest()
{
    // Runs before the job counts the ended request, so the job is still going.
    auto* job = m_listsFetched ? nullptr : qobject_cast<NetJob*>(m_currentJob.get());
    if (job && job->isRunning())
        addListRequests(*job, 1);
}

bool FlameCheckUpdate::abort()
{
    return abortCheck(m_reading);
}

void FlameCheckUpdate::queueFileList(int index, const QByteArray& response)
{
    if (!isRunning())
        return;
    const Resource* resource = m_resources.at(index);
    const auto metadata = resource->metadata();
    // The reader on the pool gets copies of the few values it needs, so it never touches a
    // Resource, which belongs to this thread.
    m_unreadLists.append({index, response, resource->name(), metadata->slug, metadata->projectId, metadata->loaders});
    readQueuedLists();
}

// Reads each list into a fresh pack of its own, later shared by the download and the dependency
// entry. It uses nothing but its arguments, so it can run on the pool or directly. A stop is
// noticed between two lists and gives a shorter result.
QList<FlameCheckUpdate::ReadFileList> FlameCheckUpdate::readFileLists(const QList<FileList>& lists,
                                                                      const QList<ModPlatform::ModLoaderType>& loaders,
                                                                      const std::stop_token& stop)
{
    QList<ReadFileList> read;
    read.reserve(lists.size());
    for (const FileList& list : lists) {
        if (stop.stop_requested())
            break;
        ReadFileList& entry = read.emplaceBack();
        entry.index = list.index;
        entry.pack = std::make_shared<ModPlatform::IndexedPack>();
        entry.pack->name = list.name;
        entry.pack->slug = list.slug;
        entry.pack->projectId = list.projectId;
        entry.pack->provider = ModPlatform::ResourceProvider::FLAME;
        readFlameFileList(*entry.pack, entry.readable, entry.latest, list.body, loaders, list.recordedLoaders);
    }
    return read;
}

// Decides whether the waiting lists are read now, and where. Only one reading runs at a time;
// lists that arrive meanwhile gather in m_unreadLists, and the end of that reading calls this
// again.
void FlameCheckUpdate::readQueuedLists()
{
    if (m_reading.isRunning() || m_unreadLists.isEmpty())
        return;
    // Lists are read in bulk: a run per list would cost the event loop more than the reading.
    constexpr qsizetype bulk = 16;
    // While addresses are still to be requested, 15 waiting lists keep waiting and the 16th starts
    // a reading. Once the last address is in the job, any number will do, or a remainder would
    // never be read.
    const bool allAsked = m_listsFetched || m_nextListAddress == m_listAddresses.size();
    if (m_unreadLists.size() < bulk && !allAsked)
        return;
    // The last few, once every request is in the job, are read as they come: waking a pool thread then costs
    // more than a small list takes to read.
    constexpr qsizetype smallList = 64 * 1024;
    // This path does not call afterListsRead. The end of the job and the end of a reading, the
    // places where the lists can become complete, call it themselves.
    if (allAsked && m_unreadLists.size() == 1 && m_unreadLists.first().body.size() <= smallList) {
        QList<ReadFileList> read = readFileLists(std::exchange(m_unreadLists, {}), m_loaderList, {});
        offerRead(read);
        return;
    }
    // The queue is emptied into the reading, so each list is read once and new arrivals start a
    // new queue.
    m_reading.start([lists = std::exchange(m_unreadLists, {}), loaders = m_loaderList](
                        std::stop_token stop, PoolReporter&) { return readFileLists(lists, loaders, stop); },
                    [this](PoolOutcome<QList<ReadFileList>> outcome) {
                        if (!isRunning() || m_reading.endStoppedOrThrown(outcome))
                            return;
                        offerRead(outcome.value);
                        // Lists that came during the reading are started first; afterListsRead
                        // then sees the running reading and waits for it.
                        readQueuedLists();
                        afterListsRead();
                    });
}

void FlameCheckUpdate::offerRead(QList<ReadFileList>& read)
{
    for (ReadFileList& list : read)
        offerLatest(list);
    // The status is set once per batch, with the last resource's name. A reading that was cut
    // short may be empty, and then there is no last entry.
    if (!read.isEmpty()) {
        const QString name = m_resources.at(read.last().index)->name();
        setStatus(tr("Parsing the API response from CurseForge for '%1'...").arg(name));
    }
}

// Sorts one read list into its outcome: a failure, a blocked file, or an offer with its changelog
// request. A resource that is already up to date gets no offer, but its dependencies are still
// recorded.
void FlameCheckUpdate::offerLatest(ReadFileList& read)
{
    Resource* resource = m_resources.at(read.index);
    if (!read.readable) {
        emit checkFailed(resource, tr("The answer of CurseForge could not be read."));
        return;
    }
    const std::optional<ModPlatform::IndexedVersion>& latest = read.latest;
    if (!latest || !latest->projectId.isValid()) {
        emit checkFailed(resource, noValidVersionReason(*resource));
        return;
    }

    const auto metadata = resource->metadata();
    const bool sameFile = latest->fileId.toString() == metadata->fileId.toString();
    // A resource recorded but not installed gets an offer even when its recorded file is still the
    // newest.
    const bool missing = resource->status() == ResourceStatus::NOT_INSTALLED;
    // Digests of two algorithms never compare equal; then the file ids tell whether it is the installed file.
    const bool changed = !metadata->hash.isEmpty() && metadata->hashFormat == latest->hashAlgorithm
                             ? metadata->hash != latest->hash
                             : !sameFile;
    // Without a download address the file cannot be fetched here. The file id is kept to build its
    // page address later, and the early return means that neither an offer nor a dependency entry
    // is made.
    if (latest->downloadUrl.isEmpty() && (!sameFile || missing)) {
        m_blockedFiles.insert(resource, latest->fileId.toString());
        return;
    }
    if (changed || missing) {
        auto download = makeShared<ResourceDownloadTask>(m_net, read.pack, *latest, m_resourceModel, true,
                                                         QStringLiteral("update"));
        // The empty string is the place of the changelog, which requestChangelog fills in when the
        // answer arrives. The offer goes in first, so that the answer finds it under the same
        // index.
        m_offers.insert(read.index, {read.pack->name, metadata->hash, oldVersionOf(*resource), latest->displayName,
                                     latest->releaseType, QString(), ModPlatform::ResourceProvider::FLAME, download,
                                     resource->enabled()});
        requestChangelog(read.index, *latest);
    }
    m_dependencies.append(std::make_shared<GetModDependenciesTask::PackDependency>(read.pack, *latest));
}

void FlameCheckUpdate::requestChangelog(int index, const ModPlatform::IndexedVersion& file)
{
    auto [request, response] =
        Net::ApiDownload::makeByteArray(QUrl(m_api.modFileChangelogUrl(file.projectId.toInt(), file.fileId.toInt())));
    QByteArray* const buffer = response;
    // A changelog that cannot be had leaves the row without one.
    connect(request.get(), &Task::succeeded, this, [this, index, buffer] {
        const std::optional<QJsonDocument> document =
            parseFlameCheckReply(*buffer, "Error while parsing JSON response from Flame::FileChangelog at");
        // The offer is looked up when the answer comes, so no reference to it has to stay valid
        // while the request runs.
        auto offer = m_offers.find(index);
        if (document && offer != m_offers.end())
            offer->changelog = document->object().value("data").toString();
    });
    // The changelogs share the job's connections instead of waiting for its last list.
    auto* job = m_listsFetched ? nullptr : qobject_cast<NetJob*>(m_currentJob.get());
    // Lists read after their job has ended find no running job to join; their changelogs wait for
    // the second job that afterListsRead starts.
    if (job && job->isRunning())
        job->addNetAction(request);
    else
        m_lateChangelogs.append(request);
}

// Called at the end of the list job and of each reading on the pool, in whichever order they come.
// Only a call that finds the job ended, no reading running and no list waiting goes on, and only
// once.
void FlameCheckUpdate::afterListsRead()
{
    if (!m_listsFetched || m_listsSettled || m_reading.isRunning() || !m_unreadLists.isEmpty())
        return;
    m_listsSettled = true;
    // The failures come first because collectBlockedMods may end the task at once.
    const auto lastStep = [this] {
        reportRequestFailures();
        collectBlockedMods();
    };
    if (m_lateChangelogs.isEmpty()) {
        lastStep();
        return;
    }
    auto job = makeShared<NetJob>("Get changelogs", m_net);
    job->setAskRetry(false);
    for (const Net::NetRequest::Ptr& request : std::exchange(m_lateChangelogs, {}))
        job->addNetAction(request);
    runJob(job, lastStep);
}

void FlameCheckUpdate::reportRequestFailures()
{
    for (auto it = m_requestFailures.cbegin(); it != m_requestFailures.cend(); ++it)
        emit checkFailed(m_resources.at(it.key()), it.value());
    m_requestFailures.clear();
}

// Hands over the offers and then deals with the blocked files. It must run after the last
// changelog job, since the answers are written into m_offers and would find nothing once it is
// cleared.
void FlameCheckUpdate::collectBlockedMods()
{
    for (auto& offer : m_offers)
        m_updates.push_back(std::move(offer));
    m_offers.clear();

    // Several resources can belong to one project, and each id is asked for once: blocked files of
    // projects 10, 20 and 10 give the ids 10 and 20, with two resources under 10.
    QStringList ids;
    QMap<QString, QList<Resource*>> byProject;
    for (auto it = m_blockedFiles.cbegin(); it != m_blockedFiles.cend(); ++it) {
        const QString id = it.key()->metadata()->projectId.toString();
        if (!byProject.contains(id))
            ids.append(id);
        byProject[id].append(it.key());
    }
    if (ids.isEmpty()) {
        emitSucceeded();
        return;
    }
    // One id and several ids use different requests with differently shaped answers: a single
    // object under "data", or an array. The reading below has to be told which, and byProject has
    // exactly one entry per id.
    auto [job, response] = ids.size() == 1 ? m_api.getProject(ids.first(), true) : m_api.getProjects(ids);
    if (!job) {
        reportUnreachedBlocked();
        emitSucceeded();
        return;
    }
    QByteArray* const buffer = response;
    // Stays without a value unless the request succeeds, which tells a failed request from one
    // that succeeded with an empty answer.
    auto answer = std::make_shared<std::optional<QByteArray>>();
    connect(job.get(), &Task::succeeded, this, [buffer, answer] { *answer = *buffer; });
    // However the request ends, every blocked resource is reported, with the address when it was had.
    runJob(job, [this, answer, byProject] {
        if (!answer->has_value()) {
            reportUnreachedBlocked();
            emitSucceeded();
            return;
        }
        // The answer carries every project's full entry: it is read on the pool.
        m_reading.start([response = std::move(**answer), single = byProject.size() == 1](
                            std::stop_token, PoolReporter&) { return readBlockedProjects(response, single); },
                        [this, byProject](PoolOutcome<QList<BlockedProject>> outcome) {
                            if (!isRunning() || m_reading.endStoppedOrThrown(outcome))
                                return;
                            // The order matters: reportBlocked removes each resource it reports
                            // with its page, and the next call reports the rest without one. The
                            // other way round, every address would be lost.
                            reportBlocked(outcome.value, byProject);
                            reportUnreachedBlocked();
                            emitSucceeded();
                        });
    });
}

QList<FlameCheckUpdate::BlockedProject> FlameCheckUpdate::readBlockedProjects(const QByteArray& response, bool single)
{
    const std::optional<QJsonDocument> document =
        parseFlameCheckReply(response, "Error while parsing JSON response from Flame projects task at");
    if (!document)
        return {};
    QJsonArray entries;
    try {
        const QJsonObject root = Json::requireObject(*document);
        // The lone project is wrapped in an array so that one loop serves both shapes.
        if (single)
            entries.append(Json::requireIsType<QJsonObject>(root, "data"));
        else
            entries = Json::requireIsType<QJsonArray>(root, "data");
    } catch (const Json::JsonException& e) {
        qDebug() << e.cause();
        qDebug() << *document;
        return {};
    }
    QList<BlockedProject> projects;
    for (const QJsonValue& value : std::as_const(entries)) {
        // Each project has its own try, so a malformed entry is logged and skipped while the
        // others are kept.
        try {
            QJsonObject entry = Json::requireIsType<QJsonObject>(value, "Project");
            // The number becomes text, as the keys of byProject are: the id 123 is found under
            // "123".
            const QString id = QString::number(Json::requireIsType<int>(entry, "id"));
            ModPlatform::IndexedPack project;
            FlameMod::loadIndexedPack(project, entry);
            projects.append({id, project.websiteUrl});
        } catch (const Json::JsonException& e) {
            qDebug() << e.cause();
            qDebug() << entries;
        }
    }
    return projects;
}

void FlameCheckUpdate::reportBlocked(const QList<BlockedProject>& projects,
                                     const QMap<QString, QList<Resource*>>& byProject)
{
    // A project that was not asked for has no resources in byProject and is passed over.
    for (const BlockedProject& project : projects) {
        for (Resource* resource : byProject.value(project.id)) {
            // A resource already reported is no longer in the map, so a project appearing twice in
            // the answer does not report it twice.
            const auto blocked = m_blockedFiles.constFind(resource);
            if (blocked == m_blockedFiles.cend())
                continue;
            setStatus(tr("Parsing API response from CurseForge for '%1'...").arg(resource->name()));
            // Both values go in with one arg call, so a percent sequence in the page address, such
            // as %20, is not taken for a place marker.
            const QUrl address(QString("%1/download/%2").arg(project.websiteUrl, *blocked));
            // An empty page address leaves only a path like "/download/123", which has no scheme;
            // the failure is then reported without an address.
            const bool web = address.isValid() && (address.scheme() == "https" || address.scheme() == "http");
            emit checkFailed(resource, blockedReason(), web ? address : QUrl());
            m_blockedFiles.remove(resource);
        }
    }
}

QString FlameCheckUpdate::blockedReason()
{
    return tr("Resource has a new update available, but is not downloadable using CurseForge.");
}

void FlameCheckUpdate::reportUnreachedBlocked()
{
    // The member is emptied before the signals go out, so a repeated call reports nothing twice.
    const auto left = std::exchange(m_blockedFiles, {});
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        emit checkFailed(it.key(), blockedReason());
}

// The task is returned unstarted; the caller connects to it and starts it.
shared_qobject_ptr<CheckUpdateTask> ModPlatform::FlamePlatform::createUpdateCheck(const UpdateCheckArgs& args) const
{
    return makeShared<FlameCheckUpdate>(args.net, args.resources, args.gameVersions, args.loaders, args.folder);
}
