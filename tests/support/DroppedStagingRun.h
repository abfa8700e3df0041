#pragma once

#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "DiskQueuesSettled.h"
#include "instances/InstanceList.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// A staging folder made the way a task's start makes it, on the instances folder's queue.
inline QString stagingFolderOf(InstanceList& list)
{
    std::optional<InstanceList::StagingFolders> made;
    list.makeStagingFolders(&list, [&made](const InstanceList::StagingFolders& folders) { made = folders; });
    if (!QTest::qWaitFor([&made] { return made.has_value(); }, 10000))
        return {};
    return made->staging;
}

// Holds a task's pool run at one of the points it passes (a hook the task calls on the pool) until released, so
// the task can be dropped while its run is provably under way.
class HeldPoolRun final
{
public:
    // Held the `heldAt`-th time the run passes a point.
    explicit HeldPoolRun(int heldAt = 1) : m_state(std::make_shared<State>()) { m_state->heldAt = heldAt; }
    ~HeldPoolRun() { release(); }
    Q_DISABLE_COPY_MOVE(HeldPoolRun)

    // For the run to call at each of its points.
    std::function<void()> point() const
    {
        return [state = m_state] {
            if (++state->passed != state->heldAt)
                return;
            state->holding = true;
            state->open.tryAcquire(1, 30000);
        };
    }
    bool waitUntilHeld() const
    {
        return QTest::qWaitFor([state = m_state] { return state->holding.load(); }, 10000);
    }
    void release()
    {
        if (!m_state->released.exchange(true))
            m_state->open.release();
    }

private:
    struct State
    {
        int heldAt = 1;
        std::atomic<int> passed = 0;
        std::atomic<bool> holding = false;
        std::atomic<bool> released = false;
        QSemaphore open;
    };
    std::shared_ptr<State> m_state;
};

// Drops `task` while `run` holds its pool run in `stagingPath`, then removes the folder as a failed or cancelled
// creation does: the removal lands only once the run has ended, and nothing of the run stays behind.
inline void removalWaitsForTheDroppedRun(InstanceList& list,
                                         std::unique_ptr<Task> task,
                                         HeldPoolRun& run,
                                         const QString& stagingPath)
{
    QVERIFY(run.waitUntilHeld());
    task.reset();
    // Shared: a failing check leaves before the removal has answered.
    const auto removed = std::make_shared<std::atomic<bool>>(false);
    list.destroyStagingPath(stagingPath, &list, [removed](bool) { *removed = true; });
    QTest::qWait(200);
    QVERIFY2(!*removed, "the staging folder went while the dropped task's run was still in it");
    run.release();
    QTRY_VERIFY_WITH_TIMEOUT(removed->load(), 10000);
    QVERIFY(diskQueuesSettled());
    QVERIFY(QTest::qWaitFor([] { return PoolHandOff::stoppableRunning().isEmpty(); }, 10000));
    QVERIFY(!QFileInfo::exists(stagingPath));
}
