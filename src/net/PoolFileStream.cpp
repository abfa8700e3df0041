#include "PoolFileStream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QThreadPool>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "net/ThreadReceiver.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace Net {
namespace {
QString streamText(const char* text)
{
    return QCoreApplication::translate("Net::FileSink", text);
}
}  // namespace

struct PoolFileStream::State
{
    QMutex mutex;
    QList<QByteArray> pending;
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
        if (failedBefore)
            continue;
        if (const QString error = state->writeChunks(chunks); !error.isEmpty()) {
            state->dropFile();
            lock.relock();
            state->error = error;
        }
    }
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
    if (m_state->finished)
        return;
    m_state->dropped = true;
    State::kick(m_state);
}

void PoolFileStream::write(const QByteArray& chunk)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->pending.append(chunk);
    State::kick(m_state);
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
