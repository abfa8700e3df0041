/*
 * Takes the question from the instance before the pool run, so the pool never touches the
 * instance, then stores the answer on it before succeeding.
 */
#include "LookUpLaunchFiles.h"

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"

void LookUpLaunchFiles::executeTask()
{
    runOnPoolFor(
        this, [question = m_instance->launchFactsQuestion()] { return LaunchFacts::answer(question); },
        [this](LaunchFacts facts) {
            if (!isRunning())
                return;
            if (m_abortAsked) {
                emitAborted();
                return;
            }
            if (m_instance)
                m_instance->setLaunchFacts(std::move(facts));
            emitSucceeded();
        });
}

bool LookUpLaunchFiles::abort()
{
    // Only noted: the lookup runs to its end, and its landing reports the abort.
    m_abortAsked = true;
    return true;
}
