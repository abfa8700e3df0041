#include "BaseEntityLoadTask.h"

#include <utility>

#include <QCoreApplication>
#include <QFileInfo>

#include "archive/Hashing.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "meta/BaseEntity.h"
#include "meta/KeptBodyValidator.h"
#include "meta/MetaContext.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"
#include "net/HttpMetaCache.h"
#include "net/NetJob.h"
#include "util/Json.h"

namespace Meta {
namespace {
constexpr int g_bodyTries = 3;

// What the body says, or why it says nothing usable.
BaseEntityLoadTask::Reading readMetaBody(const QByteArray& data, const QString& what, BaseEntity::Reader reader)
{
    BaseEntityLoadTask::Reading reading;
    try {
        reading.apply = reader(Json::requireObject(Json::requireDocument(data, what), what));
    } catch (const Exception& e) {
        reading.error = e.cause();
    }
    return reading;
}

BaseEntityLoadTask::LocalCopy readMetaLocalCopy(const QString& path, bool readBytes, BaseEntity::Reader reader)
{
    BaseEntityLoadTask::LocalCopy copy;
    if (!QFileInfo::exists(path)) {
        copy.missing = true;
        return copy;
    }
    if (!readBytes)
        return copy;
    copy.read = true;
    QByteArray data;
    try {
        data = FS::read(path);
    } catch (const Exception& e) {
        copy.readError = e.cause();
        return copy;
    }
    copy.sha256 = Hashing::hash(data, Hashing::Sha256);
    if (reader)
        copy.reading = readMetaBody(data, path, reader);
    return copy;
}
}  // namespace

BaseEntityLoadTask::BaseEntityLoadTask(BaseEntity* entity, Net::Mode mode, bool forceReload)
    : Task(true), m_entity(entity), m_context(entity->context()), m_mode(mode), m_forceReload(forceReload)
{}

BaseEntityLoadTask::~BaseEntityLoadTask() = default;

bool BaseEntityLoadTask::canAbort() const
{
    // The local copy is looked at on the pool; that look is dropped.
    if (m_work.isRunning())
        return true;
    const Task* job = m_downloadJob.get();
    return job ? job->canAbort() : false;
}

bool BaseEntityLoadTask::abort()
{
    // Ended first: the job's own end, and the local copy's look, then find this task done.
    const bool looking = m_work.isRunning();
    Task::abort();
    m_work.requestStop();
    const bool jobAborted = m_downloadJob.abortAndAwaitEnd().value_or(false);
    return looking || jobAborted;
}

void BaseEntityLoadTask::forgetEntity()
{
    m_entity = nullptr;
    // Nothing is left to load it into.
    if (m_downloadJob.running())
        m_downloadJob.abortAndAwaitEnd();
}

void BaseEntityLoadTask::executeTask()
{
    if (!m_entity) {
        emitFailed(tr("The metadata entity no longer exists"));
        return;
    }
    const QString relative = m_entity->localFilename();
    m_localPath = m_entity->hasSafeName() ? FS::ConfinedPath(m_context.localFolder(), relative).path() : QString();
    if (m_localPath.isEmpty()) {
        qCritical() << "Refusing to load metadata file with an unsafe name:" << relative;
        emitFailed(tr("The metadata file name %1 is not a safe path").arg(relative));
        return;
    }

    const bool notLoaded = m_entity->m_loadStatus == BaseEntity::LoadStatus::NotLoaded;
    // A loaded copy with a known hash needs only to be there.
    const bool readBytes = notLoaded || m_entity->m_loadedSha256.isEmpty();
    if (readBytes)
        setStatus(tr("Loading local file"));
    // Only a copy not yet loaded is read into the entity.
    const BaseEntity::Reader reader = notLoaded ? m_entity->reader() : nullptr;
    m_work.start([path = m_localPath, readBytes, reader](
                     std::stop_token, PoolReporter&) { return readMetaLocalCopy(path, readBytes, reader); },
                 [this](const PoolOutcome<LocalCopy>& outcome) { localCopyRead(outcome); });
}

void BaseEntityLoadTask::localCopyRead(const PoolOutcome<LocalCopy>& outcome)
{
    // An abort ended the task while its copy was looked at: nothing is fetched for it.
    if (!isRunning())
        return;
    if (m_work.endStoppedOrThrown(outcome))
        return;
    const LocalCopy& copy = outcome.value;
    if (!m_entity) {
        emitFailed(tr("The metadata entity no longer exists"));
        return;
    }
    if (copy.missing) {
        decide(false);
        return;
    }
    if (!copy.read) {
        // Only a copy still loaded may go unread.
        decide(m_entity->m_loadStatus != BaseEntity::LoadStatus::NotLoaded && checkLocalCopy(nullptr));
        return;
    }
    if (!copy.readError.isEmpty()) {
        discardLocalCopy(copy.readError);
        decide(false);
        return;
    }
    m_entity->m_loadedSha256 = copy.sha256;
    decide(checkLocalCopy(&copy));
}

bool BaseEntityLoadTask::checkLocalCopy(const LocalCopy* copy)
{
    const QString expected = m_entity->m_expectedSha256;
    const QString loaded = m_entity->m_loadedSha256;
    const bool hashMatches = sameSha256(expected, loaded);
    if (m_mode == Net::Mode::Online && !expected.isEmpty() && !hashMatches) {
        // The copy stays on disk until a download that passes every check replaces it; that download must
        // not be answered with "not modified" for the copy the cache knows.
        qCritical().noquote()
            << QString("Unable to parse file %1: %2")
                   .arg(m_localPath, QString("Checksum mismatch, expected sha256: %1, got: %2").arg(expected, loaded));
        m_entity->m_loadStatus = BaseEntity::LoadStatus::NotLoaded;
        m_unconditionalFetch = true;
        return false;
    }
    if (m_entity->m_loadStatus != BaseEntity::LoadStatus::NotLoaded)
        return hashMatches;
    // Nothing is loaded, so the copy was read just now.
    Q_ASSERT(copy);
    // A copy that does not parse is never up to date, whatever its hash says: it is fetched again.
    if (!copy->reading.error.isEmpty()) {
        discardLocalCopy(copy->reading.error);
        return false;
    }
    copy->reading.apply(*m_entity);
    m_entity->m_loadStatus = BaseEntity::LoadStatus::Local;
    return hashMatches;
}

void BaseEntityLoadTask::discardLocalCopy(const QString& message)
{
    qCritical().noquote() << QString("Unable to parse file %1: %2").arg(m_localPath, message);
    m_discardLocalCopy = true;
    m_entity->m_loadStatus = BaseEntity::LoadStatus::NotLoaded;
}

void BaseEntityLoadTask::decide(bool hashMatches)
{
    if (std::exchange(m_discardLocalCopy, false)) {
        // Removed on the pool, and only then on to the download: a removal after it would take the new copy.
        m_work.start([path = m_localPath](std::stop_token, PoolReporter&) { return FS::deletePath(path); },
                     [this, hashMatches](const PoolOutcome<bool>& outcome) {
                         // An abort ended the task meanwhile and said so.
                         if (!isRunning())
                             return;
                         if (m_work.endStoppedOrThrown(outcome))
                             return;
                         if (!m_entity) {
                             emitFailed(tr("The metadata entity no longer exists"));
                             return;
                         }
                         decide(hashMatches);
                     });
        return;
    }
    const BaseEntity::LoadStatus status = m_entity->m_loadStatus;
    if (status != BaseEntity::LoadStatus::NotLoaded && m_mode == Net::Mode::Offline) {
        emitSucceeded();
        return;
    }
    const bool upToDate = m_entity->m_expectedSha256.isEmpty() ? status == BaseEntity::LoadStatus::Remote : hashMatches;
    if (upToDate && !m_forceReload) {
        emitSucceeded();
        return;
    }
    fetch();
}

void BaseEntityLoadTask::fetch()
{
    const Context& context = m_context;
    if (!context.network() || !context.metacache()) {
        emitFailed(tr("The metadata server cannot be reached: no network access is set up"));
        return;
    }
    const QString relative = m_entity->localFilename();
    const auto job =
        makeShared<NetJob>(QCoreApplication::translate("QObject", "Download of meta file %1").arg(relative),
                           context.net(), context.network());

    MetaEntry::Ptr entry = context.metacache()->revalidationEntry("meta", relative);
    if (m_forceReload || m_unconditionalFetch) {
        entry->setETag({});
        entry->setRemoteChangedTimestamp({});
    }

    auto download = Net::ApiDownload::makeCached(m_entity->url(), entry);
    // In this order: a body with the wrong hash is never kept.
    if (!m_entity->m_expectedSha256.isEmpty())
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha256, m_entity->m_expectedSha256));
    auto body = std::make_shared<std::optional<QByteArray>>();
    download->addValidator(new KeptBodyValidator(body));
    job->addNetAction(download);
    job->setAskRetry(false);

    m_downloadJob.set(job, Task::ChildSlot::Forward::Nothing);
    connect(job.get(), &NetJob::failed, this, [this](const QString& reason) { emitFailed(reason); });
    connect(job.get(), &NetJob::aborted, this, [this] {
        if (isRunning())
            emitAborted();
    });
    connect(job.get(), &NetJob::succeeded, this, [this, body, entry] {
        if (!m_entity) {
            emitFailed(tr("The metadata entity no longer exists"));
            return;
        }
        // No body came (not modified): what is loaded stands.
        if (!body->has_value()) {
            downloadRead({});
            return;
        }
        m_work.start([data = std::move(**body), what = m_entity->localFilename(), reader = m_entity->reader()](
                         std::stop_token, PoolReporter&) { return readMetaBody(data, what, reader); },
                     [this, entry](const PoolOutcome<Reading>& outcome) {
                         if (!isRunning())
                             return;
                         if (m_work.endStoppedOrThrown(outcome))
                             return;
                         if (outcome.value.error.isEmpty()) {
                             downloadRead(outcome.value.apply);
                             return;
                         }
                         dropDownload(entry, outcome.value.error);
                     });
    });
    connect(job.get(), &NetJob::progress, this, &BaseEntityLoadTask::setProgress);
    connect(job.get(), &NetJob::stepProgress, this, &BaseEntityLoadTask::propagateStepProgress);
    connect(job.get(), &NetJob::status, this, &BaseEntityLoadTask::setStatus);
    connect(job.get(), &NetJob::details, this, &BaseEntityLoadTask::setDetails);
    job->start();
}

void BaseEntityLoadTask::downloadRead(const BaseEntity::Applier& apply)
{
    if (!m_entity) {
        emitFailed(tr("The metadata entity no longer exists"));
        return;
    }
    if (apply)
        apply(*m_entity);
    m_entity->m_loadStatus = BaseEntity::LoadStatus::Remote;
    m_entity->m_loadedSha256 = m_entity->m_expectedSha256;
    emitSucceeded();
}

void BaseEntityLoadTask::dropDownload(const MetaEntry::Ptr& entry, const QString& message)
{
    qWarning().noquote() << QString("Unable to parse response for %1: %2").arg(m_localPath, message);
    // The cache forgets the body, and the file goes on the pool, before anything else: the next fetch is
    // unconditional.
    if (HttpMetaCache* cache = m_context.metacache())
        cache->evictEntry(entry);
    m_unconditionalFetch = true;
    m_work.start([path = entry->getFullPath()](std::stop_token, PoolReporter&) { return FS::deletePath(path); },
                 [this](const PoolOutcome<bool>& outcome) {
                     if (!isRunning())
                         return;
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     // As often as a download tries again a body its checks refuse.
                     if (++m_unreadableBodies < g_bodyTries && m_entity) {
                         fetch();
                         return;
                     }
                     emitFailed(tr("The metadata server sent a file that cannot be read"));
                 });
}
}  // namespace Meta
