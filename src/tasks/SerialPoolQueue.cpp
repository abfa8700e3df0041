#include "tasks/SerialPoolQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "platform/ThreadHandOff.h"

namespace {
// The changes of every queue that are not made yet, for the end of the process to wait for and name.
class Unfinished final
{
public:
    void add(const void* queue, const QString& name)
    {
        const std::lock_guard lock(m_mutex);
        ++m_asked;
        Entry& entry = m_queues[queue];
        entry.name = name;
        ++entry.count;
    }

    void done(const void* queue)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_queues.find(queue);
        if (--it->count > 0)
            return;
        m_queues.erase(it);
        if (m_queues.isEmpty())
            m_idle.notify_all();
    }

    bool waitForAll(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                               [this] { return m_queues.isEmpty(); });
    }

    quint64 asked()
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

    QStringList names()
    {
        const std::lock_guard lock(m_mutex);
        QStringList names;
        for (const Entry& entry : std::as_const(m_queues))
            names
                << QString("%1 (%2)").arg(entry.name.isEmpty() ? QString("disk changes") : entry.name).arg(entry.count);
        names.sort();
        return names;
    }

private:
    struct Entry
    {
        QString name;
        int count = 0;
    };
    // The standard library's rather than Qt's: a wait inside Qt's library lets go of the lock where the
    // thread sanitizer cannot see it.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    QHash<const void*, Entry> m_queues;
    quint64 m_asked = 0;
};

Unfinished& unfinishedChanges()
{
    // Never destroyed: a change cut off by a bounded wait at exit may still be running when statics go.
    static Unfinished* const instance = new Unfinished;
    return *instance;
}
}  // namespace

struct SerialPoolQueue::HeldPlace
{
    // Both under the queue's mutex.
    bool letGo = false;
    // The queue stopped at the place and goes on when it is let go.
    bool reached = false;
};

struct SerialPoolQueue::Hold::Token
{
    std::shared_ptr<State> queue;
    std::shared_ptr<HeldPlace> place;
    ~Token() { SerialPoolQueue::letGo(queue, place); }
};

struct SerialPoolQueue::State
{
    struct Change
    {
        Work work;
        QPointer<QObject> receiver;
        Then then;
        // Set for a place kept by hold(), which has no work.
        std::shared_ptr<HeldPlace> place;
    };
    QString name;
    QMutex mutex;
    std::deque<Change> changes;
    // A pool thread is taking the changes in order; new ones join its line.
    bool draining = false;
};

SerialPoolQueue::SerialPoolQueue() : m_state(std::make_shared<State>()) {}

SerialPoolQueue::SerialPoolQueue(const QString& name) : SerialPoolQueue()
{
    m_state->name = name;
}

SerialPoolQueue SerialPoolQueue::ofFolder(const QString& folder)
{
    struct Folders
    {
        std::mutex mutex;
        QHash<QString, std::weak_ptr<State>> queues;
    };
    // Never destroyed, as the changes' count: an owner may still ask for its folder's queue while statics go.
    static Folders* const folders = new Folders;
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    const std::lock_guard lock(folders->mutex);
    QHash<QString, std::weak_ptr<State>>& queues = folders->queues;
    queues.removeIf([](const auto& entry) { return entry.value().expired(); });
    std::weak_ptr<State>& held = queues[key];
    std::shared_ptr<State> state = held.lock();
    if (!state) {
        state = std::make_shared<State>();
        state->name = QStringLiteral("changes in ") + key;
        held = state;
    }
    return SerialPoolQueue(std::move(state));
}

void SerialPoolQueue::run(QObject* receiver, Work work, Then then)
{
    unfinishedChanges().add(m_state.get(), m_state->name);
    QMutexLocker lock(&m_state->mutex);
    m_state->changes.push_back({std::move(work), receiver, std::move(then)});
    if (m_state->draining)
        return;
    m_state->draining = true;
    lock.unlock();
    drain(m_state);
}

SerialPoolQueue::Hold SerialPoolQueue::hold()
{
    unfinishedChanges().add(m_state.get(), m_state->name);
    auto place = std::make_shared<HeldPlace>();
    Hold held;
    held.m_token = std::make_shared<Hold::Token>();
    held.m_token->queue = m_state;
    held.m_token->place = place;
    QMutexLocker lock(&m_state->mutex);
    m_state->changes.push_back({{}, {}, {}, std::move(place)});
    if (m_state->draining)
        return held;
    m_state->draining = true;
    lock.unlock();
    drain(m_state);
    return held;
}

void SerialPoolQueue::Hold::letGo()
{
    // The run's copies of the hold may outlive it.
    if (m_token)
        SerialPoolQueue::letGo(m_token->queue, m_token->place);
    m_token.reset();
}

void SerialPoolQueue::letGo(const std::shared_ptr<State>& state, const std::shared_ptr<HeldPlace>& place)
{
    QMutexLocker lock(&state->mutex);
    if (std::exchange(place->letGo, true))
        return;
    if (!std::exchange(place->reached, false))
        return;
    lock.unlock();
    unfinishedChanges().done(state.get());
    drain(state);
}

bool SerialPoolQueue::waitForAll(int timeoutMs)
{
    return unfinishedChanges().waitForAll(timeoutMs);
}

QStringList SerialPoolQueue::unfinished()
{
    return unfinishedChanges().names();
}

quint64 SerialPoolQueue::changesAsked()
{
    return unfinishedChanges().asked();
}

void SerialPoolQueue::drain(const std::shared_ptr<State>& state)
{
    PoolHandOff::startDetached(Platform::workPool(), [state] {
        for (;;) {
            QMutexLocker lock(&state->mutex);
            if (state->changes.empty()) {
                state->draining = false;
                return;
            }
            State::Change change = std::move(state->changes.front());
            state->changes.pop_front();
            // The line waits at a kept place; letting it go goes on from here on a pool thread.
            if (change.place && !change.place->letGo) {
                change.place->reached = true;
                return;
            }
            lock.unlock();
            if (change.place) {
                unfinishedChanges().done(state.get());
                continue;
            }
            const bool done = change.work();
            change.work = nullptr;
            // Queued from this one thread in the order the changes ran, so the ends arrive in that order. The
            // application object outlives every model and runs them on the main thread.
            if (change.then) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    ThreadHandOff::queued([done, receiver = std::move(change.receiver), then = std::move(change.then)] {
                        if (receiver)
                            then(done);
                    }),
                    Qt::QueuedConnection);
            }
            unfinishedChanges().done(state.get());
        }
    });
}
