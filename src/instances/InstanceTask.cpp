/*
 * Marks a task as an update and collects its unsynced staged writes for the commit.
 */
#include "InstanceTask.h"

#include "tasks/DurableWrites.h"

InstanceTask::InstanceTask() : Task(true) {}

InstanceTask::~InstanceTask() = default;

void InstanceTask::setOverride(bool override, const QString& instanceId)
{
    m_overrideExisting = override;
    // An empty id keeps the earlier one, even when override is false.
    if (!instanceId.isEmpty())
        m_overrideInstanceId = instanceId;
    if (override && !m_stagingPath.isEmpty())
        DurableWrites::leaveSyncsBelow(m_stagingPath);
}

void InstanceTask::takeUnsyncedWrites()
{
    if (!m_stagingPath.isEmpty())
        m_unsyncedStaged << DurableWrites::takeUnsynced(m_stagingPath);
}
