/*
 * Finds newer Modrinth versions of installed resources by the digests of their files. executeTask
 * fills m_hashToResource, then the check runs as a loop of callbacks: checkNextLoader starts a
 * pass, the answer is parsed on the pool, offerSomeUpdates works through it in slices and calls
 * checkNextLoader again. That map is the shared state: offerUpdate takes resolved digests out, so
 * later passes ask only about the rest, and finishCheck reports what is left. checkNextLoader,
 * checkVersionsResponse and offerSomeUpdates test isRunning first, because the check may have
 * ended while they waited.
 */
#include "ModrinthCheckUpdate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <algorithm>

#include "archive/Hasher.h"
#include "modplatform/ResourceProvider.h"
#include "modplatform/modrinth/ModrinthPackIndex.h"
#include "modplatform/modrinth/ModrinthPlatform.h"
#include "resources/Resource.h"
#include "tasks/ConcurrentTask.h"
#include "util/Json.h"

namespace {
// A bulk answer, read: the newest version under each digest asked that has one, or why the answer did not read.
struct ModrinthUpdateAnswer
{
    std::optional<QString> error;
    QHash<QString, ModPlatform::IndexedVersion> versions;
};

// Runs on a pool thread, so it works only on its arguments and touches no member of the task.
// Problems come back in the error field instead of as an exception.
ModrinthUpdateAnswer readModrinthUpdateAnswer(const QByteArray& response,
                                              const QStringList& digests,
                                              const QString& hashType,
                                              const QString& loaderFilter)
{
    ModrinthUpdateAnswer result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning() << "Error while parsing JSON response from ModrinthCheckUpdate at" << parseError.offset
                   << "reason:" << parseError.errorString();
        qWarning() << response;
        result.error = ModrinthCheckUpdate::tr("Modrinth answered with something unreadable.");
        return result;
    }
    // A document that is valid JSON but no object gives an empty object here, and so an answer
    // without versions.
    const QJsonObject answers = document.object();
    try {
        for (const QString& digest : digests) {
            // A digest that is missing from the answer also becomes an empty object and is left
            // out of the result; offerUpdate takes that as "no version in this pass".
            QJsonObject object = answers.value(digest).toObject();
            if (!object.isEmpty())
                result.versions.insert(digest, Modrinth::loadIndexedPackVersion(object, hashType, loaderFilter));
        }
    } catch (const Json::JsonException& e) {
        qWarning() << "Unexpected update answer from Modrinth:" << e.cause();
        result.error = ModrinthCheckUpdate::tr("Modrinth answered with something unreadable.");
        // One bad entry spoils the whole answer, so the versions read before it are dropped and
        // the result holds either an error or versions, not both.
        result.versions.clear();
    }
    return result;
}

// The name of the lowest flag set: a data pack folder's {DataPack} names no loader of the loader list.
QString lowestLoaderName(ModPlatform::ModLoaderTypes loaders)
{
    const int bits = loaders.toInt();
    // ANDing a number with its negative keeps the lowest set bit: for 12 (binary 1100) this gives
    // 4 (binary 0100). Zero has no such bit and yields an empty name.
    return bits ? ModPlatform::getModLoaderAsString(ModPlatform::ModLoaderType(bits & -bits)) : QString();
}
}  // namespace

// Extends the loader list with fallback loaders: those recorded by the resources' metadata but not
// among the instance's own. With an instance list of Fabric and resources that record Fabric and
// Quilt, the list becomes Fabric, Quilt and m_instanceLoaderCount stays 1. A concurrency of zero
// or less falls back to 6.
ModrinthCheckUpdate::ModrinthCheckUpdate(const Net::Context& net,
                                         const QList<Resource*>& resources,
                                         const std::vector<Version>& gameVersions,
                                         QList<ModPlatform::ModLoaderType> loaders,
                                         ResourceFolderModel* resourceModel,
                                         int concurrency)
    : CheckUpdateTask(net, resources, gameVersions, std::move(loaders), resourceModel)
    , m_api(net)
    , m_hashType(ModPlatform::ModrinthPlatform::digests().first())
    , m_concurrency(concurrency > 0 ? concurrency : 6)
{
    // An empty list must stay empty, because checkNextLoader takes it as the sign to run a single
    // pass without a loader.
    if (m_loaderList.isEmpty())
        return;
    // Taken before the fallback loaders are appended; afterwards the list no longer shows where
    // the instance's own loaders end.
    m_instanceLoaderCount = m_loaderList.size();
    ModPlatform::ModLoaderTypes recorded;
    for (const Resource* resource : m_resources) {
        if (const auto metadata = resource ? resource->metadata() : nullptr)
            recorded |= metadata->loaders;
    }
    for (const ModPlatform::ModLoaderType loader : std::as_const(m_loaderList))
        recorded &= ~ModPlatform::ModLoaderTypes(loader);
    m_loaderList.append(ModPlatform::modLoaderTypesToList(recorded));
}

void ModrinthCheckUpdate::advance()
{
    setProgress(getProgressValue() + 1, getProgressTotal());
}

void ModrinthCheckUpdate::executeTask()
{
    setStatus(tr("Preparing resources for Modrinth..."));
    // A pass that sends a request and gets its answer advances twice, so two loaders make 2 * 2 +
    // 1 = 5 steps, and the single pass without loaders makes 3.
    setProgress(0, m_loaderList.isEmpty() ? 3 : 2 * m_loaderList.size() + 1);
    m_passFailures.clear();
    m_requestFailureOf.clear();

    auto hashing = makeShared<ConcurrentTask>("MakeModrinthHashesTask", m_concurrency);
    bool anyHasher = false;
    for (Resource* resource : m_resources) {
        const auto metadata = resource ? resource->metadata() : nullptr;
        // Resources without metadata are passed over silently, so a resource that gets into
        // m_hashToResource had metadata at this point.
        if (!metadata)
            continue;
        // A recorded digest that is no hexadecimal text could not be sent; the file is hashed instead.
        if (metadata->hashFormat == m_hashType && ModrinthAPI::isHexDigest(metadata->hash)) {
            m_hashToResource.insert(metadata->hash, resource);
            continue;
        }
        auto hasher = Hashing::createHasher(resource->fileinfo().absoluteFilePath(), m_hashType);
        connect(hasher.get(), &Hashing::Hasher::resultsReady, this,
                [this, resource](const QString& digest) { m_hashToResource.insert(digest, resource); });
        // Left out of the look-up, and told why; the others are still checked.
        connect(hasher.get(), &Task::failed, this,
                [this, resource] { emit checkFailed(resource, tr("Failed to generate hash")); });
        hashing->addTask(hasher);
        anyHasher = true;
    }
    // With no file to hash, the first pass starts at once instead of waiting for an empty group of
    // tasks to finish.
    if (!anyHasher) {
        checkNextLoader();
        return;
    }
    // Listens to finished and not to succeeded, so that a file that could not be hashed does not
    // keep the others from being looked up. The connection is made before start, so the end of the
    // hashing cannot be missed.
    connect(hashing.get(), &Task::finished, this, [this] {
        if (isRunning())
            checkNextLoader();
    });
    m_currentJob.set(hashing, Task::ChildSlot::Forward::Nothing);
    hashing->start();
}

bool ModrinthCheckUpdate::abort()
{
    return abortCheck(m_reading);
}

// Chooses the next step after hashing and after each pass: finish if nothing is left to resolve,
// else ask for the next loader, else finish. It must be called once per pass, since every call may
// send a new request.
void ModrinthCheckUpdate::checkNextLoader()
{
    if (!isRunning())
        return;
    if (m_hashToResource.isEmpty()) {
        finishCheck();
        return;
    }
    if (m_loaderIndex < m_loaderList.size()) {
        getUpdateModsForLoader(ModPlatform::ModLoaderTypes(m_loaderList.at(m_loaderIndex)),
                               m_instanceLoaderCount < m_loaderIndex);
        return;
    }
    // The index is 0 only before the first pass, so the pass without a loader runs once and the
    // next call falls through to finishCheck.
    if (m_loaderList.isEmpty() && m_loaderIndex == 0) {
        getUpdateModsForLoader(std::nullopt, false);
        return;
    }
    finishCheck();
}

void ModrinthCheckUpdate::finishCheck()
{
    // Both maps are moved into locals before the first signal is emitted, so the members are
    // already empty whatever a receiver does.
    const auto left = std::exchange(m_hashToResource, {});
    // A resource that a failed request left unresolved, and no later pass answered, is reported with that
    // request's reason.
    const QHash<QString, QString> reasonOf = std::exchange(m_requestFailureOf, {});
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        emit checkFailed(it.value(), reasonOf.value(it.key(), noValidVersionReason(*it.value())));
    // A failure is a warning only where the report does not already list each of its resources with it.
    for (const auto& [reason, digests] : std::exchange(m_passFailures, {})) {
        // Example: a pass about A and B fails with "timeout" and a later pass resolves A. A is
        // then missing from the report, so the list does not cover that failure and it is logged
        // as a warning. If both stay unresolved with "timeout" as their last reason, the report
        // says it all.
        const bool listed = std::all_of(digests.cbegin(), digests.cend(), [&](const QString& digest) {
            return left.contains(digest) && reasonOf.value(digest) == reason;
        });
        if (!listed)
            logWarning(reason);
    }
    emitSucceeded();
}

void ModrinthCheckUpdate::getUpdateModsForLoader(std::optional<ModPlatform::ModLoaderTypes> loader,
                                                 bool forceModLoaderCheck)
{
    // Counted up before anything else, so that each way out of this pass, be it no hashes, no job,
    // a failure or an answer, goes on to the next loader and not to this one again.
    ++m_loaderIndex;
    setStatus(tr("Waiting for the API response from Modrinth..."));
    advance();

    QStringList hashes;
    for (auto it = m_hashToResource.cbegin(); it != m_hashToResource.cend(); ++it) {
        // A forced pass asks only about resources whose metadata records this loader; the others
        // stay in the map unresolved.
        if (loader && forceModLoaderCheck) {
            const auto metadata = it.value()->metadata();
            if (!metadata || !(metadata->loaders & *loader))
                continue;
        }
        hashes.append(it.key());
    }
    if (hashes.isEmpty()) {
        checkNextLoader();
        return;
    }

    auto [job, response] = m_api.latestVersions(hashes, m_hashType, m_gameVersions, loader);
    if (!job) {
        passFailed(tr("Could not ask Modrinth about the installed files."), hashes);
        return;
    }
    QByteArray* const buffer = response;
    connect(job.get(), &Task::succeeded, this, [this, buffer, loader, hashes] {
        // Asked and answered: an earlier failed pass no longer decides about these.
        for (const QString& digest : hashes)
            m_requestFailureOf.remove(digest);
        checkVersionsResponse(*buffer, loader);
    });
    connect(job.get(), &Task::failed, this, [this, hashes](const QString& reason) {
        // A failure that arrives after the check has ended must not start another pass.
        if (isRunning())
            passFailed(reason.isEmpty() ? tr("The request to Modrinth failed.") : reason, hashes);
    });
    m_currentJob.set(job, Task::ChildSlot::Forward::Nothing);
    job->start();
}

void ModrinthCheckUpdate::passFailed(const QString& reason, const QStringList& digests)
{
    // The other passes still run; what none of them resolves is reported at the end.
    qWarning().noquote() << reason;
    m_passFailures.append({reason, digests});
    // A later failure overwrites the reason of an earlier one, so the last failed pass is the one
    // reported for a digest.
    for (const QString& digest : digests)
        m_requestFailureOf.insert(digest, reason);
    checkNextLoader();
}

void ModrinthCheckUpdate::checkVersionsResponse(const QByteArray& response,
                                                std::optional<ModPlatform::ModLoaderTypes> loader)
{
    if (!isRunning())
        return;
    setStatus(tr("Parsing the API response from Modrinth..."));
    advance();

    const QString loaderFilter = loader ? lowestLoaderName(*loader) : QString();
    // An answer about hundreds of files is read on the pool, so a check running beside this one goes on.
    m_reading.start([response, digests = m_hashToResource.keys(), hashType = m_hashType, loaderFilter](
                        std::stop_token,
                        PoolReporter&) { return readModrinthUpdateAnswer(response, digests, hashType, loaderFilter); },
                    [this](PoolOutcome<ModrinthUpdateAnswer> outcome) {
                        if (!isRunning() || m_reading.endStoppedOrThrown(outcome))
                            return;
                        // Unlike a failed request, which only moves on to the next pass, an
                        // unreadable answer fails the whole check.
                        if (outcome.value.error) {
                            emitFailed(*outcome.value.error);
                            return;
                        }
                        offerUpdates(std::move(outcome.value.versions));
                    });
}

void ModrinthCheckUpdate::offerUpdates(QHash<QString, ModPlatform::IndexedVersion> versions)
{
    m_answered = std::move(versions);
    // A copy of the keys, because offerUpdate removes entries from m_hashToResource while this
    // list is being worked off.
    m_unoffered = m_hashToResource.keys();
    offerSomeUpdates();
}

void ModrinthCheckUpdate::offerSomeUpdates()
{
    if (!isRunning())
        return;
    // A row's download task takes a while to build; hundreds at once would hold up the replies of a check
    // running beside this one, so the rest waits for the next turn of the event loop.
    constexpr qint64 sliceNs = 1000000;
    QElapsedTimer slice;
    slice.start();
    while (!m_unoffered.isEmpty()) {
        if (slice.nsecsElapsed() >= sliceNs) {
            // m_answered and m_unoffered keep the state between turns, so the queued call carries
            // on with the next digest.
            QMetaObject::invokeMethod(this, &ModrinthCheckUpdate::offerSomeUpdates, Qt::QueuedConnection);
            return;
        }
        offerUpdate(m_unoffered.takeFirst());
    }
    m_answered.clear();
    checkNextLoader();
}

// Taking the digest out of m_hashToResource is what marks it resolved. The early returns for a
// missing version or an empty download URL leave it in, so a later pass can still answer it or
// finishCheck reports it.
void ModrinthCheckUpdate::offerUpdate(const QString& digest)
{
    Resource* resource = m_hashToResource.value(digest);
    if (!resource)
        return;
    const auto found = m_answered.constFind(digest);
    if (found == m_answered.cend()) {
        qDebug() << "Mod" << resource->name() << "got an empty response. Hash:" << digest;
        return;
    }
    const ModPlatform::IndexedVersion& version = *found;
    if (version.downloadUrl.isEmpty()) {
        qCritical() << "Modrinth mod without download url!" << version.fileName;
        return;
    }
    const auto metadata = resource->metadata();
    auto pack = std::make_shared<ModPlatform::IndexedPack>();
    pack->name = resource->name();
    pack->slug = metadata->slug;
    pack->projectId = metadata->projectId;
    pack->provider = ModPlatform::ResourceProvider::MODRINTH;

    // A version whose digest equals the installed file's is no update. A different one is offered
    // only if it is preferred, but a resource that is not installed gets its download in either
    // case.
    if ((version.hash != digest && version.preferred) || resource->status() == ResourceStatus::NOT_INSTALLED) {
        auto download =
            makeShared<ResourceDownloadTask>(m_net, pack, version, m_resourceModel, true, QStringLiteral("update"));
        m_updates.push_back({resource->name(), digest, oldVersionOf(*resource), version.versionNumber,
                             version.releaseType, version.changelog, ModPlatform::ResourceProvider::MODRINTH, download,
                             resource->enabled()});
    }
    // Recorded for up-to-date resources too, not only for those with an update, so their
    // dependencies can be looked at as well.
    m_dependencies.append(std::make_shared<GetModDependenciesTask::PackDependency>(pack, version));
    m_hashToResource.remove(digest);
}

shared_qobject_ptr<CheckUpdateTask> ModPlatform::ModrinthPlatform::createUpdateCheck(const UpdateCheckArgs& args) const
{
    return makeShared<ModrinthCheckUpdate>(args.net, args.resources, args.gameVersions, args.loaders, args.folder,
                                           args.concurrency);
}
