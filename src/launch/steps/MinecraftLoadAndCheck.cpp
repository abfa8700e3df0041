#include "MinecraftLoadAndCheck.h"

#include "launch/MinecraftInstance.h"
#include "versionmodel/ComponentUpdateTask.h"

void MinecraftLoadAndCheck::executeTask()
{
    PackProfile* components = m_instance->getPackProfile();
    const PackProfile::Result result = components->reload(m_mode);
    if (!result.success) {
        emitFailed(result.error);
        return;
    }
    m_task = components->getCurrentTask();
    if (!m_task) {
        emitSucceeded();
        return;
    }
    connect(m_task.get(), &Task::succeeded, this, &MinecraftLoadAndCheck::emitSucceeded);
    connect(m_task.get(), &Task::failed, this, &MinecraftLoadAndCheck::emitFailed);
    connect(m_task.get(), &Task::aborted, this, &MinecraftLoadAndCheck::emitAborted);
    propagateFromOther(m_task.get());
    // The resolution may already be over when the reload kept a finished one.
    if (m_task->isFinished()) {
        if (m_task->wasSuccessful())
            emitSucceeded();
        else
            emitFailed(m_task->failReason());
    }
}

bool MinecraftLoadAndCheck::canAbort() const
{
    return m_task ? m_task->canAbort() : true;
}

bool MinecraftLoadAndCheck::abort()
{
    if (m_task && m_task->canAbort())
        return m_task->abort();
    return Task::abort();
}
