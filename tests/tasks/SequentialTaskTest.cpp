/*
 * Runs three controlled tasks through a SequentialTask and checks that one runs at a time, that
 * status and progress follow along, and that the first task not to succeed ends the whole sequence
 * as failed. The next task starts from the event loop, so settleQueuedCalls() comes before each
 * look at the state.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/SequentialTask.h"

class SequentialTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsOneAfterAnother()
    {
        auto sequence = makeShared<SequentialTask>("steps");
        QList<shared_qobject_ptr<ControlledTask>> tasks;
        for (int i = 0; i < 3; ++i) {
            tasks.append(makeShared<ControlledTask>());
            sequence->addTask(tasks.last());
        }
        sequence->start();
        for (int i = 0; i < 3; ++i) {
            settleQueuedCalls();
            for (int j = 0; j < 3; ++j)
                QCOMPARE(tasks[j]->isRunning(), j == i);
            // The text counts from one and the progress counts finished tasks: with i = 1 it reads
            // "Executing task 2 out of 3" at progress 1 of 3.
            QCOMPARE(sequence->getStatusText(), QString("Executing task %1 out of 3").arg(i + 1));
            QCOMPARE(sequence->getProgressValue(), qint64(i));
            QCOMPARE(sequence->getProgressTotal(), qint64(3));
            tasks[i]->succeed();
        }
        settleQueuedCalls();
        QVERIFY(sequence->wasSuccessful());
        QCOMPARE(sequence->getProgressValue(), qint64(3));
    }

    void stopsAtFirstFailure_data()
    {
        QTest::addColumn<QString>("secondOutcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("failed") << "fail:boom"
                                << "boom";
        QTest::newRow("aborted") << "abort"
                                 << "Aborted";
    }
    void stopsAtFirstFailure()
    {
        QFETCH(QString, secondOutcome);
        QFETCH(QString, reason);
        auto sequence = makeShared<SequentialTask>();
        auto first = ControlledTask::endingWith("ok");
        auto second = ControlledTask::endingWith(secondOutcome);
        auto third = ControlledTask::endingWith("ok");
        sequence->addTask(first);
        sequence->addTask(second);
        sequence->addTask(third);
        QSignalSpy finished(sequence.get(), &Task::finished);
        // The warning must match the reason exactly, and the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(reason));
        sequence->start();
        settleQueuedCalls();
        // An aborted task also leaves the sequence Failed, with "Aborted" only as its reason.
        QCOMPARE(stateOf(sequence.get()), Task::State::Failed);
        QCOMPARE(sequence->failReason(), reason);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(second->executions, 1);
        QCOMPARE(third->executions, 0);
    }
};

QUILL_TEST(SequentialTaskTest)
#include "SequentialTaskTest.moc"
