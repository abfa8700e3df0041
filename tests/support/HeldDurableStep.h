#pragma once

#include <QSemaphore>
#include <memory>

#include "tasks/DurableWrites.h"

// A first step for a durable write that holds it, before its bytes are written, until released: for a write whose
// sync a test cannot hold (one left to its folder's owner). Released, and every write ended, when it goes.
class HeldDurableStep final
{
public:
    static constexpr int waitMs = 10000;

    HeldDurableStep() : m_state(std::make_shared<State>()) {}
    ~HeldDurableStep()
    {
        release();
        DurableWrites::waitForAll(waitMs);
    }
    Q_DISABLE_COPY_MOVE(HeldDurableStep)

    DurableWrites::Step step() const
    {
        return [state = m_state] {
            state->started.release();
            if (state->open.tryAcquire(1, waitMs))
                state->open.release();
            return true;
        };
    }
    bool waitForStart() { return m_state->started.tryAcquire(1, waitMs); }
    void release()
    {
        if (m_state->open.available() == 0)
            m_state->open.release();
    }

private:
    struct State
    {
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
};
