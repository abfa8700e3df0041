/*
 * Builds small composite tasks, runs them to their end and checks whether their failure counts as
 * answered. One table-driven test turns a kind and a list of outcome strings into a composite,
 * starts it, lets queued calls settle and compares failureAnswered() with the row. Two further
 * tests cover a recipe step that fails on behalf of a task it ran, and one task started twice.
 */
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/MultipleOptionsTask.h"
#include "tasks/Recipe.h"
#include "tasks/SequentialTask.h"

namespace {
// A composite of `kind` whose steps end with `outcomes` (see ControlledTask::endWith).
Task::Ptr composite(const QString& kind, const QStringList& outcomes)
{
    if (kind == "recipe") {
        auto recipe = makeShared<Recipe>("steps");
        // A recipe is given functions that make its tasks, so each lambda copies its outcome: it
        // may be called after the loop variable is gone.
        for (const QString& outcome : outcomes)
            recipe->addMadeTask([outcome] { return ControlledTask::endingWith(outcome); });
        return recipe;
    }
    // The other kinds share addTask() through this pointer type. A kind not named below, even a
    // misspelt one, becomes a concurrent task.
    shared_qobject_ptr<ConcurrentTask> steps;
    if (kind == "sequential")
        steps = makeShared<SequentialTask>("steps");
    else if (kind == "options")
        steps = makeShared<MultipleOptionsTask>("steps");
    else
        steps = makeShared<ConcurrentTask>("steps", 4);
    for (const QString& outcome : outcomes)
        steps->addTask(ControlledTask::endingWith(outcome));
    return steps;
}
}  // namespace

// Whether the player has seen a failure already travels from the step that asked to the task made of it, so
// that whoever shows the task's failure can leave it unshown.
class FailureAnsweredTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compositesCarryTheAnswerOfTheirFailedSteps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<bool>("answered");

        QTest::newRow("concurrent, its one failure answered")
            << "concurrent" << QStringList{"ok", "answered:x"} << true;
        QTest::newRow("concurrent, every failure answered")
            << "concurrent" << QStringList{"answered:x", "answered:y"} << true;
        // One unanswered failure is enough to make the whole unanswered, whatever the other steps
        // report.
        QTest::newRow("concurrent, one failure not answered")
            << "concurrent" << QStringList{"answered:x", "fail:y"} << false;
        QTest::newRow("concurrent, a plain failure") << "concurrent" << QStringList{"fail:x"} << false;
        // The sequence ends at answered:x, so the unanswered failure queued behind it must not
        // turn the result to false.
        QTest::newRow("sequential, the failure that ends it answered")
            << "sequential" << QStringList{"ok", "answered:x", "fail:never run"} << true;
        QTest::newRow("sequential, a plain failure") << "sequential" << QStringList{"fail:x", "ok"} << false;
        QTest::newRow("recipe, a made step answered") << "recipe" << QStringList{"ok", "answered:x"} << true;
        QTest::newRow("recipe, a plain failure") << "recipe" << QStringList{"ok", "fail:x"} << false;
        QTest::newRow("options, every attempt answered")
            << "options" << QStringList{"answered:x", "answered:y"} << true;
        QTest::newRow("options, one attempt not answered") << "options" << QStringList{"answered:x", "fail:y"} << false;
    }
    void compositesCarryTheAnswerOfTheirFailedSteps()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, outcomes);
        QFETCH(bool, answered);

        const Task::Ptr steps = composite(kind, outcomes);
        steps->start();
        settleQueuedCalls();
        QVERIFY(steps->isFinished());
        // Without this, a composite that wrongly succeeded could still pass the rows that expect
        // false.
        QVERIFY(!steps->wasSuccessful());
        QCOMPARE(steps->failureAnswered(), answered);
    }

    // A function step that failed for a task it ran carries that task's answer, and so does its recipe.
    void aStepFailingAfterItsTaskCarriesTheAnswer_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answered") << "answered:x" << true;
        QTest::newRow("not answered") << "fail:x" << false;
    }
    void aStepFailingAfterItsTaskCarriesTheAnswer()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, answered);

        const auto inner = ControlledTask::endingWith(outcome);
        Recipe recipe("steps");
        recipe.addStep([inner](FunctionStep& step) {
            // Connected before inner starts, since a task that ends within start() would otherwise
            // fail unheard. The connection holds a raw pointer because a shared one, stored in
            // inner's own connection, would keep inner alive.
            QObject::connect(inner.get(), &Task::failed, &step,
                             [&step, raw = inner.get()](const QString& reason) { step.failAfter(raw, reason); });
            inner->start();
        });
        recipe.start();
        settleQueuedCalls();
        QVERIFY(recipe.isFinished());
        // Both rows give the reason x, so only the answer differs between them.
        QCOMPARE(recipe.failReason(), QString("x"));
        QCOMPARE(recipe.failureAnswered(), answered);
    }

    // A task run again starts without the answer of its last run.
    void aNewRunForgetsTheLastAnswer()
    {
        auto task = makeShared<ControlledTask>();
        // The count already includes the current run: it is 1 in the first, which ends answered:x,
        // and 2 in the second, which ends fail:y.
        task->onExecute = [](ControlledTask* self) { self->endWith(self->executions == 1 ? "answered:x" : "fail:y"); };
        task->start();
        QVERIFY(task->failureAnswered());
        task->start();
        // The new reason proves that the second run took place, so the flag below belongs to it.
        QCOMPARE(task->failReason(), QString("y"));
        QVERIFY(!task->failureAnswered());
    }
};

QUILL_TEST(FailureAnsweredTest)
#include "FailureAnsweredTest.moc"
