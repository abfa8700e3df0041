#include "MinecraftLoadAndCheck.h"

#include "minecraft/MinecraftInstance.h"
#include "versionmodel/ComponentUpdateTask.h"

MinecraftLoadAndCheck::~MinecraftLoadAndCheck()
{
    m_resolution.take();
}

void MinecraftLoadAndCheck::executeTask()
{
    PackProfile* components = m_instance->getPackProfile();
    const PackProfile::Result result = components->reload(m_mode, m_copies);
    if (!result.success) {
        emitFailed(result.error);
        return;
    }
    // The asset index is asked for while the list resolves, instead of after it, once the list was read.
    const auto resolving = components->getCurrentTask();
    if (m_mode == Net::Mode::Online) {
        if (!resolving || resolving->hasReadList())
            m_instance->prefetchAssetIndex();
        else
            connect(resolving.get(), &ComponentUpdateTask::listRead, this, [this] {
                if (m_instance)
                    m_instance->prefetchAssetIndex();
            });
    }
    const Task::Ptr resolution = resolving;
    if (!resolution) {
        checkLibraries();
        return;
    }
    connect(resolution.get(), &Task::succeeded, this, &MinecraftLoadAndCheck::checkLibraries);
    connect(resolution.get(), &Task::failed, this,
            [this, step = resolution.get()](const QString& reason) { emitFailedAfter(step, reason); });
    connect(resolution.get(), &Task::aborted, this, &MinecraftLoadAndCheck::emitAborted);
    m_resolution.set(resolution);
    // The resolution may already be over when the reload kept a finished one.
    if (resolution->isFinished()) {
        if (resolution->wasSuccessful())
            checkLibraries();
        else
            emitFailedAfter(resolution.get(), resolution->failReason());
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
    const Task* resolution = m_resolution.get();
    return resolution ? resolution->canAbort() : true;
}

bool MinecraftLoadAndCheck::abort()
{
    // The resolution's end ends this task.
    if (const Task* resolution = m_resolution.get(); resolution && resolution->canAbort())
        return *m_resolution.abortAndAwaitEnd();
    return Task::abort();
}
