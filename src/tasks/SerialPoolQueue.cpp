#include "tasks/SerialPoolQueue.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <deque>

#include "tasks/PoolWork.h"

struct SerialPoolQueue::State
{
    struct Change
    {
        Work work;
        QPointer<QObject> receiver;
        Then then;
    };
    QMutex mutex;
    std::deque<Change> changes;
    // A pool thread is taking the changes in order; new ones join its line.
    bool draining = false;
};

SerialPoolQueue::SerialPoolQueue() : m_state(std::make_shared<State>()) {}

void SerialPoolQueue::run(QObject* receiver, Work work, Then then)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->changes.push_back({std::move(work), receiver, std::move(then)});
    if (m_state->draining)
        return;
    m_state->draining = true;
    lock.unlock();
    drain(m_state);
}

void SerialPoolQueue::drain(const std::shared_ptr<State>& state)
{
    // The application object is the receiver of the hand-over: it outlives every model, and the global pool
    // is waited for before it goes.
    PoolHandOff::start(QThreadPool::globalInstance(), QCoreApplication::instance(), [state]() -> std::function<void()> {
        QMutexLocker lock(&state->mutex);
        State::Change change = std::move(state->changes.front());
        state->changes.pop_front();
        lock.unlock();
        const bool done = change.work();
        change.work = nullptr;
        lock.relock();
        const bool more = !state->changes.empty();
        state->draining = more;
        lock.unlock();
        // The next change starts only after this one's end is queued, so the ends arrive in order.
        return [state, more, done, receiver = std::move(change.receiver), then = std::move(change.then)] {
            if (more)
                drain(state);
            if (then && receiver)
                then(done);
        };
    });
}
