#pragma once

#include <QList>
#include <functional>

#include "tasks/PoolWork.h"
#include "tasks/Task.h"

class Resource;

// Finds on the pool which resources' files went or changed since their records read them, so a run decides
// about them without a stat on the window's thread. The resources are named when the task starts: what the
// steps before it left to decide about.
class ChangedResourcesTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangedResourcesTask)
public:
    using Gather = std::function<QList<Resource*>()>;

    // The gathered resources must outlive the task.
    explicit ChangedResourcesTask(Gather gather);

    // After success: the gathered resources whose files changed, in their order.
    const QList<Resource*>& changed() const { return m_changed; }

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    Gather m_gather;
    QList<Resource*> m_asked;
    QList<Resource*> m_changed;
    PoolWork m_work{this};
};
