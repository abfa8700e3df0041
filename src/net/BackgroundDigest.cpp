#include "BackgroundDigest.h"

#include <QList>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "archive/Digest.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace Net {
namespace {
// Below this a hand-off to the pool costs more than hashing here.
constexpr qsizetype g_digestHandOffBytes = 128 * 1024;
// What the pool hashes between two looks at whether the feeding thread wants the digest: a reply's chunk can be
// megabytes after a stall, and a thread that waits for its digest waits for one slice at most.
constexpr qsizetype g_digestSliceBytes = 64 * 1024;
}  // namespace

struct BackgroundDigest::State
{
    explicit State(QCryptographicHash::Algorithm algorithm) : digest(algorithm) {}

    std::mutex mutex;
    std::condition_variable idle;
    // The pool run's while `running` is set, else the feeding thread's.
    Hashing::Digest digest;
    QList<QByteArray> pending;
    // How much of the first pending chunk the pool has taken, hashed or being hashed.
    qsizetype firstHashed = 0;
    qsizetype pendingBytes = 0;
    // A run is queued; `generation` names it, so a run taken back before it started does nothing.
    bool queued = false;
    bool running = false;
    // Asks the running run to stop after its slice.
    bool yield = false;
    quint64 generation = 0;

    // With the mutex held; afterwards the digest and what is pending are the caller's. A run that has not
    // started yet is taken back rather than waited for: the pool may be busy with work that waits for this thread.
    void takeOver(std::unique_lock<std::mutex>& lock)
    {
        if (queued && !running) {
            queued = false;
            ++generation;
        }
        yield = running;
        idle.wait(lock, [this] { return !running; });
    }
    void dropPending()
    {
        pending.clear();
        firstHashed = 0;
        pendingBytes = 0;
    }
    // With the mutex held, by the feeding thread once it took over.
    void hashPendingHere()
    {
        for (qsizetype i = 0; i < pending.size(); ++i)
            digest.addData(QByteArrayView(pending.at(i)).sliced(i == 0 ? firstHashed : 0));
        dropPending();
    }

    void run(quint64 runGeneration)
    {
        std::unique_lock lock(mutex);
        if (!queued || generation != runGeneration)
            return;
        running = true;
        // A slice at a time, so a feeding thread that wants the digest waits for one slice at most and hashes
        // the rest itself instead of waiting for a pool thread that may be slow to get the CPU.
        while (!pending.isEmpty() && !yield) {
            QByteArray chunk = pending.first();
            const qsizetype from = firstHashed;
            const qsizetype length = std::min(g_digestSliceBytes, chunk.size() - from);
            if (from + length == chunk.size()) {
                pending.removeFirst();
                firstHashed = 0;
            } else {
                firstHashed += length;
            }
            pendingBytes -= length;
            lock.unlock();
            digest.addData(QByteArrayView(chunk).sliced(from, length));
            // Often the chunk's last holder: freed before the lock that each arriving chunk takes.
            chunk = QByteArray();
            lock.lock();
        }
        running = false;
        queued = false;
        yield = false;
        idle.notify_all();
    }
};

BackgroundDigest::BackgroundDigest(QCryptographicHash::Algorithm algorithm)
    : m_state(std::make_shared<State>(algorithm))
{}

BackgroundDigest::~BackgroundDigest()
{
    // A run still going keeps the state alive on its own and stops after its slice; one not started yet need not
    // start.
    const std::lock_guard lock(m_state->mutex);
    ++m_state->generation;
    m_state->yield = m_state->running;
}

void BackgroundDigest::addData(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->pending.append(data);
    m_state->pendingBytes += data.size();
    if (m_state->queued || m_state->pendingBytes < g_digestHandOffBytes)
        return;
    m_state->queued = true;
    const quint64 generation = m_state->generation;
    lock.unlock();
    PoolHandOff::startDetached(Platform::workPool(), [state = m_state, generation] { state->run(generation); });
}

QByteArray BackgroundDigest::result()
{
    std::unique_lock lock(m_state->mutex);
    m_state->takeOver(lock);
    m_state->hashPendingHere();
    return m_state->digest.resultSoFar();
}

void BackgroundDigest::reset()
{
    std::unique_lock lock(m_state->mutex);
    m_state->takeOver(lock);
    m_state->dropPending();
    m_state->digest.reset();
}
}  // namespace Net
