#include "PoolFileStream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <atomic>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "net/ThreadReceiver.h"
#include "platform/ThreadHandOff.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace Net {
namespace {
QString streamText(const char* text)
{
    return QCoreApplication::translate("Net::FileSink", text);
}

// Past this much waiting for the pool, the stream's writer takes no more; what it read already still comes.
constexpr qint64 g_pendingBound = 16 * 1024 * 1024;
std::atomic<qint64> g_boundForTests = 0;

qint64 pendingBound()
{
    const qint64 forTests = g_boundForTests.load();
    return forTests > 0 ? forTests : g_pendingBound;
}
}  // namespace

struct PoolFileStream::State
{
    QMutex mutex;
    QList<QByteArray> pending;
    // Of `pending` and of the chunks the pool is writing now.
    qint64 pendingBytes = 0;
    std::function<void()> room;
    // A pool thread is writing; what arrives joins its line.
    bool draining = false;
    // Asked to finish: set once, by finish().
    bool finished = false;
    // The finish waits for the drain to reach it.
    bool finishing = false;
    // The stream went unfinished: the file goes.
    bool dropped = false;
    QString error;
    Last last;
    Then then;

    // Only the draining thread touches these.
    std::unique_ptr<StagedFile> file;
    const QString target;
    const StagedFile::Sync sync;

    const std::shared_ptr<QObject> receiver = makeThreadReceiver();
    // Goes with the state, after the last pool run.
    const std::shared_ptr<void> hold;

    State(std::unique_ptr<StagedFile> opened, const QString& target, StagedFile::Sync sync, std::shared_ptr<void> hold)
        : file(std::move(opened)), target(target), sync(sync), hold(std::move(hold))
    {}

    // With the mutex held.
    static void kick(const std::shared_ptr<State>& state);
    // On the pool: writes until nothing waits, and answers what the stream's thread is to run afterwards.
    static std::function<void()> drain(const std::shared_ptr<State>& state);
    // On the pool; empty when the chunks are in the file.
    QString writeChunks(const QList<QByteArray>& chunks);
    // With the mutex held: the bytes of `chunks` left memory; a writer waiting for room hears of it.
    static void written(const std::shared_ptr<State>& state, const QList<QByteArray>& chunks);
    void dropFile();
};

void PoolFileStream::State::kick(const std::shared_ptr<State>& state)
{
    if (state->draining)
        return;
    state->draining = true;
    PoolHandOff::start(Platform::workPool(), state->receiver.get(),
                       [state, receiver = state->receiver] { return drain(state); });
}

std::function<void()> PoolFileStream::State::drain(const std::shared_ptr<State>& state)
{
    MainThreadCheck::warnIfMain("download body write");
    for (;;) {
        QMutexLocker lock(&state->mutex);
        if (state->dropped) {
            state->pending.clear();
            state->pendingBytes = 0;
            state->draining = false;
            lock.unlock();
            state->dropFile();
            return [receiver = state->receiver] {};
        }
        const QList<QByteArray> chunks = std::exchange(state->pending, {});
        if (chunks.isEmpty() && !state->finishing) {
            state->draining = false;
            return [receiver = state->receiver] {};
        }
        if (chunks.isEmpty()) {
            state->finishing = false;
            state->draining = false;
            Last last = std::move(state->last);
            Then then = std::move(state->then);
            QString error = state->error;
            lock.unlock();
            if (error.isEmpty())
                error = last(state->file);
            if (!error.isEmpty())
                state->dropFile();
            auto file = std::make_shared<std::unique_ptr<StagedFile>>(std::move(state->file));
            // The hold stays until `then` has taken the file or let it go.
            return [then = std::move(then), file, error, receiver = state->receiver, hold = state->hold] {
                then(std::move(*file), error);
            };
        }
        const bool failedBefore = !state->error.isEmpty();
        lock.unlock();
        const QString error = failedBefore ? QString() : state->writeChunks(chunks);
        if (!error.isEmpty())
            state->dropFile();
        lock.relock();
        if (!error.isEmpty())
            state->error = error;
        written(state, chunks);
    }
}

void PoolFileStream::State::written(const std::shared_ptr<State>& state, const QList<QByteArray>& chunks)
{
    for (const QByteArray& chunk : chunks)
        state->pendingBytes -= chunk.size();
    if (!state->room || state->pendingBytes > pendingBound() / 2)
        return;
    QMetaObject::invokeMethod(state->receiver.get(), ThreadHandOff::queued([state] {
                                  QMutexLocker lock(&state->mutex);
                                  const std::function<void()> room = std::exchange(state->room, {});
                                  lock.unlock();
                                  if (room)
                                      room();
                              }),
                              Qt::QueuedConnection);
}

QString PoolFileStream::State::writeChunks(const QList<QByteArray>& chunks)
{
    if (!file) {
        file = std::make_unique<StagedFile>(target, sync);
        if (!file->openMakingFolder()) {
            qCWarning(taskNetLogC) << "Could not open" << target << "for writing:" << file->errorString();
            return streamText("Could not open %1 for writing: %2")
                .arg(QFileInfo(target).fileName(), FS::fileWriteErrorText(*file));
        }
    }
    for (const QByteArray& chunk : chunks) {
        if (file->write(chunk) != chunk.size()) {
            qCWarning(taskNetLogC) << "Failed writing into" << target << ":" << file->errorString();
            return streamText("Failed writing into %1: %2")
                .arg(QFileInfo(target).fileName(), FS::fileWriteErrorText(*file));
        }
    }
    return {};
}

void PoolFileStream::State::dropFile()
{
    if (file)
        file->cancelWriting();
    file.reset();
}

PoolFileStream::PoolFileStream(std::unique_ptr<StagedFile> opened,
                               const QString& target,
                               StagedFile::Sync sync,
                               std::shared_ptr<void> hold)
    : m_state(std::make_shared<State>(std::move(opened), target, sync, std::move(hold)))
{}

PoolFileStream::~PoolFileStream()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->room = {};
    if (m_state->finished)
        return;
    m_state->dropped = true;
    State::kick(m_state);
}

void PoolFileStream::write(const QByteArray& chunk)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->pending.append(chunk);
    m_state->pendingBytes += chunk.size();
    State::kick(m_state);
}

bool PoolFileStream::hasRoom() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->pendingBytes < pendingBound();
}

void PoolFileStream::callWhenRoom(std::function<void()> room)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->room = std::move(room);
    State::written(m_state, {});
}

void PoolFileStream::setBoundForTests(qint64 bytes)
{
    g_boundForTests = bytes;
}

QString PoolFileStream::error() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->error;
}

void PoolFileStream::finish(Last last, Then then)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->last = std::move(last);
    m_state->then = std::move(then);
    m_state->finished = true;
    m_state->finishing = true;
    State::kick(m_state);
}
}  // namespace Net
