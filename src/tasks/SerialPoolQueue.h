#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// Runs disk changes on the global pool one after another, in the order they were asked for, so that a removal asked
// after a copy never overtakes it. Each change's `then` runs afterwards on the main thread, unless its
// receiver (an object of the main thread) is gone by then. The changes outlive the queue: one that was asked
// for is made even when its owner closes meanwhile.
class SerialPoolQueue final
{
public:
    using Work = std::function<bool()>;
    using Then = std::function<void(bool done)>;

    SerialPoolQueue();
    void run(QObject* receiver, Work work, Then then = {});

private:
    struct State;
    // Takes the next change on the pool; its end starts the one after it.
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
