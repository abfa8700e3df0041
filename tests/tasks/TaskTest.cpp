/*
 * Exercises Task through ControlledTask, whose succeed(), fail() and abortSelf() let a test end a
 * run at a moment it chooses. Most tests follow the same path: make a task, attach signal
 * recorders, call setters or start it, then compare state, signals and stored texts. Recorders
 * have to be attached before the call they judge, and an expected log message has to be announced
 * before the call that logs it. No test shares a task with another.
 */
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"

namespace {
// The end signals of a task by name, in the order they arrived.
struct EndSignals
{
    // A failure is stored with its reason, as in "failed:no disk", so one list comparison checks
    // the order, the number and the reason of the end signals.
    QStringList seen;
    explicit EndSignals(Task* task)
    {
        // The lambdas keep a pointer to this object, so it must stay in place, neither copied nor
        // moved, for as long as the task can emit. The task is the context object, so the
        // connections end with it.
        QObject::connect(task, &Task::succeeded, task, [this] { seen.append("succeeded"); });
        QObject::connect(task, &Task::failed, task, [this](const QString& r) { seen.append("failed:" + r); });
        QObject::connect(task, &Task::aborted, task, [this] { seen.append("aborted"); });
        QObject::connect(task, &Task::finished, task, [this] { seen.append("finished"); });
    }
};
}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class TaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startTwiceOnlyWarns()
    {
        auto task = makeShared<ControlledTask>();
        QSignalSpy started(task.get(), &Task::started);
        task->start();
        QVERIFY(task->isRunning());
        QCOMPARE(started.count(), 1);

        // ignoreMessage() also fails the test when the message never comes, so this checks the
        // warning as well as hiding it. The text is compared whole, hence describe(), which
        // contains the address and id of this very task.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("The launcher tried to start task \"" + task->describe() +
                                                      "\" while it was already running!"));
        task->start();
        QCOMPARE(started.count(), 1);
        QCOMPARE(task->executions, 1);
        QVERIFY(task->isRunning());
    }

    void startTwiceWithoutLoggingIsSilent()
    {
        auto task = makeShared<ControlledTask>(false);
        task->start();
        // From here on any warning fails the test. The execution count below still has to be 1:
        // the second start is refused without logging, not carried out.
        QTest::failOnWarning(QRegularExpression(".*"));
        task->start();
        QCOMPARE(task->executions, 1);
    }

    // Both abort rows expect "Aborted" as the stored reason, although the aborted signal itself
    // carries no text. The state is kept as an int and stateOf() is cast the same way for the
    // comparison.
    void endsExactlyOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::addColumn<QString>("reason");
        QTest::newRow("succeeded") << "succeed" << int(Task::State::Succeeded) << QStringList{"succeeded", "finished"}
                                   << "";
        QTest::newRow("failed with reason")
            << "fail" << int(Task::State::Failed) << QStringList{"failed:no disk", "finished"} << "no disk";
        QTest::newRow("aborted by emitAborted")
            << "emitAborted" << int(Task::State::AbortedByUser) << QStringList{"aborted", "finished"} << "Aborted";
        QTest::newRow("aborted through abort()")
            << "abort" << int(Task::State::AbortedByUser) << QStringList{"aborted", "finished"} << "Aborted";
    }
    void endsExactlyOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, state);
        QFETCH(QStringList, signalsSeen);
        QFETCH(QString, reason);
        auto task = makeShared<ControlledTask>();
        // Needed for the abort() row: a task is not abortable unless told so, and abort() would
        // return false.
        task->setAbortable(true);
        EndSignals ends(task.get());
        task->start();
        if (how == "succeed") {
            task->succeed();
        } else if (how == "fail") {
            // Only the end of the message is matched, because its beginning depends on the task.
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed: \"no disk\"$"));
            task->fail("no disk");
        } else if (how == "emitAborted") {
            task->abortSelf();
        } else {
            QVERIFY(task->abort());
        }
        QCOMPARE(int(stateOf(task.get())), state);
        QVERIFY(task->isFinished());
        QVERIFY(!task->isRunning());
        QCOMPARE(ends.seen, signalsSeen);
        QCOMPARE(task->failReason(), reason);

        // A second end of the same run changes nothing and only logs.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("succeeded while not running!!!!$"));
        task->succeed();
        QCOMPARE(int(stateOf(task.get())), state);
        QCOMPARE(ends.seen, signalsSeen);
    }

    // An end without a run must leave no trace: no signal, no finished state and no stored reason,
    // only a log entry.
    void neverStartedTaskIgnoresEnds()
    {
        auto task = makeShared<ControlledTask>();
        EndSignals ends(task.get());
        QVERIFY(!task->abort());
        task->setAbortable(true);
        // The flag alone decides the answer here. abort() returns true for a task that was never
        // started, so its result does not prove that a run was ended.
        QVERIFY(task->abort());
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Task \"" + task->describe() + "\" succeeded while not running!!!!"));
        task->succeed();
        // The reason "late" does reach the log, in quotes after the message, yet failReason()
        // stays empty below.
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Task \"" + task->describe() + "\" failed while not running!!!!: \"late\""));
        task->fail("late");
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable("Task \"" + task->describe() + "\" aborted while not running!!!!"));
        task->abortSelf();
        QVERIFY(!task->isFinished());
        QVERIFY(ends.seen.isEmpty());
        QVERIFY(task->failReason().isEmpty());
    }

    void abortOfUnabortableRunningTaskIsRefused()
    {
        auto task = makeShared<ControlledTask>();
        QSignalSpy aborted(task.get(), &Task::aborted);
        task->start();
        QVERIFY(!task->abort());
        QVERIFY(task->isRunning());
        QCOMPARE(aborted.count(), 0);
    }

    // Neither a new start nor a success clears the reason. After the second run failReason() still
    // reads "first", so wasSuccessful() has to be asked for the outcome, not the text.
    void restartKeepsOldFailReasonUntilNextEnd()
    {
        auto task = makeShared<ControlledTask>();
        task->start();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("failed: \"first\"$"));
        task->fail("first");
        task->start();
        QVERIFY(task->isRunning());
        QCOMPARE(task->executions, 2);
        QCOMPARE(task->failReason(), QString("first"));
        task->succeed();
        QVERIFY(task->wasSuccessful());
        QCOMPARE(task->failReason(), QString("first"));
    }

    void progressIsSixtyFourBit_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("total");
        QTest::newRow("small") << qint64(5) << qint64(10);
        // 2147483649 is beyond the largest signed 32-bit value, 2147483647, and would turn
        // negative if narrowed.
        QTest::newRow("just above 2 GiB") << (qint64(1) << 31) + 1 << (qint64(3) << 30);
        // 4294967301 cut to 32 bits would read 5, a plausible but wrong value.
        QTest::newRow("above 4 GiB, low bits small") << (qint64(1) << 32) + 5 << (qint64(1) << 33);
        QTest::newRow("unknown total") << qint64(7) << qint64(-1);
    }
    void progressIsSixtyFourBit()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, total);
        auto task = makeShared<ControlledTask>();
        QSignalSpy progress(task.get(), &Task::progress);
        task->setProgress(current, total);
        // The same pair again must stay silent, so the count below is 1 and not 2.
        task->setProgress(current, total);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(0).toLongLong(), current);
        QCOMPARE(progress.at(0).at(1).toLongLong(), total);
        QCOMPARE(task->getProgressValue(), current);
        QCOMPARE(task->getProgressTotal(), total);
        // Values differing only above bit 31 are a change, not the same pair.
        task->setProgress(current + (qint64(1) << 32), total);
        // In the "small" row 5 has become 4294967301, whose low 32 bits are still 5. A comparison
        // on narrowed values would see no change and leave the count at 1.
        QCOMPARE(progress.count(), 2);
    }

    // The details change twice, from empty to "1 of 2" and back to empty. The repeated calls add
    // nothing, and clearing a text counts as a change.
    void textsEmitOnlyOnChange()
    {
        auto task = makeShared<ControlledTask>();
        QSignalSpy status(task.get(), &Task::status);
        QSignalSpy details(task.get(), &Task::details);
        task->setStatus("Working");
        task->setStatus("Working");
        task->setDetails("1 of 2");
        task->setDetails("1 of 2");
        task->setDetails("");
        QCOMPARE(status.count(), 1);
        QCOMPARE(details.count(), 2);
        QCOMPARE(task->getStatusText(), QString("Working"));
        QCOMPARE(task->getDetailsText(), QString());
    }

    // Unlike status, details and progress, these setters do not compare with the old value:
    // setting false twice on a task that was not abortable anyway gives two signals.
    void abortFlagAndButtonTextAlwaysSignal()
    {
        auto task = makeShared<ControlledTask>();
        QSignalSpy abortable(task.get(), &Task::abortStatusChanged);
        QSignalSpy buttonText(task.get(), &Task::abortButtonTextChanged);
        task->setAbortable(false);
        task->setAbortable(false);
        task->setAbortButtonText("Skip");
        QCOMPARE(abortable.count(), 2);
        QCOMPARE(abortable.at(1).at(0).toBool(), false);
        QCOMPARE(buttonText.count(), 1);
        QCOMPARE(buttonText.at(0).at(0).toString(), QString("Skip"));
        QVERIFY(!task->canAbort());
    }

    void describeNamesTheTask()
    {
        auto task = makeShared<ControlledTask>();
        const QString uid = task->getUuid().toString(QUuid::WithoutBraces);
        // This gives lower-case hexadecimal digits without prefix or padding, the form describe()
        // uses while the task has no object name. The two checks after the first comparison pin
        // that form down.
        const QString address = QString::number(reinterpret_cast<quintptr>(task.get()), 16);
        QCOMPARE(task->describe(), "ControlledTask(0x" + address + " ID: " + uid + ")");
        QVERIFY(!address.startsWith('0'));
        QCOMPARE(address, address.toLower());
        task->setObjectName("Library download");
        QCOMPARE(task->describe(), "ControlledTask(Library download ID: " + uid + ")");
        QVERIFY(makeShared<ControlledTask>()->getUuid() != task->getUuid());
    }

    // Ids come from a generator seeded once, not from the system per task: still random UUIDs, never repeated.
    void idsAreDistinctRandomUuids()
    {
        QSet<QUuid> seen;
        for (int i = 0; i < 2000; ++i) {
            // Each task is gone before the next is made, so addresses may repeat, but ids must
            // not. One repeated id would leave the set smaller than 2000.
            const QUuid uid = ControlledTask().getUuid();
            QCOMPARE(uid.version(), QUuid::Random);
            QCOMPARE(uid.variant(), QUuid::DCE);
            seen.insert(uid);
        }
        QCOMPARE(seen.size(), 2000);
    }

    void warningsAreCollected()
    {
        auto task = makeShared<ControlledTask>();
        QSignalSpy logged(task.get(), &Task::warningLogged);
        QTest::ignoreMessage(QtWarningMsg, "first thing");
        task->logWarning("first thing");
        QTest::ignoreMessage(QtWarningMsg, "second thing");
        task->logWarning("second thing");
        QCOMPARE(task->warnings(), QStringList({"first thing", "second thing"}));
        QCOMPARE(logged.count(), 2);
        QCOMPARE(logged.at(1).at(0).toString(), QString("second thing"));
    }

    void propagateFromOtherMirrors()
    {
        auto inner = makeShared<ControlledTask>();
        auto outer = makeShared<ControlledTask>();
        inner->setStatus("Downloading");
        inner->setDetails("3 MiB");
        inner->setProgress(3, 9);
        // Attached before propagateFromOther(), so the copy of the values inner already has is
        // counted too: it makes exactly one progress signal.
        QSignalSpy outerProgress(outer.get(), &Task::progress);
        outer->propagateFromOther(inner.get());
        QCOMPARE(outer->getStatusText(), QString("Downloading"));
        QCOMPARE(outer->getDetailsText(), QString("3 MiB"));
        QCOMPARE(outer->getProgressValue(), qint64(3));
        QCOMPARE(outer->getProgressTotal(), qint64(9));
        QCOMPARE(outerProgress.count(), 1);

        QSignalSpy steps(outer.get(), &Task::stepProgress);
        inner->setStatus("Extracting");
        // Both values have nothing but zeros in their low 32 bits, so a narrowing step anywhere
        // between inner and outer would deliver 0.
        inner->setProgress(qint64(5) << 32, qint64(6) << 32);
        TaskStepProgress record;
        record.status = "step";
        emit inner->stepProgress(record);
        QCOMPARE(outer->getStatusText(), QString("Extracting"));
        QCOMPARE(outer->getProgressValue(), qint64(5) << 32);
        QCOMPARE(steps.count(), 1);
        // The matching uid shows that outer passed on the very record inner sent, not a new one of
        // its own.
        QCOMPARE(steps.at(0).at(0).value<TaskStepProgress>().uid, record.uid);
    }

    void destroyedWhileRunningWarns()
    {
        // A plain pointer puts the destruction at a known point, after the warning has been
        // announced.
        auto* task = new ControlledTask;
        task->start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Task \".*\" disposed while running!$"));
        delete task;
    }
};

QUILL_TEST(TaskTest)
#include "TaskTest.moc"
