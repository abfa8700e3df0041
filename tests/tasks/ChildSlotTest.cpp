/*
 * Tests how Task::ChildSlot ties a child task to its owner: what is forwarded, and what happens to
 * the child when it is aborted, replaced, taken or outlived by the slot. Most tests are driven by
 * rows that name a child state, which childIn() turns into a task. They then compare the child's
 * state with what the owner still hears. Listeners are connected from child to owner after set(),
 * so they also show whether letting go cuts connections the slot did not make itself.
 */
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/ChildSlot.h"

namespace {
// A child in the state a row names: "idle" (never started), "running", "finished" (succeeded), or "stubborn"
// (running and refusing every abort).
shared_qobject_ptr<ControlledTask> childIn(const QString& state)
{
    // The cast gives both branches of the conditional one type; makeShared<StubbornTask>() alone
    // would yield a pointer to the derived class.
    shared_qobject_ptr<ControlledTask> child = state == "stubborn"
                                                   ? shared_qobject_ptr<ControlledTask>(makeShared<StubbornTask>())
                                                   : makeShared<ControlledTask>();
    child->setAbortable(true);
    // A finished child is started too, since it has to run before it can succeed.
    if (state != "idle")
        child->start();
    if (state == "finished")
        child->succeed();
    return child;
}
}  // namespace

class ChildSlotTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every way of letting go of a child cuts it off from the owner and stops it if it runs; take() only
    // hands it over, and set() over a child that has ended lets it go as it is.
    void lettingGo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("childState");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("ownerStillHears");

        struct Expected
        {
            const char* childState;
            Task::State after;
        };
        // Shared by the three ways that cut every child off, which makes 3 x 4 = 12 rows. Only a
        // running child that accepts the abort changes state.
        const Expected cut[] = {{"idle", Task::State::Inactive},
                                {"running", Task::State::AbortedByUser},
                                {"finished", Task::State::Succeeded},
                                {"stubborn", Task::State::Running}};
        for (const char* how : {"clear", "abort", "slot ends"})
            for (const auto& row : cut)
                QTest::addRow("%s, %s", how, row.childState) << how << row.childState << int(row.after) << false;

        // A child that is not running is replaced without being cut off, so the owner still hears
        // an idle or finished one. A running one is aborted and cut, and a stubborn one is cut
        // while it runs on.
        QTest::newRow("set over it, idle") << "set over it"
                                           << "idle" << int(Task::State::Inactive) << true;
        QTest::newRow("set over it, running") << "set over it"
                                              << "running" << int(Task::State::AbortedByUser) << false;
        QTest::newRow("set over it, finished") << "set over it"
                                               << "finished" << int(Task::State::Succeeded) << true;
        QTest::newRow("set over it, stubborn") << "set over it"
                                               << "stubborn" << int(Task::State::Running) << false;

        // Taking leaves both the state and the connections alone, so the owner hears the child in
        // each of these rows.
        QTest::newRow("take, idle") << "take"
                                    << "idle" << int(Task::State::Inactive) << true;
        QTest::newRow("take, running") << "take"
                                       << "running" << int(Task::State::Running) << true;
        QTest::newRow("take, finished") << "take"
                                        << "finished" << int(Task::State::Succeeded) << true;
    }
    void lettingGo()
    {
        QFETCH(QString, how);
        QFETCH(QString, childState);
        QFETCH(int, stateAfter);
        QFETCH(bool, ownerStillHears);

        auto owner = makeShared<ControlledTask>();
        owner->start();
        auto child = childIn(childState);
        // Held in an optional so that the "slot ends" row can destroy the slot while owner and
        // child live on.
        std::optional<Task::ChildSlot> slot(std::in_place, owner.get());
        slot->set(child);
        int endsHeard = 0;
        // This listener belongs to the test, not to the slot. It must go silent as well when the
        // child is cut off, which endsHeard checks.
        QObject::connect(child.get(), &Task::finished, owner.get(), [&endsHeard] { ++endsHeard; });

        Task::Ptr taken;
        if (how == "clear")
            slot->clear();
        else if (how == "abort")
            slot->abort();
        else if (how == "set over it")
            slot->set(makeShared<ControlledTask>());
        else if (how == "slot ends")
            slot.reset();
        else
            taken = slot->take();

        QCOMPARE(int(stateOf(child.get())), stateAfter);
        // After "set over it" the slot holds the replacement, and after "slot ends" there is no
        // slot left to ask.
        if (slot && how != "set over it")
            QVERIFY(!slot->get());
        if (how == "take")
            QCOMPARE(taken, Task::Ptr(child));
        // The abort itself reported nothing to the owner.
        QCOMPARE(endsHeard, 0);

        // A fresh status probes the link: it reaches the owner only where the child was not cut
        // off.
        child->setStatus("later");
        QCOMPARE(owner->getStatusText() == "later", ownerStillHears);
        // Only a running child that was taken and the stubborn ones get here. The taken one's end
        // is heard once, the stubborn ones' not at all.
        if (child->isRunning()) {
            child->succeed();
            QCOMPARE(endsHeard, ownerStillHears ? 1 : 0);
        }
        owner->succeed();
    }

    void abortAnswersWhetherTheChildStopped_data()
    {
        QTest::addColumn<QString>("childState");
        QTest::addColumn<bool>("stopped");
        // With no child there is nothing left running, so the answer is true, as it is for an idle
        // or finished child.
        QTest::newRow("none held") << "" << true;
        QTest::newRow("idle") << "idle" << true;
        QTest::newRow("running") << "running" << true;
        QTest::newRow("finished") << "finished" << true;
        QTest::newRow("stubborn") << "stubborn" << false;
    }
    void abortAnswersWhetherTheChildStopped()
    {
        QFETCH(QString, childState);
        QFETCH(bool, stopped);
        auto owner = makeShared<ControlledTask>();
        Task::ChildSlot slot(owner.get());
        if (!childState.isEmpty())
            slot.set(childIn(childState));
        // Checked before the abort: idle and finished children are held but do not count as
        // running.
        QCOMPARE(slot.running(), childState == "running" || childState == "stubborn");
        QCOMPARE(slot.abort(), stopped);
        // The slot lets go even of the child that refused, so the false answer is the only sign
        // that it still runs.
        QVERIFY(!slot.get());
        QVERIFY(!slot.running());
    }

    // The owner that ends with its child: the child's own aborted() still reaches it, and the slot still holds
    // the child until the owner lets go.
    void abortAndAwaitEndLeavesTheEndToTheChild_data()
    {
        QTest::addColumn<QString>("childState");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("abortsHeard");
        // -1: no answer, as no child is held.
        QTest::newRow("none held") << "" << -1 << -1 << 0;
        // An idle or finished child answers 1 without an aborted() signal, so an owner cannot
        // count on hearing one after a true answer.
        QTest::newRow("idle") << "idle" << 1 << int(Task::State::Inactive) << 0;
        QTest::newRow("running") << "running" << 1 << int(Task::State::AbortedByUser) << 1;
        QTest::newRow("finished") << "finished" << 1 << int(Task::State::Succeeded) << 0;
        // 0 stands for a refusal: the child is held and running, and no end has come.
        QTest::newRow("stubborn") << "stubborn" << 0 << int(Task::State::Running) << 0;
    }
    void abortAndAwaitEndLeavesTheEndToTheChild()
    {
        QFETCH(QString, childState);
        QFETCH(int, answer);
        QFETCH(int, stateAfter);
        QFETCH(int, abortsHeard);
        auto owner = makeShared<ControlledTask>();
        Task::ChildSlot slot(owner.get());
        shared_qobject_ptr<ControlledTask> child;
        int heard = 0;
        if (!childState.isEmpty()) {
            child = childIn(childState);
            // Forwarding is off, so the listener below is what shows that the slot keeps the
            // child's signals to the owner connected during the abort.
            slot.set(child, Task::ChildSlot::Forward::Nothing);
            QObject::connect(child.get(), &Task::aborted, owner.get(), [&heard] { ++heard; });
        }

        // Three answers are possible: empty for no child, false for a refusal, and true for a
        // child that is not running any more.
        const std::optional<bool> stopped = slot.abortAndAwaitEnd();
        QCOMPARE(stopped.has_value(), answer >= 0);
        if (stopped)
            QCOMPARE(int(*stopped), answer);
        QCOMPARE(heard, abortsHeard);
        if (!child)
            return;
        QCOMPARE(int(stateOf(child.get())), stateAfter);
        // Unlike abort(), this call keeps the child in the slot, whatever the answer was.
        QCOMPARE(slot.get(), static_cast<Task*>(child.get()));
    }

    void forwardsReportsOnlyWhenAsked_data()
    {
        // The enum is carried as an int and cast back at the call to set().
        QTest::addColumn<int>("forward");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("reports") << int(Task::ChildSlot::Forward::Reports) << true;
        QTest::newRow("nothing") << int(Task::ChildSlot::Forward::Nothing) << false;
    }
    void forwardsReportsOnlyWhenAsked()
    {
        QFETCH(int, forward);
        QFETCH(bool, forwarded);
        auto owner = makeShared<ControlledTask>();
        auto child = makeShared<ControlledTask>();
        // Both values are set before the slot knows the child, so no signal can bring them to the
        // owner later; set() itself has to pass them on.
        child->setStatus("before");
        child->setProgress(3, 9);
        Task::ChildSlot slot(owner.get());
        QSignalSpy steps(owner.get(), &Task::stepProgress);

        slot.set(child, Task::ChildSlot::Forward(forward));
        // What the child reported before it was held arrives at once.
        QCOMPARE(owner->getStatusText() == "before", forwarded);
        QCOMPARE(owner->getProgressValue() == 3 && owner->getProgressTotal() == 9, forwarded);

        child->setStatus("status");
        child->setDetails("details");
        child->setProgress(5, 10);
        TaskStepProgress record;
        record.status = "step";
        // Emitted by hand, as this test needs one step record with a known uid to compare at the
        // owner's end.
        emit child->stepProgress(record);
        QCOMPARE(owner->getStatusText() == "status", forwarded);
        QCOMPARE(owner->getDetailsText() == "details", forwarded);
        QCOMPARE(owner->getProgressValue() == 5 && owner->getProgressTotal() == 10, forwarded);
        // Exactly one record is expected, so a doubled connection would fail here too.
        QCOMPARE(steps.count(), forwarded ? 1 : 0);
        if (forwarded)
            QCOMPARE(steps.first().first().value<TaskStepProgress>().uid, record.uid);
    }

    // A widget or model holds its task the same way; there is no task to forward to.
    void cutsOffAnOwnerThatIsNoTask()
    {
        QObject owner;
        auto child = childIn("running");
        int heard = 0;
        {
            // The inner block ends the slot while owner and child are still alive, so its
            // destructor does the letting go.
            Task::ChildSlot slot(&owner);
            slot.set(child);
            QObject::connect(child.get(), &Task::status, &owner, [&heard] { ++heard; });
            child->setStatus("held");
            QCOMPARE(heard, 1);
        }
        QCOMPARE(int(stateOf(child.get())), int(Task::State::AbortedByUser));
        child->setStatus("let go");
        // The count stays at 1: the connection to the plain QObject was cut although the test had
        // made it.
        QCOMPARE(heard, 1);
    }

    // The usual chain: the end of one child sets the next, from inside the first one's succeeded(); the rest of
    // the first one's end still arrives.
    void nextChildSetFromTheEndOfTheLast()
    {
        auto owner = makeShared<ControlledTask>();
        owner->start();
        Task::ChildSlot slot(owner.get());
        auto first = childIn("running");
        auto second = makeShared<ControlledTask>();
        slot.set(first);
        // The replacement happens while the first child is still emitting. That child has already
        // succeeded, so set() must let it go without cutting it off.
        QObject::connect(first.get(), &Task::succeeded, owner.get(), [&slot, second] {
            slot.set(second);
            second->start();
        });
        int firstEnds = 0;
        QObject::connect(first.get(), &Task::finished, owner.get(), [&firstEnds] { ++firstEnds; });
        first->succeed();
        // finished() comes after succeeded(), so a count of 1 shows that the first child's
        // connections survived being replaced; cutting them would leave it at 0.
        QCOMPARE(firstEnds, 1);
        QCOMPARE(slot.get(), static_cast<Task*>(second.get()));
        QVERIFY(slot.running());
        second->setStatus("second");
        QCOMPARE(owner->getStatusText(), QString("second"));

        // Holding the same child again keeps its connections.
        slot.set(second);
        second->setStatus("still second");
        QCOMPARE(owner->getStatusText(), QString("still second"));
        // Setting the held child again must not treat it as one being replaced, which would abort
        // it.
        QVERIFY(second->isRunning());
        owner->succeed();
    }
};

QUILL_TEST(ChildSlotTest)
#include "ChildSlotTest.moc"
