#pragma once

#include <QSemaphore>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "filesystem/StagedFile.h"
#include "tasks/DurableWrites.h"

// Replaces the writer's sync while it lives: counts the syncs and holds those of one file (of every file when
// none is named) until released, so a write of it is provably in flight meanwhile, and notes the thread that
// synced it. The plain sync comes back when it goes, once every write has ended.
class HeldDurableSync final
{
public:
    static constexpr int waitMs = 10000;

    explicit HeldDurableSync(const QString& heldTarget = {}) : m_state(std::make_shared<State>())
    {
        DurableWrites::setFileSync([state = m_state, heldTarget](StagedFile& file) {
            state->syncs.fetch_add(1);
            if (heldTarget.isEmpty() || file.target() == heldTarget) {
                state->writer = QThread::currentThread();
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
    // Releases the held write and waits for its owner to be told, once, that it landed off this thread.
    bool landsOnceReleased(QSignalSpy& told)
    {
        release();
        return told.wait(waitMs) && told.count() == 1 && told.first().first().toBool() &&
               writer() != QThread::currentThread();
    }
    int syncs() const { return m_state->syncs.load(); }
    // The thread that synced the held file last.
    QThread* writer() const { return m_state->writer.load(); }

private:
    struct State
    {
        std::atomic<int> syncs = 0;
        std::atomic<QThread*> writer = nullptr;
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
};
