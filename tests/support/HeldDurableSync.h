#pragma once

#include <QSemaphore>
#include <QString>
#include <atomic>
#include <memory>

#include "filesystem/StagedFile.h"
#include "tasks/DurableWrites.h"

// Replaces the writer's sync while it lives: counts the syncs and holds those of one file until released,
// so a write of it is provably in flight meanwhile.
class HeldDurableSync final
{
public:
    static constexpr int waitMs = 10000;

    explicit HeldDurableSync(const QString& heldTarget) : m_state(std::make_shared<State>())
    {
        DurableWrites::setFileSync([state = m_state, heldTarget](StagedFile& file) {
            state->syncs.fetch_add(1);
            if (file.target() == heldTarget) {
                state->started.release();
                if (!state->open.tryAcquire(1, waitMs))
                    return false;
                state->open.release();
            }
            return file.syncData();
        });
    }
    ~HeldDurableSync()
    {
        release();
        DurableWrites::waitForAll(waitMs);
        DurableWrites::setFileSync({});
    }
    Q_DISABLE_COPY_MOVE(HeldDurableSync)

    bool waitForStart() { return m_state->started.tryAcquire(1, waitMs); }
    void release()
    {
        if (m_state->open.available() == 0)
            m_state->open.release();
    }
    int syncs() const { return m_state->syncs.load(); }

private:
    struct State
    {
        std::atomic<int> syncs = 0;
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
};
