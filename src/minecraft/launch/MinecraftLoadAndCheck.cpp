#include "MinecraftLoadAndCheck.h"

#include "minecraft/MinecraftInstance.h"
#include "versionmodel/ComponentUpdateTask.h"

void MinecraftLoadAndCheck::executeTask()
{
    PackProfile* components = m_instance->getPackProfile();
    const PackProfile::Result result = components->reload(m_mode, m_copies);
    if (!result.success) {
        emitFailed(result.error);
        return;
    }
    // The asset index is asked for while the list resolves, instead of after it.
    if (m_mode == Net::Mode::Online)
        m_instance->prefetchAssetIndex();
    m_task = components->getCurrentTask();
    if (!m_task) {
        checkLibraries();
        return;
    }
    connect(m_task.get(), &Task::succeeded, this, &MinecraftLoadAndCheck::checkLibraries);
    connect(m_task.get(), &Task::failed, this, &MinecraftLoadAndCheck::emitFailed);
    connect(m_task.get(), &Task::aborted, this, &MinecraftLoadAndCheck::emitAborted);
    propagateFromOther(m_task.get());
    // The resolution may already be over when the reload kept a finished one.
    if (m_task->isFinished()) {
        if (m_task->wasSuccessful())
            checkLibraries();
        else
            emitFailed(m_task->failReason());
    }
}

void MinecraftLoadAndCheck::checkLibraries()
{
    // A broken library gives no file, so the game would start without it.
    const auto profile = m_instance->getPackProfile()->getProfile();
    QStringList problems;
    for (const PatchProblem& problem : profile ? profile->usedLibraryProblems() : QList<PatchProblem>())
        problems.append(problem.description);
    if (!problems.isEmpty()) {
        emitFailed(tr("This instance cannot be launched because some of its libraries are broken:\n%1")
                       .arg(problems.join('\n')));
        return;
    }
    emitSucceeded();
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
