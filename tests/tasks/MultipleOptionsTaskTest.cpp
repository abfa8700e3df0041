/*
 * Checks that a task made of alternatives tries them in order and stops at the first success. Each
 * row lists the outcomes, the expected result and how often each alternative should run. The test
 * keeps its own pointers to the alternatives, so it can read their execution counts after the run.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "ControlledTask.h"
#include "TestRegistry.h"
#include "tasks/MultipleOptionsTask.h"

class MultipleOptionsTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void triesAlternativesUntilOneSucceeds_data()
    {
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QList<int>>("executions");
        QTest::newRow("first succeeds, second never tried") << QStringList{"ok", "ok"} << true << QList<int>{1, 0};
        QTest::newRow("first aborted, second tried") << QStringList{"abort", "ok"} << true << QList<int>{1, 1};
        QTest::newRow("first fails, second succeeds") << QStringList{"fail:x", "ok"} << true << QList<int>{1, 1};
        // An abort counts as a failed attempt like any other, and the reason x gives way to the
        // general message.
        QTest::newRow("all fail") << QStringList{"fail:x", "abort"} << false << QList<int>{1, 1};
        QTest::newRow("no alternatives") << QStringList{} << false << QList<int>{};
    }
    void triesAlternativesUntilOneSucceeds()
    {
        QFETCH(QStringList, outcomes);
        QFETCH(bool, success);
        QFETCH(QList<int>, executions);
        auto options = makeShared<MultipleOptionsTask>("mirrors");
        QList<shared_qobject_ptr<ControlledTask>> tasks;
        for (const QString& outcome : outcomes) {
            tasks.append(ControlledTask::endingWith(outcome));
            options->addTask(tasks.last());
        }
        QSignalSpy finished(options.get(), &Task::finished);
        // Has to be set before start(): the warning is expected during the run, and QTest fails
        // the test if it never comes.
        if (!success)
            QTest::ignoreMessage(QtWarningMsg, "All attempts have failed!");
        options->start();
        settleQueuedCalls();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(options->wasSuccessful(), success);
        if (!success)
            QCOMPARE(options->failReason(), QString("All attempts have failed!"));
        for (int i = 0; i < tasks.size(); ++i)
            QCOMPARE(tasks[i]->executions, executions[i]);
        if (!tasks.isEmpty()) {
            // Counts are 0 or 1 here, so the ones give the number tried: {1, 0} expects
            // "Attempting task 1 out of 2".
            const int tried = int(std::count(executions.begin(), executions.end(), 1));
            QCOMPARE(options->getStatusText(), QString("Attempting task %1 out of %2").arg(tried).arg(tasks.size()));
        }
    }
};

QUILL_TEST(MultipleOptionsTaskTest)
#include "MultipleOptionsTaskTest.moc"
