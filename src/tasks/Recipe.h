#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

#include "tasks/FunctionStep.h"
#include "tasks/SequentialTask.h"

// The stages of a task, listed in one place and run one after another. The task that owns the recipe keeps
// its own status and progress and ends the way the recipe ends: successfully after the last step, or the way
// the first step that did not succeed ended (aborted when it was aborted, failed with its reason otherwise).
class Recipe final : public SequentialTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Recipe)
public:
    using Ptr = shared_qobject_ptr<Recipe>;
    // Makes the task of a step once the steps before it have run; null when there is nothing to run.
    using Maker = std::function<Task::Ptr()>;
    // What a step's failure does to the recipe; an aborted step ends it either way.
    enum class StepFailure { EndsRecipe, Ignored };

    explicit Recipe(QString name = "");

    // A step that runs `body`, which ends it (see FunctionStep).
    void addStep(FunctionStep::Body body);
    // A step that is done when `body` returns: an empty text succeeds it, any other text fails it.
    void addImmediateStep(std::function<QString()> body);
    // A step whose task is made when the step is reached, from what the steps before it found.
    void addMadeTask(Maker make, StepFailure failure = StepFailure::EndsRecipe);
    // A step that works on the pool, then applies what the work answered on the recipe's thread, so a long
    // read does not hold the event loop. `begin()` runs when the step is reached and answers the work
    // (`work(std::stop_token, PoolReporter&)`, holding copies of what it needs); `apply(result)` answers the
    // failure, or empty. An answer that comes after the step ended (the recipe was aborted) is dropped; a
    // stopped run aborts the step and a throwing one fails it.
    template <typename Begin, typename Apply>
    void addPoolStep(PoolWork& pool, Begin begin, Apply apply)
    {
        addStep([&pool, begin = std::move(begin), apply = std::move(apply)](FunctionStep& step) {
            pool.start(begin(), [step = QPointer<FunctionStep>(&step), apply](auto outcome) {
                if (!step || !step->isRunning() || step->endStoppedOrThrown(outcome))
                    return;
                const QString failure = apply(std::move(outcome.value));
                if (failure.isEmpty())
                    step->succeed();
                else
                    step->fail(failure);
            });
        });
    }
    // Starts the first step within start(), and each further one as soon as the one before has ended, not
    // from the event loop: for a task whose callers see every step that does not wait run before start()
    // returns.
    void runStepsBackToBack() { m_backToBack = true; }

public Q_SLOTS:
    // Asks the running step to stop and ends once it has: a step may take a while to stop, and what it works
    // on is not let go before. A step that refuses leaves the recipe running.
    bool abort() override;

protected Q_SLOTS:
    void executeTask() override;
    void executeNextSubTask() override;
    void subTaskFailed(Task::Ptr task, const QString& msg) override;

private:
    // The last step that ended aborted.
    Task* m_abortedStep = nullptr;
    // Made tasks whose failure the recipe goes past; the recipe holds them until it goes.
    QSet<Task*> m_failureIgnored;
    bool m_backToBack = false;
    // Hears the ends of steps for back-to-back runs; the sequence lets go of its own connections first.
    QObject m_stepEnds;
};
