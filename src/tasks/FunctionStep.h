#pragma once

#include <functional>

#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// A step that runs a function. The function gets the step and ends it, at once or after a wait of its own
// (work on the pool, a sync, a question). An abort ends the step at once; a function that waits finds the
// step again through a guarded pointer and leaves it alone once it has ended.
class FunctionStep final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FunctionStep)
public:
    using Body = std::function<void(FunctionStep& step)>;

    explicit FunctionStep(Body body);
    ~FunctionStep() override;

    // Each does nothing once the step has ended.
    void succeed();
    void fail(const QString& reason);
    // Fails for the failure of `cause`, a task the function ran, and carries the player's answer to it.
    void failAfter(const Task* cause, const QString& reason);
    // Ends the step as aborted, for a function whose wait was stopped.
    void stop();
    // Ends the step as `task` ends, at once when it has ended; a task that never started is started.
    void endAs(Task& task);
    // The usual ending of a wait on the pool: a stopped run aborts the step, a throwing one fails it with what
    // was thrown. Answers whether the run ended that way.
    template <typename Result>
    bool endStoppedOrThrown(const PoolOutcome<Result>& outcome)
    {
        return endStoppedOrThrown(outcome.end, outcome.error);
    }

protected:
    void executeTask() override;

private:
    bool endStoppedOrThrown(PoolEnd end, const QString& error);

    Body m_body;
};
