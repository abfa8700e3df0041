/*
 * Brings a request's body to its target file while leaving most disk work to the pool. prepare()
 * looks at the target and opens a staged file before init() takes it over; write() passes each
 * chunk through the validators, then holds it in memory, writes it to the file or hands it to a
 * pool stream. finalize() gives a small body to the commit queue, or ends the stream and answers
 * later through streamLanded(). Pool work can outlast the sink, so it works on copies and checks a
 * shared token before it touches the sink again.
 */
#include "FileSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QThread>
#include <atomic>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "net/CommitQueue.h"
#include "net/StagedDrop.h"
#include "net/ThreadReceiver.h"
#include "tasks/PoolLane.h"
#include "util/MainThreadCheck.h"

namespace Net {
namespace {
// Bodies up to this size wait in memory for the commit queue's worker, or are written where they arrive;
// larger ones stream into their file on the pool.
constexpr qint64 g_heldBodyLimit = 1024 * 1024;

QString fileSinkText(const char* text)
{
    return QCoreApplication::translate("Net::FileSink", text);
}
}  // namespace

// Shared by the sink and its prepare() on the pool; only the request's thread reads `sink`.
struct FileSink::Preparing
{
    // Set on the request's thread while the pool may be reading it, hence atomic.
    std::atomic<bool> dropped = false;
    FileSink* sink = nullptr;
};

FileSink::FileSink(const QString& target) : m_filename(target) {}

// Cuts the sink off from its pool work first, so no continuation calls into a destroyed object,
// then sends its open files to the pool.
FileSink::~FileSink()
{
    dropPreparing();
    dropStreamLanding();
    dropOnPool(m_preparedOutput);
    dropOnPool(m_output);
}

// Calls `ready` before returning when there is nothing to do on disk, otherwise later from the
// continuation. A newer prepare(), an abort() or the destructor drops the earlier call, whose
// `ready` then never runs.
void FileSink::prepare(bool localDataAsked, std::function<void()> ready)
{
    dropPreparing();
    m_localData = false;
    dropOnPool(m_preparedOutput);
    m_prepareFailure.clear();
    const bool lookAtTarget = localDataAsked || needsLocalData();
    // A held body needs no file yet, and an empty target is left for init() to refuse.
    const bool open = !m_filename.isEmpty() && !holdsBody();
    if (!lookAtTarget && !open) {
        ready();
        return;
    }
    auto preparing = std::make_shared<Preparing>();
    preparing->sink = this;
    m_preparing = preparing;
    // The continuation must run on the thread that uses the sink now, so a receiver made on
    // another thread is replaced.
    if (!m_prepareReceiver || m_prepareReceiver->thread() != QThread::currentThread())
        m_prepareReceiver = makeThreadReceiver();
    // Every stale file of a job asks here, one after the other.
    smallJobLane().start(m_prepareReceiver.get(),
                         [preparing, receiver = m_prepareReceiver, target = m_filename, sync = commitSync(),
                          lookAtTarget, open, hold = holdJob(), ready = std::move(ready)]() -> std::function<void()> {
                             // From here on the pool works with copies alone, as the sink may be
                             // gone. `hold` keeps the job's queue busy until the opened file is
                             // taken over or dropped.
                             auto found = std::make_shared<Prepared>();
                             if (!preparing->dropped)
                                 *found = prepareOnDisk(target, sync, lookAtTarget, open);
                             // Capturing the receiver keeps it alive until this continuation has
                             // run, even if the sink goes first.
                             return [preparing, receiver, found, hold, ready] {
                                 if (preparing->sink && !preparing->dropped) {
                                     preparing->sink->prepared(std::move(*found), ready);
                                     return;
                                 }
                                 // Dropped meanwhile: its file goes where it was made.
                                 dropStagedOnPool(std::move(found->output), hold);
                             };
                         });
}

// Returns its findings instead of setting members, because it runs on the pool and has no sink to
// rely on.
FileSink::Prepared FileSink::prepareOnDisk(const QString& target, StagedFile::Sync sync, bool lookAtTarget, bool open)
{
    MainThreadCheck::warnIfMain("preparing a download's file");
    Prepared found;
    if (lookAtTarget) {
        const QFileInfo info(target);
        // A file of 0 bytes counts as no local data.
        found.localData = info.exists() && info.size() != 0;
    }
    if (!open)
        return found;
    auto output = std::make_unique<StagedFile>(target, sync);
    if (output->openMakingFolder()) {
        found.output = std::move(output);
        return found;
    }
    // Tells the two causes apart after the fact: if the folder is still missing, making it failed;
    // otherwise the file itself could not be opened.
    if (!QFileInfo(target).absoluteDir().exists()) {
        qCCritical(taskNetLogC) << "Could not create folder for " + target;
        found.failReason = fileSinkText("Could not create folder");
    } else {
        qCCritical(taskNetLogC) << "Could not open" << target << "for writing:" << output->errorString();
        found.failReason = fileSinkText("Could not open %1 for writing: %2")
                               .arg(QFileInfo(target).fileName(), FS::fileWriteErrorText(*output));
    }
    return found;
}

void FileSink::prepared(Prepared found, const std::function<void()>& ready)
{
    // Everything is stored before ready() runs, since that may lead straight to init(), which
    // takes the file. A failure is only kept here; init() reports it.
    m_preparing.reset();
    m_localData = found.localData;
    m_preparedOutput = std::move(found.output);
    m_prepareFailure = found.failReason;
    ready();
}

// The flag spares the pool work that has not begun, and the null pointer keeps the continuation
// away from the sink. Call it on the request's thread only.
void FileSink::dropPreparing()
{
    if (!m_preparing)
        return;
    m_preparing->dropped = true;
    m_preparing->sink = nullptr;
    m_preparing.reset();
}

void FileSink::dropOnPool(std::unique_ptr<StagedFile>& file)
{
    // Its close or removal may wait on the disk; the job's end waits for the pool's.
    if (file)
        dropStagedOnPool(std::move(file), holdJob());
}

// Clears whichever way the body was taking: file, stream or memory. It also runs after success, so
// a file or body that was handed on must be moved out before.
void FileSink::dropSaveFile()
{
    dropOnPool(m_output);
    m_stream.reset();
    m_holding = false;
    m_held.clear();
    m_heldBytes = 0;
}

Task::State FileSink::init(QNetworkRequest& request)
{
    const Task::State cacheAnswer = initCache(request);
    if (cacheAnswer != Task::State::Running)
        return cacheAnswer;

    m_committed = false;
    dropStreamLanding();
    if (m_filename.isEmpty()) {
        // A cache path that would have left its base folder has no target at all.
        qCCritical(taskNetLogC) << "Refusing to download without a safe target path";
        m_failReason = fileSinkText("Invalid download target");
        return Task::State::Failed;
    }

    m_wroteAnyData = false;
    // Clears an earlier attempt. It must come before the prepared file moves into m_output, or it
    // would throw the new file away.
    dropSaveFile();
    if (holdsBody()) {
        // Without holding, the prepared file is used up here, so each further attempt needs its
        // own prepare().
        m_holding = true;
    } else if (!(m_output = std::move(m_preparedOutput))) {
        m_failReason =
            m_prepareFailure.isEmpty() ? fileSinkText("The download's file was not opened") : m_prepareFailure;
        return Task::State::Failed;
    }
    if (!initAllValidators(request)) {
        m_failReason = fileSinkText("Failed to initialize validators");
        dropSaveFile();
        return Task::State::Failed;
    }
    return Task::State::Running;
}

Task::State FileSink::write(QByteArray& data)
{
    // The validators see each chunk before it is stored, whichever way it then takes.
    if (!writeAllValidators(data)) {
        qCCritical(taskNetLogC) << "Failed writing into" << m_filename << ": Validators failed";
        m_failReason = fileSinkText("Failed writing into %1: %2")
                           .arg(QFileInfo(m_filename).fileName(), fileSinkText("Validators failed"));
        dropSaveFile();
        m_wroteAnyData = false;
        return Task::State::Failed;
    }
    // The limit itself still fits: with 1,000,000 bytes held, a chunk of 48,576 makes exactly
    // 1,048,576 and stays in memory, while one byte more sends the body to a stream.
    if (m_holding && m_heldBytes + data.size() <= g_heldBodyLimit) {
        m_held.append(data);
        m_heldBytes += data.size();
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    if (streamsFrom(data)) {
        // The pool writes behind this thread, so the failure of an earlier chunk shows up only
        // when a later one arrives.
        if (const QString error = m_stream->error(); !error.isEmpty()) {
            m_failReason = error;
            qCCritical(taskNetLogC) << m_failReason;
            dropSaveFile();
            m_wroteAnyData = false;
            return Task::State::Failed;
        }
        m_stream->write(data);
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    // A short write counts as a failure, not only a reported error.
    if (m_output && m_output->error() == QFileDevice::NoError && m_output->write(data) == data.size()) {
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    const bool fileFailed = m_output && m_output->error() != QFileDevice::NoError;
    qCCritical(taskNetLogC) << "Failed writing into" << m_filename << ":"
                            << (fileFailed ? m_output->errorString() : QString("Validators failed"));
    const QString cause = fileFailed ? FS::fileWriteErrorText(*m_output) : fileSinkText("Validators failed");
    m_failReason = fileSinkText("Failed writing into %1: %2").arg(QFileInfo(m_filename).fileName(), cause);
    dropSaveFile();
    m_wroteAnyData = false;
    return Task::State::Failed;
}

// Tells whether the chunk belongs to the stream, and starts the stream when this chunk would take
// the body past the limit. The caller still has to write the chunk; the held ones go in first
// here, so the bytes keep their order.
bool FileSink::streamsFrom(const QByteArray& data)
{
    if (m_stream)
        return true;
    if (m_holding) {
        // Too large to keep: from here on the body streams into its file.
        m_stream = makeStream(nullptr);
        for (const QByteArray& chunk : std::as_const(m_held))
            m_stream->write(chunk);
        m_held.clear();
        m_holding = false;
        m_heldBytes = 0;
        return true;
    }
    // With 1,048,000 bytes written, a chunk of 1,000 passes 1,048,576 and the open file moves into
    // a stream, its earlier bytes included. A missing or failed file gives false, so that write()
    // reports it.
    if (!m_output || m_output->error() != QFileDevice::NoError || m_output->pos() + data.size() <= g_heldBodyLimit)
        return false;
    m_stream = makeStream(std::move(m_output));
    return true;
}

// `opened` is null when the body was held until now, as no file was opened for it.
std::unique_ptr<PoolFileStream> FileSink::makeStream(std::unique_ptr<StagedFile> opened)
{
    return std::make_unique<PoolFileStream>(std::move(opened), m_filename, commitSync(), holdJob());
}

// Null without a queue: there is then no job to keep waiting.
std::shared_ptr<void> FileSink::holdJob()
{
    return m_commits ? m_commits->holdForFileWork() : nullptr;
}

// Only held bodies use the queue's buffers, since its batches give them back after writing.
QByteArray FileSink::readBody(QNetworkReply& reply)
{
    return m_holding && m_commits ? m_commits->buffers().read(reply) : Sink::readBody(reply);
}

// Only a stream can fall behind; memory and the open file take a chunk at once.
bool FileSink::hasRoomForBody() const
{
    return !m_stream || m_stream->hasRoom();
}

// Without a stream, `room` runs before this returns.
void FileSink::callWhenRoomForBody(std::function<void()> room)
{
    if (m_stream)
        m_stream->callWhenRoom(std::move(room));
    else
        room();
}

// Letting go of the landing also stops a finished stream whose commit has not begun, so the target
// stays as it was.
Task::State FileSink::abort()
{
    dropPreparing();
    dropStreamLanding();
    dropSaveFile();
    abortAllValidators();
    return Task::State::Failed;
}

// Running as the answer means the body is still landing on the pool, and finishLate() gives the
// result.
Task::State FileSink::finalize(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 304 and other answers without a body leave the target as it is.
    if (status == 200 || status == 203 || m_wroteAnyData) {
        // A 200 without a single byte passes too: the file or the hold from init() exists, so an
        // empty file is committed.
        if (!(m_output || m_holding || m_stream) || !finalizeAllValidators(reply)) {
            m_failReason = fileSinkText("Failed to finalize validators");
            dropSaveFile();
            return Task::State::Failed;
        }
        // Alone, even a small body waits for its sync: that wait is the pool's.
        if (m_output && !batched())
            m_stream = makeStream(std::move(m_output));
        if (m_stream) {
            // The cache's part comes before the file has landed, because it needs the reply and
            // streamLanded() has none.
            if (const Task::State cached = finalizeCache(reply); cached != Task::State::Succeeded) {
                dropSaveFile();
                return cached;
            }
            return finishStream();
        }
        if (m_holding) {
            if (!m_commits) {
                m_failReason =
                    fileSinkText("Failed to commit changes to %1: %2")
                        .arg(QFileInfo(m_filename).fileName(), fileSinkText("The download ended with its job"));
                dropSaveFile();
                return Task::State::Failed;
            }
            // The queue writes, syncs and names it on the pool.
            m_commits->addBody(m_filename, std::exchange(m_held, {}));
            m_committed = true;
            dropSaveFile();
            return finalizeCache(reply);
        }
        // Only a batched file gets here, as others became a stream above, so m_commits is not null
        // below.
        if (!m_output->finishWriting()) {
            qCCritical(taskNetLogC) << "Failed to commit changes to" << m_filename << ":" << m_output->errorString();
            m_failReason = fileSinkText("Failed to commit changes to %1: %2")
                               .arg(QFileInfo(m_filename).fileName(), FS::fileWriteErrorText(*m_output));
            dropSaveFile();
            return Task::State::Failed;
        }
        m_commits->add(std::move(m_output));
        // Means handed to the queue, not yet in place: a later failure is listed in the queue's
        // failures().
        m_committed = true;
    }
    dropSaveFile();
    return finalizeCache(reply);
}

Task::State FileSink::finishStream()
{
    const bool queued = batched();
    // The sink holds the only lasting reference, and both functions below hold weak ones; once the
    // sink lets go, they see it expired.
    m_streamLanding = std::make_shared<bool>();
    const std::weak_ptr<bool> landing = m_streamLanding;
    m_stream->finish(
        [queued, landing](std::unique_ptr<StagedFile>& file) {
            MainThreadCheck::warnIfMain("download body commit");
            // A sink that let go meanwhile leaves the target as it was.
            if (landing.expired())
                return fileSinkText("The download ended with its job");
            // A queued file is only finished here, as the queue syncs and names it with its batch;
            // any other is committed in full.
            if (queued ? file->finishWriting() : file->commit())
                return QString();
            qCCritical(taskNetLogC) << "Failed to commit changes to" << file->target() << ":" << file->errorString();
            return fileSinkText("Failed to commit changes to %1: %2")
                .arg(QFileInfo(file->target()).fileName(), FS::fileWriteErrorText(*file));
        },
        [this, queued, landing, hold = holdJob()](std::unique_ptr<StagedFile> file, const QString& error) {
            if (!landing.expired()) {
                streamLanded(std::move(file), queued, error);
                return;
            }
            // Its request went meanwhile: the file goes where it was made.
            dropStagedOnPool(std::move(file), hold);
        });
    // Finished: it goes on without the sink.
    m_stream.reset();
    dropSaveFile();
    return Task::State::Running;
}

// Runs only while the sink still waits for its file, and gives the request the result that
// finalize() left open.
void FileSink::streamLanded(std::unique_ptr<StagedFile> file, bool queued, const QString& error)
{
    dropStreamLanding();
    // The queue may have been taken away while the pool wrote. A file meant for it has no final
    // name yet, and nothing would give it one, so this counts as a failure.
    if (error.isEmpty() && queued && !m_commits)
        m_failReason = fileSinkText("Failed to commit changes to %1: %2")
                           .arg(QFileInfo(m_filename).fileName(), fileSinkText("The download ended with its job"));
    else
        m_failReason = error;
    if (!m_failReason.isEmpty()) {
        qCCritical(taskNetLogC) << m_failReason;
        dropOnPool(file);
        finishLate(Task::State::Failed);
        return;
    }
    if (queued)
        m_commits->add(std::move(file));
    m_committed = true;
    finishLate(Task::State::Succeeded);
}

// Only files that must be synced before their rename go through the queue, which does that for
// whole batches.
bool FileSink::batched() const
{
    return m_commits && commitSync() == StagedFile::Sync::BeforeRename;
}

// The queue is not owned. Null takes it away, after which bodies still meant for it fail.
void FileSink::setCommitQueue(CommitQueue* queue)
{
    m_commits = queue;
}

// Answers from what the last prepare() found, without touching the disk; false until that has
// reported.
bool FileSink::hasLocalData()
{
    return m_localData;
}
}  // namespace Net
