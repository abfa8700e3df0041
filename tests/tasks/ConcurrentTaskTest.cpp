/*
 * Checks how ConcurrentTask schedules, reports on, aborts and reuses its sub-tasks, with
 * SequentialTask joining in for the empty and the nested case. Sub-tasks stay running until a test
 * ends them or their onExecute does, so the tests need no timers. The usual course is to add
 * sub-tasks, call start(), let settleQueuedCalls() deliver the queued starts, end a sub-task, and
 * settle again before looking at what was scheduled next. Checks made without settling in between
 * pin down what has to happen within the call itself. Signal spies are attached before start() so
 * that no emission is missed.
 */
#include <QCoreApplication>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/SequentialTask.h"

namespace {
using ControlledPtr = shared_qobject_ptr<ControlledTask>;

// Sub-tasks added to a composite, with a count of how many run at the same time.
struct Fleet
{
    // Kept in the order they were added, and holding a reference, so a sub-task can still be
    // inspected after it ended.
    QList<ControlledPtr> tasks;
    int running = 0;
    // High-water mark of running; it never goes down, so a brief excess over the limit still shows
    // at the end of a test.
    int mostRunning = 0;

    // The connected lambdas capture this, so a Fleet must stay at its address, uncopied, for as
    // long as its sub-tasks can still emit signals.
    Fleet(ConcurrentTask* composite, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto task = makeShared<ControlledTask>();
            // The abort tests rely on this: abort() on the composite is expected to end these
            // sub-tasks as AbortedByUser.
            task->setAbortable(true);
            // The increment happens inside qMax, so the sub-task that is just starting is counted:
            // with running at 5 and mostRunning at 5, both become 6.
            QObject::connect(task.get(), &Task::started, [this] { mostRunning = qMax(mostRunning, ++running); });
            QObject::connect(task.get(), &Task::finished, [this] { --running; });
            composite->addTask(task);
            tasks.append(task);
        }
    }
    // Counts starts, not sub-tasks running now, so the sum keeps growing as finished ones are
    // replaced.
    int executions() const
    {
        int sum = 0;
        for (const auto& task : tasks)
            sum += task->executions;
        return sum;
    }
    // Earliest added sub-task still running, or null when none is.
    ControlledTask* firstRunning() const
    {
        for (const auto& task : tasks)
            if (task->isRunning())
                return task.get();
        return nullptr;
    }
};
}  // namespace

class ConcurrentTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void limitIsNeverExceeded()
    {
        auto composite = makeShared<ConcurrentTask>("ten downloads", 6);
        Fleet fleet(composite.get(), 10);
        QSignalSpy finished(composite.get(), &Task::finished);
        composite->start();
        QCOMPARE(fleet.executions(), 0);  // sub-tasks start from the event loop only
        settleQueuedCalls();
        QCOMPARE(fleet.executions(), 6);

        // Each success frees one slot, which one waiting sub-task takes: after the first success 7
        // have started, after the fourth all 10. From then on qMin holds the expected count at 10
        // while the rest run out.
        for (int done = 1; done <= 10; ++done) {
            ControlledTask* next = fleet.firstRunning();
            // QVERIFY leaves the test on failure, so a null pointer never reaches succeed() below.
            QVERIFY(next);
            next->succeed();
            settleQueuedCalls();
            QCOMPARE(fleet.executions(), qMin(10, 6 + done));
        }
        // Equality checks both directions: the limit was not exceeded, and it was fully used.
        QCOMPARE(fleet.mostRunning, 6);
        QVERIFY(composite->wasSuccessful());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(composite->getProgressValue(), qint64(10));
        QCOMPARE(composite->getProgressTotal(), qint64(10));
        QCOMPARE(composite->getStatusText(), QString("Executing 0 task(s) (10 out of 10 are done)"));
    }

    // A limit of 0 must neither stall the composite nor lift the limit: one of two sub-tasks
    // starts, and the other follows only after it.
    void nonPositiveLimitStillRunsOneAtATime()
    {
        auto composite = makeShared<ConcurrentTask>("no limit given", 0);
        Fleet fleet(composite.get(), 2);
        composite->start();
        settleQueuedCalls();
        QCOMPARE(fleet.executions(), 1);
        fleet.tasks[0]->succeed();
        // The second start is queued by the end of the first, so it has to be delivered before
        // tasks[1] can be ended.
        settleQueuedCalls();
        fleet.tasks[1]->succeed();
        settleQueuedCalls();
        QVERIFY(composite->wasSuccessful());
        QCOMPARE(fleet.mostRunning, 1);
    }

    void emptyComposites_data()
    {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("concurrent") << false;
        QTest::newRow("sequential") << true;
    }
    void emptyComposites()
    {
        QFETCH(bool, sequential);
        // The first branch is converted by hand because the two makeShared calls return different
        // pointer types, and ?: needs a common one.
        ConcurrentTask::Ptr composite =
            sequential ? ConcurrentTask::Ptr(makeShared<SequentialTask>()) : makeShared<ConcurrentTask>("empty", 2);
        QSignalSpy succeeded(composite.get(), &Task::succeeded);
        composite->start();
        // Even with nothing to do, start() returns with the composite running; success arrives
        // through the event loop, so callers may connect after start().
        QVERIFY(composite->isRunning());
        settleQueuedCalls();
        QCOMPARE(succeeded.count(), 1);
        QVERIFY(!composite->isMultiStep());
    }

    void failReasons_data()
    {
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QStringList>("acceptedReasons");
        QTest::newRow("one failure keeps its reason") << QStringList{"ok", "fail:boom", "ok"} << QStringList{"boom"};
        // Nothing follows the colon, so the sub-task fails with an empty reason and the composite
        // supplies a text of its own.
        QTest::newRow("one failure without reason") << QStringList{"fail:"} << QStringList{"Task failed"};
        QTest::newRow("aborted sub-task") << QStringList{"ok", "abort"} << QStringList{"Aborted"};
        // An empty reason still counts as a failure, hence the heading, but adds no line below it.
        QTest::newRow("reason and empty reason")
            << QStringList{"fail:A", "fail:"} << QStringList{"Multiple subtasks failed\nA"};
        QTest::newRow("two empty reasons") << QStringList{"fail:", "fail:"} << QStringList{"Multiple subtasks failed"};
        QTest::newRow("two reasons, any order")
            << QStringList{"fail:A", "ok", "fail:B"}
            << QStringList{"Multiple subtasks failed\nA\nB", "Multiple subtasks failed\nB\nA"};
    }
    void failReasons()
    {
        QFETCH(QStringList, outcomes);
        QFETCH(QStringList, acceptedReasons);
        auto composite = makeShared<ConcurrentTask>("mixed", 2);
        QList<ControlledPtr> tasks;
        for (const QString& outcome : outcomes) {
            // These sub-tasks end inside their own executeTask(), so the composite has to cope
            // with one finishing while it is being started.
            tasks.append(ControlledTask::endingWith(outcome));
            composite->addTask(tasks.last());
        }
        QSignalSpy failed(composite.get(), &Task::failed);
        QSignalSpy finished(composite.get(), &Task::finished);
        composite->start();
        settleQueuedCalls();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.count(), 1);
        // The reason is passed as the message too, so a mismatch prints the text that was actually
        // built.
        QVERIFY2(acceptedReasons.contains(composite->failReason()), qPrintable(composite->failReason()));
        // Failures never stop a concurrent composite early.
        for (const auto& task : tasks)
            QCOMPARE(task->executions, 1);
    }

    void oneSubTaskIsMirrored()
    {
        // Large enough to expose 32-bit narrowing: 3 GiB is 3221225472, above the int maximum of
        // 2147483647, and would wrap to -1073741824. The cast comes before the shift so the
        // arithmetic stays 64-bit.
        const qint64 gib = qint64(1) << 30;
        auto composite = makeShared<ConcurrentTask>("one", 6);
        auto task = makeShared<ControlledTask>();
        task->onExecute = [gib](ControlledTask* self) {
            self->setProgress(3 * gib, 4 * gib);
            self->setStatus("Fetching");
            self->setDetails("3 GiB of 4 GiB");
        };
        composite->addTask(task);
        QSignalSpy progress(composite.get(), &Task::progress);
        composite->start();
        settleQueuedCalls();
        QCOMPARE(composite->getStatusText(), QString("Fetching"));
        QCOMPARE(composite->getDetailsText(), QString("3 GiB of 4 GiB"));
        QCOMPARE(composite->getProgressValue(), 3 * gib);
        QCOMPARE(composite->getProgressTotal(), 4 * gib);
        // Looks at each emitted value, since a wrapped number in an intermediate signal would not
        // show in the final getters. as_const keeps the loop from detaching the list.
        for (const auto& args : std::as_const(progress))
            QVERIFY(args.at(0).toLongLong() >= 0);
        task->succeed();
        QCOMPARE(composite->getStatusText(), QString("Task finished."));
    }

    // With more than one sub-task the composite stops mirroring and counts sub-tasks instead:
    // progress is 0 of 2, then one fewer executing once the first is done.
    void severalSubTasksSummarise()
    {
        auto composite = makeShared<ConcurrentTask>("two", 2);
        Fleet fleet(composite.get(), 2);
        composite->start();
        settleQueuedCalls();
        QCOMPARE(composite->getStatusText(), QString("Executing 2 task(s) (0 out of 2 are done)"));
        QCOMPARE(composite->getProgressValue(), qint64(0));
        QCOMPARE(composite->getProgressTotal(), qint64(2));
        QVERIFY(composite->isMultiStep());

        // Steps that have not reported yet are visible only through getStepProgress, as Waiting.
        const TaskStepProgressList steps = composite->getStepProgress();
        QCOMPARE(steps.size(), 2);
        for (const auto& step : steps) {
            QCOMPARE(step->state, TaskStepState::Waiting);
            // Either uid is accepted for either step, so the order of the list is left open.
            QVERIFY(step->uid == fleet.tasks[0]->getUuid() || step->uid == fleet.tasks[1]->getUuid());
        }
        // Not settled afterwards: the status text and the step list must be up to date as soon as
        // succeed() returns, and the finished step is gone from the list.
        fleet.tasks[0]->succeed();
        QCOMPARE(composite->getStatusText(), QString("Executing 1 task(s) (1 out of 2 are done)"));
        QCOMPARE(composite->getStepProgress().size(), 1);
    }

    void nestedStepRecordsEndOncePerStep()
    {
        auto outer = makeShared<SequentialTask>("outer");
        auto inner = makeShared<ConcurrentTask>("inner", 2);
        QList<ControlledPtr> leaves;
        for (int i = 0; i < 3; ++i) {
            auto leaf = makeShared<ControlledTask>();
            leaf->onExecute = [](ControlledTask* self) {
                self->setStatus("working");
                self->setProgress(1, 2);
                self->setProgress(2, 2);
                self->succeed();
            };
            leaves.append(leaf);
        }
        outer->addTask(leaves[0]);
        // The inner composite is added while still empty; that works because its sub-tasks are in
        // place before outer starts.
        outer->addTask(inner);
        inner->addTask(leaves[1]);
        inner->addTask(leaves[2]);

        QHash<QUuid, QList<TaskStepProgress>> records;
        connect(outer.get(), &Task::stepProgress,
                [&records](const TaskStepProgress& record) { records[record.uid].append(record); });
        outer->start();
        settleQueuedCalls();
        QVERIFY(outer->wasSuccessful());

        const QList<QUuid> steps{leaves[0]->getUuid(), inner->getUuid(), leaves[1]->getUuid(), leaves[2]->getUuid()};
        // Exactly four uids: the inner composite and the leaves below it all reach outer's signal,
        // and outer sends no record about itself.
        QCOMPARE(records.size(), steps.size());
        for (const QUuid& uid : steps) {
            const QList<TaskStepProgress>& seen = records.value(uid);
            // At least one Running record must come before the final one; the loop below then
            // rules out an end state anywhere but last.
            QVERIFY2(seen.size() >= 2, qPrintable(uid.toString()));
            QCOMPARE(seen.last().state, TaskStepState::Succeeded);
            for (int i = 0; i < seen.size() - 1; ++i)
                QCOMPARE(seen[i].state, TaskStepState::Running);
        }
        // A leaf's progress records carry the values it reported before.
        const QList<TaskStepProgress>& leaf = records.value(leaves[1]->getUuid());
        // The last record is the Succeeded one, so the one before it stems from setProgress(2, 2),
        // which followed setProgress(1, 2): current is 2 and previousCurrent is 1.
        const TaskStepProgress& second = leaf[leaf.size() - 2];
        QCOMPARE(second.current, qint64(2));
        QCOMPARE(second.previousCurrent, qint64(1));
        QCOMPARE(second.status, QString("working"));
    }

    void abortWithNothingRunning_data()
    {
        QTest::addColumn<bool>("afterFirstStep");
        QTest::newRow("before the first scheduling step") << false;
        QTest::newRow("between two sub-tasks") << true;
    }
    // In both rows a scheduling call is still queued when abort() comes. Once delivered it must do
    // nothing: no further sub-task starts, and no second finished or a late succeeded is emitted.
    void abortWithNothingRunning()
    {
        QFETCH(bool, afterFirstStep);
        auto composite = makeShared<ConcurrentTask>("idle", 1);
        Fleet fleet(composite.get(), 2);
        QSignalSpy aborted(composite.get(), &Task::aborted);
        QSignalSpy finished(composite.get(), &Task::finished);
        QSignalSpy succeeded(composite.get(), &Task::succeeded);
        composite->start();
        if (afterFirstStep) {
            settleQueuedCalls();
            fleet.tasks[0]->succeed();  // its scheduling step for the second is still queued
        }
        QVERIFY(composite->abort());
        settleQueuedCalls();
        QCOMPARE(stateOf(composite.get()), Task::State::AbortedByUser);
        QCOMPARE(composite->failReason(), QString("Aborted"));
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(fleet.tasks[1]->executions, 0);
    }

    void abortStopsRunningSubTasks()
    {
        auto composite = makeShared<ConcurrentTask>("busy", 2);
        // With a limit of 2, the third sub-task is still waiting when the abort comes and must
        // never start.
        Fleet fleet(composite.get(), 3);
        QSignalSpy finished(composite.get(), &Task::finished);
        composite->start();
        settleQueuedCalls();
        QVERIFY(composite->abort());
        settleQueuedCalls();
        QCOMPARE(stateOf(fleet.tasks[0].get()), Task::State::AbortedByUser);
        QCOMPARE(stateOf(fleet.tasks[1].get()), Task::State::AbortedByUser);
        QCOMPARE(fleet.tasks[2]->executions, 0);
        QCOMPARE(stateOf(composite.get()), Task::State::AbortedByUser);
        QCOMPARE(finished.count(), 1);
    }

    void abortRefusedBySubTaskFails()
    {
        auto composite = makeShared<ConcurrentTask>("stubborn", 2);
        auto stubborn = makeShared<StubbornTask>();
        // The constructor adds its sub-task at once, so the willing one comes before the stubborn
        // one.
        Fleet fleet(composite.get(), 1);
        composite->addTask(stubborn);
        QSignalSpy finished(composite.get(), &Task::finished);
        composite->start();
        settleQueuedCalls();
        // Makes sure the refusal is really put to the test; a sub-task that had not started would
        // not have to be stopped.
        QVERIFY(stubborn->isRunning());
        QVERIFY(!composite->abort());
        QCOMPARE(stateOf(composite.get()), Task::State::Failed);
        QCOMPARE(composite->failReason(), QString("Failed to abort all running tasks."));
        // One refusal fails the composite, yet the sub-task that can be aborted is still stopped.
        QCOMPARE(stateOf(fleet.tasks[0].get()), Task::State::AbortedByUser);
        QCOMPARE(finished.count(), 1);
    }

    void abortBeforeQueuedStartKeepsSubTaskIdle()
    {
        auto composite = makeShared<ConcurrentTask>("early abort", 2);
        auto first = makeShared<ControlledTask>();
        first->setAbortable(true);
        // A raw pointer, because a shared one inside the lambda would form a cycle: composite
        // holds first, first holds the lambda, the lambda holds composite.
        ConcurrentTask* raw = composite.get();
        bool abortAnswer = false;
        // Aborts from within the first sub-task's start, while the second, which the limit of 2
        // also admits, has not begun executing.
        first->onExecute = [raw, &abortAnswer](ControlledTask*) { abortAnswer = raw->abort(); };
        auto second = makeShared<StubbornTask>();  // would refuse, had it started
        composite->addTask(first);
        composite->addTask(second);
        composite->start();
        settleQueuedCalls();
        // Starts out false, so this also proves that the lambda ran. Had the second sub-task been
        // started and asked, its refusal would have made the answer false.
        QVERIFY(abortAnswer);
        QCOMPARE(stateOf(composite.get()), Task::State::AbortedByUser);
        QCOMPARE(second->executions, 0);
    }

    // Aborting before start() answers true but emits nothing and leaves no mark behind, so a later
    // start() runs to success as usual.
    void abortOfIdleCompositeChangesNothing()
    {
        auto composite = makeShared<ConcurrentTask>("not started", 2);
        Fleet fleet(composite.get(), 2);
        QSignalSpy finished(composite.get(), &Task::finished);
        QVERIFY(composite->abort());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(stateOf(composite.get()), Task::State::Inactive);

        composite->start();
        settleQueuedCalls();
        fleet.tasks[0]->succeed();
        fleet.tasks[1]->succeed();
        settleQueuedCalls();
        QVERIFY(composite->wasSuccessful());
        QCOMPARE(finished.count(), 1);
    }

    void clearKeepsTotalForReuse()
    {
        auto composite = makeShared<ConcurrentTask>("batches", 3);
        for (int i = 0; i < 3; ++i)
            composite->addTask(ControlledTask::endingWith("ok"));
        composite->start();
        settleQueuedCalls();
        QVERIFY(composite->wasSuccessful());
        QCOMPARE(composite->getProgressValue(), qint64(3));

        composite->clear();
        QCOMPARE(composite->getProgressValue(), qint64(0));
        // Only the value goes back to 0; the total stays at 3 although no sub-task is left, so it
        // can't be used to tell whether the composite is empty.
        QCOMPARE(composite->getProgressTotal(), qint64(3));
        QVERIFY(!composite->isMultiStep());

        auto again = ControlledTask::endingWith("fail:second batch");
        composite->addTask(again);
        composite->start();
        settleQueuedCalls();
        // The bare reason, without the heading for several failures, shows that the second run
        // counted one failure only.
        QCOMPARE(composite->failReason(), QString("second batch"));
    }
};

// Q_OBJECT is used inside a .cpp file here, so the moc output has to be included after the class
// definition.
QUILL_TEST(ConcurrentTaskTest)
#include "ConcurrentTaskTest.moc"
