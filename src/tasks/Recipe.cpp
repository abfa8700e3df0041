#include "tasks/Recipe.h"

Recipe::Recipe(QString name) : SequentialTask(std::move(name)) {}

void Recipe::addStep(FunctionStep::Body body)
{
    addTask(makeShared<FunctionStep>(std::move(body)));
}

void Recipe::addImmediateStep(std::function<QString()> body)
{
    addStep([body = std::move(body)](FunctionStep& step) {
        const QString failure = body();
        if (failure.isEmpty())
            step.succeed();
        else
            step.fail(failure);
    });
}

void Recipe::addMadeTask(Maker make, StepFailure failure)
{
    addStep([this, make = std::move(make), failure](FunctionStep& step) {
        // Runs next, before the steps listed after it.
        if (Task::Ptr task = make()) {
            if (failure == StepFailure::Ignored)
                m_failureIgnored.insert(task.get());
            m_queue.prepend(std::move(task));
        }
        step.succeed();
    });
}

bool Recipe::abort()
{
    if (!isRunning())
        return true;
    if (m_doing.isEmpty()) {
        emitAborted();
        return true;
    }
    // Its ending reaches the recipe as any other step's does.
    const Task::Ptr step = *m_doing.cbegin();
    return step->abort();
}

void Recipe::executeTask()
{
    if (m_backToBack)
        executeNextSubTask();
    else
        SequentialTask::executeTask();
}

void Recipe::executeNextSubTask()
{
    if (isRunning() && m_doing.isEmpty() && !m_queue.isEmpty()) {
        Task* next = m_queue.first().get();
        // Told apart before the sequence hears of it, which counts an aborted step as a failed one.
        connect(next, &Task::aborted, this, [this, next] { m_abortedStep = next; });
        // The sequence has taken the step's ending by then; its own call from the event loop finds nothing
        // left to do.
        if (m_backToBack)
            connect(next, &Task::finished, &m_stepEnds, [this] { executeNextSubTask(); });
    }
    SequentialTask::executeNextSubTask();
}

void Recipe::subTaskFailed(Task::Ptr task, const QString& msg)
{
    ConcurrentTask::subTaskFailed(task, msg);
    if (!isRunning())
        return;
    if (m_abortedStep != task.get() && m_failureIgnored.contains(task.get())) {
        // Not counted when the recipe ends.
        m_failed.remove(task.get());
        return;
    }
    if (m_abortedStep == task.get())
        emitAborted();
    else
        emitFailedAfter(task.get(), msg);
}
