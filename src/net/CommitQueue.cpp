#include "CommitQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <mutex>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "filesystem/StagedBatch.h"
#include "net/StagedDrop.h"
#include "net/ThreadReceiver.h"
#include "platform/FileFacts.h"
#include "platform/ThreadHandOff.h"
#include "platform/WritebackStarter.h"
#include "tasks/Task.h"

namespace Net {
namespace {
// A round starts once this many files wait; while a round runs the next one grows, so a slow disk gets fewer,
// larger batches.
constexpr std::size_t g_smallestBatch = 16;
// Bodies in memory, waiting or with the writer; past this the job fetches no more until some are written.
constexpr qint64 g_largestWaitingBodyBytes = 64 * 1024 * 1024;
// Smaller files are not worth a call of their own to start their way to the disk.
constexpr qint64 g_commitWritebackSize = 64 * 1024;
// Fewer files than this take their names on one thread: a hand-off to the pool costs more.
constexpr qsizetype g_filesPerPublishPart = 128;
// The writer takes the bodies waiting once there are this many, or this many bytes of them: each of its runs costs
// the job's thread a hand-off to the pool and one back, more than writing a small file costs the pool.
constexpr std::size_t g_fewestBodiesAhead = 8;
constexpr qint64 g_bodyBytesAhead = 1024 * 1024;

// Each file of a batch is open until the batch lands, and so is each waiting file, whether the job or the
// writer wrote it: the batches running, as many waiting from the job as one batch holds and as many written ahead
// as one round takes, each of the file system's bound for one batch.
std::size_t largestCommitBatch()
{
    return std::size_t(StagedBatch::largestBatch());
}

struct Failure
{
    QString target;
    QString error;
};

struct BodyToWrite
{
    QString target;
    QList<QByteArray> body;
};

// Why the file could not be written, in the player's words; the system's text goes to the log.
QString writeFailure(const StagedFile& file)
{
    qCWarning(taskNetLogC) << "Writing" << file.target() << "failed:" << file.errorString();
    return FS::fileWriteErrorText(file);
}

// On the pool: a staged file holding the body, or null with the reason.
std::unique_ptr<StagedFile> writeCommitBody(const QString& target, const QList<QByteArray>& body, QString* error)
{
    auto file = std::make_unique<StagedFile>(target, StagedFile::Sync::BeforeRename);
    if (!file->openMakingFolder()) {
        *error = writeFailure(*file);
        return nullptr;
    }
    for (const QByteArray& chunk : body) {
        if (file->write(chunk) != chunk.size()) {
            *error = writeFailure(*file);
            return nullptr;
        }
    }
    if (!file->finishWriting()) {
        *error = writeFailure(*file);
        return nullptr;
    }
    // Handed over, the disk writes this file while the worker writes the next, which never waits for that.
    if (file->pos() >= g_commitWritebackSize)
        Platform::startWritingDataSoon(file->handle());
    return file;
}

std::vector<bool> putCommitBatchOnDisk(const std::vector<StagedFile*>& files)
{
    return StagedBatch::putOnDisk(files, runInPartsOnWorkPool);
}

bool publishCommitFile(StagedFile* file)
{
    return file->publishSynced();
}

// Which batch may give each target its name. A batch of a job that went keeps running on the pool, and a new job
// for the same targets (a retry) may finish first; an older file then gives way instead of landing over the newer
// one, whose checksum the cache has taken. An older file gives way only to a newer one that took the name: a newer
// batch that goes or fails before it named its file leaves the older one to land, so the file is there.
class TargetClaims final
{
public:
    // One spelling per file, as the folders' disk queues key theirs.
    static QString keyOf(const QString& target) { return QDir::cleanPath(QFileInfo(target).absoluteFilePath()); }

    static TargetClaims& instance()
    {
        // Never destroyed: a batch cut off at the end of the process may still be running when statics go.
        static TargetClaims* const claims = new TargetClaims;
        return *claims;
    }

    // On the job's thread, as the batch starts.
    quint64 claim(const QStringList& targets)
    {
        // Spelled outside the lock, which the batches' pool threads take too.
        const QStringList keys = keysOf(targets);
        const std::lock_guard lock(m_mutex);
        const quint64 batch = ++m_lastBatch;
        for (const QString& key : keys)
            ++m_claims[key].batches;
        return batch;
    }

    // Names the file unless a later batch has named its own for the target; a later batch's file waits for a
    // name being given meanwhile, so the later one always lands last.
    bool publishIfHeld(quint64 batch, StagedFile* file, const std::function<bool(StagedFile*)>& publish, bool* gaveWay)
    {
        const QString key = keyOf(file->target());
        const std::lock_guard naming(m_naming[qHash(key) % m_naming.size()]);
        {
            const std::lock_guard lock(m_mutex);
            *gaveWay = m_claims.value(key).lastNamedBy > batch;
        }
        if (*gaveWay)
            return true;
        if (!publish(file))
            return false;
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_claims.find(key); it != m_claims.end())
            it->lastNamedBy = std::max(it->lastNamedBy, batch);
        return true;
    }

    // Once the batch's files are named or dropped. What a target's batches named is kept while any of them runs.
    void release(const QStringList& targets)
    {
        const QStringList keys = keysOf(targets);
        const std::lock_guard lock(m_mutex);
        for (const QString& key : keys)
            if (const auto it = m_claims.find(key); it != m_claims.end() && --it->batches == 0)
                m_claims.erase(it);
    }

private:
    static QStringList keysOf(const QStringList& targets)
    {
        QStringList keys;
        keys.reserve(targets.size());
        for (const QString& target : targets)
            keys << keyOf(target);
        return keys;
    }

    struct Claim
    {
        int batches = 0;
        quint64 lastNamedBy = 0;
    };
    std::mutex m_mutex;
    QHash<QString, Claim> m_claims;
    quint64 m_lastBatch = 0;
    std::array<std::mutex, 64> m_naming;
};

// The targets a batch holds, let go when its work goes, however it ended.
struct HeldTargets
{
    quint64 batch = 0;
    QStringList targets;
    ~HeldTargets() { TargetClaims::instance().release(targets); }
};

// A file that could not take its name, with the reason, taken before the file is dropped.
struct Publication
{
    bool failed = false;
    QString error;
};

// On the pool: gives each file that is on disk its name, in a few parts side by side for a large batch, whose
// names otherwise take tens of milliseconds on a busy disk after its sync. Two files for one target take their
// names in order, so the later one wins as it would alone.
std::vector<Publication> publishAll(const std::vector<StagedFile*>& files,
                                    const std::vector<bool>& onDisk,
                                    const CommitQueue::Disk& disk,
                                    quint64 batch,
                                    const std::stop_token& stop)
{
    std::vector<Publication> published(files.size());
    qsizetype parts = std::clamp<qsizetype>(qsizetype(files.size()) / g_filesPerPublishPart, 1, 4);
    if (parts > 1) {
        QSet<QString> targets;
        for (const StagedFile* file : files)
            targets.insert(file->target());
        if (targets.size() != qsizetype(files.size()))
            parts = 1;
    }
    const auto publishPart = [&](qsizetype part) {
        for (std::size_t i = std::size_t(part); i < files.size(); i += std::size_t(parts)) {
            if (stop.stop_requested()) {
                files[i]->cancelWriting();
                continue;
            }
            bool gaveWay = false;
            if (onDisk[i] && TargetClaims::instance().publishIfHeld(batch, files[i], disk.publish, &gaveWay)) {
                // The later batch's file takes the place, as if this one had landed first.
                if (gaveWay)
                    files[i]->cancelWriting();
                continue;
            }
            published[i] = {true, writeFailure(*files[i])};
            files[i]->cancelWriting();
        }
    };
    runInPartsOnWorkPool(parts, publishPart);
    return published;
}

// Staged files for bodies, and the bodies that could not be written.
struct WrittenBodies
{
    std::vector<std::unique_ptr<StagedFile>> files;
    std::vector<Failure> failures;
    // The bodies' buffers not kept for reuse, and those of bodies left unwritten by a stop: they go back to the
    // queue's thread, which read them, to be freed there (on the pool only when the queue went meanwhile).
    std::vector<QList<QByteArray>> spent;
};

// On the pool, for a batch and for the writer ahead alike: each body's buffers go back to be used again, or to
// be freed on the queue's thread, once it is written.
WrittenBodies writeBodies(std::vector<BodyToWrite>& bodies,
                          const CommitQueue::Disk& disk,
                          BodyBuffers& buffers,
                          const std::stop_token& stop)
{
    WrittenBodies written;
    for (BodyToWrite& body : bodies) {
        if (stop.stop_requested()) {
            written.spent.push_back(std::move(body.body));
            continue;
        }
        QString error;
        if (auto file = disk.writeBody(body.target, body.body, &error))
            written.files.push_back(std::move(file));
        else
            written.failures.push_back({body.target, error});
        written.spent.push_back(buffers.giveBack(std::move(body.body)));
    }
    return written;
}
}  // namespace

CommitQueue::CommitQueue(Task* owner)
    : m_owner(owner), m_disk{writeCommitBody, putCommitBatchOnDisk, publishCommitFile}, m_writer(owner)
{}

// A batch's work goes on alone after the queue; what is left unpublished is dropped with the files on the pool.
CommitQueue::~CommitQueue()
{
    *m_self = nullptr;
    // Nothing is left to wait for them.
    dropWaitingFiles(false);
}

void CommitQueue::setDisk(Disk disk)
{
    m_disk = std::move(disk);
}

void CommitQueue::add(std::unique_ptr<StagedFile> file)
{
    // Handed over, the disk writes while the job fetches the next files, and the batch's sync finds little left.
    if (file->pos() >= g_commitWritebackSize)
        Platform::startWritingDataSoon(file->handle());
    Entry entry;
    entry.target = file->target();
    entry.file = std::move(file);
    m_waiting.push_back(std::move(entry));
    ++m_waitingOpenFiles;
    startBatches();
}

void CommitQueue::addBody(const QString& target, QList<QByteArray> body)
{
    Entry entry;
    entry.target = target;
    for (const QByteArray& chunk : std::as_const(body))
        entry.bodyBytes += chunk.size();
    entry.body = std::move(body);
    m_waitingBodyBytes += entry.bodyBytes;
    m_waiting.push_back(std::move(entry));
    startBatches();
}

void CommitQueue::commitRest()
{
    m_commitRest = true;
    startBatches();
}

void CommitQueue::dropWaitingFiles(bool busyUntilGone)
{
    std::vector<std::unique_ptr<StagedFile>> files;
    for (Entry& entry : m_waiting)
        if (entry.file)
            files.push_back(std::move(entry.file));
    m_waiting.clear();
    if (!files.empty())
        dropStagedOnPool(std::move(files), busyUntilGone ? holdForFileWork() : nullptr);
}

void CommitQueue::discard()
{
    // Each waiting file's close or removal may wait on the disk: they go on the pool, which the job's end waits for.
    dropWaitingFiles(true);
    m_waitingBodyBytes = 0;
    m_waitingOpenFiles = 0;
    m_waitingWrittenAhead = 0;
    m_commitRest = false;
    // What the writer has in hand is dropped when it ends.
    m_writer.requestStop();
    for (auto& batch : m_batches)
        if (batch)
            batch->work.requestStop();
}

const std::shared_ptr<QObject>& CommitQueue::threadReceiver()
{
    if (!m_threadReceiver || m_threadReceiver->thread() != QThread::currentThread())
        m_threadReceiver = makeThreadReceiver();
    return m_threadReceiver;
}

std::shared_ptr<void> CommitQueue::holdForFileWork()
{
    ++m_fileWork;
    return std::shared_ptr<void>(nullptr, [receiver = threadReceiver(), self = m_self](void*) {
        // Let go by Qt itself with a queued answer as the application goes down, with the lock on its posted
        // events held: nothing can be posted then, and no job is left to hear it.
        if (receiver->thread() == QThread::currentThread() && QCoreApplication::closingDown())
            return;
        // Often let go on a pool thread: the call is marked for the thread sanitizer, which cannot see Qt's queue.
        QMetaObject::invokeMethod(receiver.get(), ThreadHandOff::queued([receiver, self] {
                                      if (CommitQueue* queue = *self)
                                          queue->fileWorkEnded();
                                  }),
                                  Qt::QueuedConnection);
    });
}

void CommitQueue::fileWorkEnded()
{
    --m_fileWork;
    if (!isBusy())
        startNextAndAnnounce();
}

void CommitQueue::startOver()
{
    m_failures.clear();
    m_committed = 0;
}

bool CommitQueue::isBusy() const
{
    return !m_waiting.empty() || m_writer.isRunning() || isRoundRunning() || m_fileWork > 0;
}

bool CommitQueue::isFull() const
{
    return m_waitingOpenFiles >= largestCommitBatch() ||
           m_waitingBodyBytes + m_writingBodyBytes >= g_largestWaitingBodyBytes;
}

bool CommitQueue::isRoundRunning() const
{
    return std::any_of(m_batches.begin(), m_batches.end(), [](const auto& batch) { return bool(batch); });
}

void CommitQueue::startBatches()
{
    // Once the job has asked for the rest, no later file can join the next round: the rest takes any free slot.
    if (isRoundRunning() && !m_commitRest) {
        writeAhead();
        return;
    }
    // The bodies with the writer join the rest: a batch of their own after it would wait for a sync of its own,
    // which a busy disk makes as slow as the rest's.
    if (m_commitRest && m_writer.isRunning() && !m_writer.isStopping())
        return;
    if (m_waiting.empty() || (m_waiting.size() < g_smallestBatch && !m_commitRest))
        return;
    // The written files first: their batches have the least left to do before their sync.
    std::stable_partition(m_waiting.begin(), m_waiting.end(), [](const Entry& entry) { return bool(entry.file); });
    for (auto& batch : m_batches) {
        if (m_waiting.empty())
            break;
        if (batch)
            continue;
        batch = std::make_unique<Batch>(m_owner);
        const std::size_t count = std::min(m_waiting.size(), largestCommitBatch());
        batch->entries.assign(std::make_move_iterator(m_waiting.begin()),
                              std::make_move_iterator(m_waiting.begin() + qsizetype(count)));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(count));
        for (const Entry& entry : batch->entries) {
            m_waitingBodyBytes -= entry.bodyBytes;
            if (entry.writtenAhead)
                --m_waitingWrittenAhead;
            else if (entry.file)
                --m_waitingOpenFiles;
        }
        startBatch(*batch);
    }
    writeAhead();
}

void CommitQueue::writeAhead()
{
    const std::size_t roomAhead = m_batches.size() * largestCommitBatch();
    const std::size_t waitingBodies = m_waiting.size() - m_waitingOpenFiles - m_waitingWrittenAhead;
    if (m_writer.isRunning() || m_waitingWrittenAhead >= roomAhead || waitingBodies == 0 ||
        (waitingBodies < g_fewestBodiesAhead && m_waitingBodyBytes < g_bodyBytesAhead))
        return;
    std::vector<BodyToWrite> bodies;
    std::vector<Entry> kept;
    kept.reserve(m_waiting.size());
    for (Entry& entry : m_waiting) {
        if (entry.file || m_waitingWrittenAhead + bodies.size() >= roomAhead) {
            kept.push_back(std::move(entry));
            continue;
        }
        m_waitingBodyBytes -= entry.bodyBytes;
        m_writingBodyBytes += entry.bodyBytes;
        bodies.push_back({entry.target, std::move(entry.body)});
    }
    m_waiting = std::move(kept);
    m_writer.start(
        [bodies = std::move(bodies), buffers = m_buffers, disk = m_disk](std::stop_token stop, PoolReporter&) mutable {
            return writeBodies(bodies, disk, *buffers, stop);
        },
        [this](PoolOutcome<WrittenBodies> outcome) {
            // Stopped: the queue was discarded. A run stopped after it returned keeps what it wrote: that goes on
            // the pool, the queue busy till then.
            const bool returned = outcome.end == PoolEnd::Returned;
            if (returned)
                for (const Failure& failure : outcome.value.failures)
                    reportFailure(failure.target, failure.error);
            else
                dropStagedOnPool(std::move(outcome.value.files), holdForFileWork());
            takeWrittenAhead(returned ? std::move(outcome.value.files) : std::vector<std::unique_ptr<StagedFile>>());
        });
}

void CommitQueue::takeWrittenAhead(std::vector<std::unique_ptr<StagedFile>> files)
{
    m_writingBodyBytes = 0;
    for (auto& file : files) {
        Entry entry;
        entry.target = file->target();
        entry.file = std::move(file);
        entry.writtenAhead = true;
        m_waiting.push_back(std::move(entry));
        ++m_waitingWrittenAhead;
    }
    // The bodies are out of memory: a job that paused for room fetches again, and one that waited for its last
    // files sees the queue at rest.
    startNextAndAnnounce();
}

void CommitQueue::startNextAndAnnounce()
{
    startBatches();
    if (!isBusy())
        m_commitRest = false;
    emit batchLanded();
}

void CommitQueue::reportFailure(const QString& target, const QString& error)
{
    qCCritical(taskNetLogC) << "Failed to commit changes to" << target << ":" << error;
    m_failures.append(QCoreApplication::translate("Net::FileSink", "Failed to commit changes to %1: %2")
                          .arg(QFileInfo(target).fileName(), error));
}

void CommitQueue::startBatch(Batch& batch)
{
    std::vector<std::unique_ptr<StagedFile>> written;
    std::vector<BodyToWrite> bodies;
    auto held = std::make_shared<HeldTargets>();
    for (const Entry& entry : batch.entries)
        held->targets.append(entry.target);
    held->batch = TargetClaims::instance().claim(held->targets);
    for (Entry& entry : batch.entries) {
        if (entry.file)
            written.push_back(std::move(entry.file));
        else
            bodies.push_back({entry.target, std::move(entry.body)});
    }
    // The worker owns every file it finishes, so a queue that goes while a batch lands never frees one under
    // it; what is left unpublished goes on the pool with the work.
    batch.work.start(
        [written = std::make_shared<std::vector<std::unique_ptr<StagedFile>>>(std::move(written)),
         bodies = std::move(bodies), buffers = m_buffers, disk = m_disk, held = std::move(held),
         receiver = threadReceiver()](std::stop_token stop, PoolReporter&) mutable {
            WrittenBodies own = writeBodies(bodies, disk, *buffers, stop);
            // The spent buffers go back to the queue's thread now rather than after this batch's sync.
            if (!own.spent.empty())
                QMetaObject::invokeMethod(receiver.get(),
                                          ThreadHandOff::queued([receiver, spent = std::move(own.spent)] {}),
                                          Qt::QueuedConnection);
            std::vector<Failure> failures = std::move(own.failures);
            std::vector<StagedFile*> files;
            for (const auto& file : *written)
                files.push_back(file.get());
            for (const auto& file : own.files)
                files.push_back(file.get());
            // Every file is on disk before any takes its name.
            const std::vector<bool> onDisk = disk.putOnDisk(files);
            const std::vector<Publication> published = publishAll(files, onDisk, disk, held->batch, stop);
            for (std::size_t i = 0; i < files.size(); ++i)
                if (published[i].failed)
                    failures.push_back({files[i]->target(), published[i].error});
            return failures;
        },
        [this, &batch](PoolOutcome<std::vector<Failure>> outcome) {
            if (outcome.end == PoolEnd::Returned) {
                for (const Failure& failure : outcome.value)
                    reportFailure(failure.target, failure.error);
                m_committed += int(batch.entries.size() - outcome.value.size());
            }
            // The last use of the batch: its work ends with this call.
            for (auto& slot : m_batches)
                if (slot.get() == &batch)
                    slot.reset();
            startNextAndAnnounce();
        });
}
}  // namespace Net
