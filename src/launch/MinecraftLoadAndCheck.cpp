/*
 * Reloads the component list and then takes its end from the resolution task that the reload
 * leaves behind, if there is one; a failed reload ends the task at once.
 */
#include "MinecraftLoadAndCheck.h"

#include "launch/MinecraftInstance.h"
#include "versionmodel/ComponentUpdateTask.h"

MinecraftLoadAndCheck::MinecraftLoadAndCheck(MinecraftInstance* instance, Net::Mode mode)
    : m_instance(instance), m_mode(mode)
{}

MinecraftLoadAndCheck::~MinecraftLoadAndCheck() = default;

void MinecraftLoadAndCheck::executeTask()
{
    PackProfile* components = m_instance->getPackProfile();
    const PackProfile::Result reloaded = components->reload(m_mode);
    if (!reloaded.success) {
        emitFailed(reloaded.error);
        return;
    }
    m_resolution = components->getCurrentTask();
    // No resolution under way means there is nothing to wait for.
    if (!m_resolution) {
        emitSucceeded();
        return;
    }
    connect(m_resolution.get(), &Task::succeeded, this, &MinecraftLoadAndCheck::emitSucceeded);
    connect(m_resolution.get(), &Task::failed, this, &MinecraftLoadAndCheck::emitFailed);
    connect(m_resolution.get(), &Task::aborted, this, &MinecraftLoadAndCheck::emitAborted);
    propagateFromOther(m_resolution.get());
}

bool MinecraftLoadAndCheck::abort()
{
    // The resolution's aborted signal then ends this task too, so it is not ended here directly.
    if (m_resolution && m_resolution->canAbort())
        return m_resolution->abort();
    return Task::abort();
}
