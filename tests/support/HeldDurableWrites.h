#pragma once

#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

#include "filesystem/StagedFile.h"
#include "tasks/DurableWrites.h"

// Holds every durable write at its sync until released, so a test can ask for more while one is in flight,
// and notes the thread that wrote. The plain sync comes back when it goes.
class HeldDurableWrites final
{
public:
    HeldDurableWrites() : m_state(std::make_shared<State>())
    {
        DurableWrites::setFileSync([state = m_state](StagedFile& file) {
            state->writer = QThread::currentThread();
            state->started.release();
            const bool opened = state->open.tryAcquire(1, 10000);
            state->open.release();
            return opened && file.syncData();
        });
    }
    ~HeldDurableWrites()
    {
        release();
        DurableWrites::setFileSync({});
    }
    HeldDurableWrites(const HeldDurableWrites&) = delete;
    HeldDurableWrites& operator=(const HeldDurableWrites&) = delete;

    bool waitForStart() { return m_state->started.tryAcquire(1, 10000); }
    void release()
    {
        if (m_state->open.available() == 0)
            m_state->open.release();
    }
    QThread* writer() const { return m_state->writer.load(); }

private:
    struct State
    {
        QSemaphore started;
        QSemaphore open;
        std::atomic<QThread*> writer = nullptr;
    };
    std::shared_ptr<State> m_state;
};
