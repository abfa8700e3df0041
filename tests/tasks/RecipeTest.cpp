/*
 * Runs recipes built from steps whose endings the tests choose, and checks the order of the steps,
 * the state and reason the recipe ends with, and what an abort does to a running step. The recipe
 * tests list the steps, attach the signal spies and only then call start(). Steps normally begin
 * from the event loop, so settleQueuedCalls() has to deliver the queued calls before a result can
 * be read; checks made ahead of it show what happened within the call itself. The last test starts
 * a single FunctionStep with no recipe around it.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/Recipe.h"

namespace {
// Asked to abort, it stops only when the test ends it, or refuses.
class SlowToStopTask : public ControlledTask
{
    Q_OBJECT
public:
    // With this set, abort() answers false; in either case the task keeps running until the test
    // ends it.
    bool refuses = false;
    bool askedToStop = false;
    bool canAbort() const override { return true; }
    // Records the request and answers it without touching the task's state, so a true answer means
    // "will stop", not "has stopped".
    bool abort() override
    {
        askedToStop = true;
        return !refuses;
    }
};
}  // namespace

// A recipe runs its steps in the order listed and ends the way its first unsuccessful step ended.
class RecipeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsEveryKindOfStepInTheOrderListed()
    {
        auto recipe = makeShared<Recipe>();
        QStringList ran;
        auto listed = ControlledTask::endingWith("ok");
        // This task ends by itself, so its place in the order is noted through its started signal.
        connect(listed.get(), &Task::started, this, [&ran] { ran << "task"; });
        // An empty string means the immediate step succeeded; any other text is the reason it
        // failed.
        recipe->addImmediateStep([&ran] {
            ran << "immediate";
            return QString();
        });
        recipe->addStep([&ran](FunctionStep& step) {
            ran << "function";
            step.succeed();
        });
        // The made task runs before the steps listed after its maker, from what the earlier steps left.
        recipe->addMadeTask([&ran]() -> Task::Ptr {
            ran << "maker";
            auto made = makeShared<ControlledTask>();
            made->onExecute = [&ran](ControlledTask* self) {
                // Three entries are there when this runs (immediate, function, maker), which gives
                // "made:3": the task ran right after its maker and before the next step.
                ran << "made:" + QString::number(ran.size());
                self->succeed();
            };
            return made;
        });
        recipe->addMadeTask([&ran]() -> Task::Ptr {
            ran << "nothing to make";
            // A maker that returns null adds no task, and the recipe goes on to the next step.
            return nullptr;
        });
        recipe->addTask(listed);
        QSignalSpy succeeded(recipe.get(), &Task::succeeded);
        QSignalSpy finished(recipe.get(), &Task::finished);
        recipe->start();
        settleQueuedCalls();
        QCOMPARE(ran, (QStringList{"immediate", "function", "maker", "made:3", "nothing to make", "task"}));
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(finished.count(), 1);
    }

    void endsAsTheFirstUnsuccessfulStepEnded_data()
    {
        // The kind picks how the step under test is added, the outcome how that step ends; the
        // other two columns are what the recipe must report.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<QString>("reason");
        const auto row = [](const QString& kind, const QString& outcome, const QString& ended, const QString& reason) {
            QTest::addRow("%s %s", qPrintable(kind), qPrintable(ended)) << kind << outcome << ended << reason;
        };
        for (const char* kind : {"task", "function", "made"}) {
            row(kind, "ok", "succeeded", {});
            row(kind, "fail:boom", "failed", "boom");
            // Not a failure with the text "Aborted", as a plain sequence reports it.
            row(kind, "abort", "aborted", "Aborted");
        }
        // The recipe goes past a failure it was told to ignore, not past an abort.
        row("ignored", "fail:boom", "succeeded", {});
        row("ignored", "abort", "aborted", "Aborted");
        // An immediate step reports only through the string it returns, so it has no abort row.
        row("immediate", "ok", "succeeded", {});
        row("immediate", "fail:boom", "failed", "boom");
    }
    void endsAsTheFirstUnsuccessfulStepEnded()
    {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        QFETCH(QString, ended);
        QFETCH(QString, reason);
        auto recipe = makeShared<Recipe>();
        recipe->addTask(ControlledTask::endingWith("ok"));
        if (kind == "task") {
            recipe->addTask(ControlledTask::endingWith(outcome));
        } else if (kind == "made") {
            recipe->addMadeTask([outcome] { return ControlledTask::endingWith(outcome); });
        } else if (kind == "ignored") {
            recipe->addMadeTask([outcome] { return ControlledTask::endingWith(outcome); },
                                Recipe::StepFailure::Ignored);
        } else if (kind == "immediate") {
            // Dropping the five characters of "fail:" turns "fail:boom" into the reason "boom".
            recipe->addImmediateStep([outcome] { return outcome == "ok" ? QString() : outcome.mid(5); });
        } else {
            recipe->addStep([outcome](FunctionStep& step) {
                if (outcome == "ok")
                    step.succeed();
                else if (outcome == "abort")
                    step.stop();
                else
                    step.fail(outcome.mid(5));
            });
        }
        // Shows whether the recipe went on past the step under test: it runs once if so, and
        // otherwise not at all.
        auto last = ControlledTask::endingWith("ok");
        recipe->addTask(last);
        QSignalSpy finished(recipe.get(), &Task::finished);
        // The step says why it failed, and the recipe again when it fails too.
        if (outcome.startsWith("fail:"))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed: \"boom\"$"));
        // Each ignoreMessage() call stands for one message and fails the test if that message
        // never comes. A failing "task" row therefore expects two, while "ignored" with
        // "fail:boom" expects just the step's own.
        if (ended == "failed")
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed: \"boom\"$"));
        recipe->start();
        settleQueuedCalls();
        const Task::State state = stateOf(recipe.get());
        // Any state other than the three endings becomes "running", which no row expects, so a
        // recipe that has not ended fails here.
        QCOMPARE(state == Task::State::Succeeded       ? "succeeded"
                 : state == Task::State::Failed        ? "failed"
                 : state == Task::State::AbortedByUser ? "aborted"
                                                       : "running",
                 ended);
        QCOMPARE(recipe->failReason(), reason);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(last->executions, ended == "succeeded" ? 1 : 0);
    }

    // Back to back, a step starts within the call that ended the one before (or within start()); otherwise
    // from the event loop.
    void backToBackStepsStartWithoutTheEventLoop_data()
    {
        QTest::addColumn<bool>("backToBack");
        QTest::newRow("back to back") << true;
        QTest::newRow("from the event loop") << false;
    }
    void backToBackStepsStartWithoutTheEventLoop()
    {
        QFETCH(bool, backToBack);
        auto recipe = makeShared<Recipe>();
        if (backToBack)
            recipe->runStepsBackToBack();
        auto first = ControlledTask::endingWith("ok");
        auto waiting = makeShared<ControlledTask>();
        auto last = ControlledTask::endingWith("ok");
        recipe->addTask(first);
        recipe->addTask(waiting);
        recipe->addTask(last);
        QSignalSpy finished(recipe.get(), &Task::finished);
        recipe->start();
        // Read before any queued call is delivered: back to back, start() has already run the
        // first task to its end and started the waiting one, otherwise nothing has run yet.
        QCOMPARE(first->executions, backToBack ? 1 : 0);
        QCOMPARE(waiting->isRunning(), backToBack);
        settleQueuedCalls();
        // Both modes have reached the same point here, held by the task that does not end by
        // itself.
        QVERIFY(waiting->isRunning());
        waiting->succeed();
        // Back to back, succeed() returns only after the last task has run and the recipe itself
        // has succeeded; otherwise both wait for the event loop.
        QCOMPARE(last->executions, backToBack ? 1 : 0);
        QCOMPARE(recipe->wasSuccessful(), backToBack);
        settleQueuedCalls();
        QVERIFY(recipe->wasSuccessful());
        QCOMPARE(last->executions, 1);
        QCOMPARE(finished.count(), 1);
    }

    // A function step that waits is ended by an abort at once; its late ending is not heard.
    void anAbortEndsAWaitingFunctionStep()
    {
        auto recipe = makeShared<Recipe>();
        // The function gets the step only by reference, so a QPointer is kept: it turns null if
        // the step is deleted, and the checks below would then not reach a dead object.
        QPointer<FunctionStep> waiting;
        // The function returns without ending its step, which leaves the step running.
        recipe->addStep([&waiting](FunctionStep& step) { waiting = &step; });
        auto after = ControlledTask::endingWith("ok");
        recipe->addTask(after);
        QSignalSpy aborted(recipe.get(), &Task::aborted);
        QSignalSpy finished(recipe.get(), &Task::finished);
        recipe->start();
        settleQueuedCalls();
        QVERIFY(waiting && waiting->isRunning());
        QVERIFY(recipe->abort());
        // No events are let in between abort() and this check, so the recipe has to end within the
        // call.
        QCOMPARE(aborted.count(), 1);
        QVERIFY(!waiting->isRunning());
        // These late endings must neither replace the aborted state nor make the recipe finish a
        // second time.
        waiting->succeed();
        waiting->fail("late");
        settleQueuedCalls();
        QCOMPARE(stateOf(waiting.data()), Task::State::AbortedByUser);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(after->executions, 0);
    }

    // The recipe ends when the running step has stopped, not when it was asked to: what the step works on stays
    // its own until then. A step that refuses keeps the recipe going.
    void anAbortWaitsForTheRunningStep_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QString>("stepEnding");
        QTest::addColumn<QString>("ended");
        QTest::newRow("stops later") << false << "abort"
                                     << "aborted";
        QTest::newRow("refuses, then succeeds") << true << "ok"
                                                << "succeeded";
    }
    void anAbortWaitsForTheRunningStep()
    {
        QFETCH(bool, refuses);
        QFETCH(QString, stepEnding);
        QFETCH(QString, ended);
        auto recipe = makeShared<Recipe>();
        auto slow = makeShared<SlowToStopTask>();
        slow->refuses = refuses;
        recipe->addTask(slow);
        auto after = ControlledTask::endingWith("ok");
        recipe->addTask(after);
        QSignalSpy finished(recipe.get(), &Task::finished);
        recipe->start();
        settleQueuedCalls();
        // The recipe passes on the running step's answer, so a refusal makes its own abort()
        // return false.
        QCOMPARE(recipe->abort(), !refuses);
        QVERIFY(slow->askedToStop);
        settleQueuedCalls();
        // Even when the step agreed to stop, the recipe is still running, because the step has not
        // ended yet.
        QVERIFY(recipe->isRunning());
        QCOMPARE(finished.count(), 0);
        slow->endWith(stepEnding);
        settleQueuedCalls();
        QCOMPARE(finished.count(), 1);
        // An abort is told from a failure by its reason here, not by the state.
        QCOMPARE(recipe->wasSuccessful()             ? "succeeded"
                 : recipe->failReason() == "Aborted" ? "aborted"
                                                     : "failed",
                 ended);
        // After a refused abort the recipe carries on with the next step; after an accepted one
        // that step never runs.
        QCOMPARE(after->executions, refuses ? 1 : 0);
    }

    // The handled column is what endStoppedOrThrown() must return: true when it has ended the step
    // itself, false for a run that returned normally, whose step the caller still has to end.
    void aStoppedOrThrowingPoolRunEndsTheStep_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("returned") << int(PoolEnd::Returned) << false << QString();
        QTest::newRow("stopped") << int(PoolEnd::Stopped) << true << "Aborted";
        QTest::newRow("threw") << int(PoolEnd::Threw) << true << "disk on fire";
    }
    void aStoppedOrThrowingPoolRunEndsTheStep()
    {
        QFETCH(int, end);
        QFETCH(bool, handled);
        QFETCH(QString, reason);
        auto step = makeShared<FunctionStep>([end](FunctionStep& self) {
            // Only a thrown run carries a text; the "Aborted" expected for a stopped one does not
            // come from this outcome.
            const PoolOutcome<int> outcome{PoolEnd(end), 0, end == int(PoolEnd::Threw) ? "disk on fire" : ""};
            if (!self.endStoppedOrThrown(outcome))
                self.succeed();
        });
        // One message is expected, not two, since no recipe repeats the step's failure.
        if (end == int(PoolEnd::Threw))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed: \"disk on fire\"$"));
        step->start();
        // Checked without settling queued calls: the function runs, and the step ends, within
        // start().
        QVERIFY(step->isFinished());
        QCOMPARE(step->wasSuccessful(), !handled);
        QCOMPARE(step->failReason(), reason);
    }
};

// The .moc file is included below because the Q_OBJECT classes are defined in this source file and
// not in a header.
QUILL_TEST(RecipeTest)
#include "RecipeTest.moc"
