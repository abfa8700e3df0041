/*
 * Checks that UpdateChecksTask runs its checks side by side, finishes once, stops the other check
 * when one fails or aborts, and passes its own abort on to both. Each test adds two HandChecks,
 * which do no work, starts the run and then ends a check or aborts the run by hand. Between these
 * steps settleUpdateCheckCalls delivers the queued calls, so that the assertions see their
 * effects.
 */
#include <QSignalSpy>
#include <QTest>

#include "TestRegistry.h"
#include "resources/UpdateChecksTask.h"

namespace {
// A check the test ends by hand; it stops when asked.
class HandCheck final : public Task
{
    Q_OBJECT
public:
    HandCheck() { setAbortable(true); }
    void succeed() { emitSucceeded(); }
    // Turns a data row's text into an ending: "abort" aborts, while "fail:Modrinth is down" loses
    // its five-character prefix and fails with the rest as the reason.
    void endWith(const QString& outcome)
    {
        if (outcome == "abort")
            emitAborted();
        else
            emitFailed(outcome.mid(int(qstrlen("fail:"))));
    }

protected:
    // Does nothing, so a started check stays running until the test ends it or it is aborted.
    void executeTask() override {}
};

void settleUpdateCheckCalls()
{
    // A delivered call may post another, and the rounds let such a chain run out. Only posted
    // events are handled, not timers or sockets, so this does not wait.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::sendPostedEvents();
}
}  // namespace

// The platform checks run at once, and the run ends as if they had run one after the other.
class UpdateChecksTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothChecksRunAtOnce()
    {
        UpdateChecksTask run("checks", 2);
        auto modrinth = makeShared<HandCheck>();
        auto flame = makeShared<HandCheck>();
        run.addTask(modrinth);
        run.addTask(flame);
        QSignalSpy finished(&run, &Task::finished);
        run.start();
        settleUpdateCheckCalls();
        QVERIFY(modrinth->isRunning());
        QVERIFY(flame->isRunning());
        QCOMPARE(run.getProgressValue(), qint64(0));
        QCOMPARE(run.getProgressTotal(), qint64(2));

        // The check added second ends first: progress counts finished checks, whatever their
        // order.
        flame->succeed();
        settleUpdateCheckCalls();
        QVERIFY(run.isRunning());
        QCOMPARE(run.getProgressValue(), qint64(1));
        modrinth->succeed();
        settleUpdateCheckCalls();
        QVERIFY(run.wasSuccessful());
        QCOMPARE(finished.size(), 1);
    }

    void theFirstCheckToFailStopsTheOther_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Modrinth fails") << 0 << "fail:Modrinth is down"
                                        << "Modrinth is down";
        QTest::newRow("CurseForge fails") << 1 << "fail:CurseForge is down"
                                          << "CurseForge is down";
        // A check that aborts by itself makes the run fail, with "Aborted" as the reason.
        QTest::newRow("a check ends aborted") << 0 << "abort"
                                              << "Aborted";
    }
    void theFirstCheckToFailStopsTheOther()
    {
        QFETCH(int, failing);
        QFETCH(QString, outcome);
        QFETCH(QString, reason);
        UpdateChecksTask run("checks", 2);
        const QList<shared_qobject_ptr<HandCheck>> checks{makeShared<HandCheck>(), makeShared<HandCheck>()};
        for (const auto& check : checks)
            run.addTask(check);
        QSignalSpy finished(&run, &Task::finished);
        QSignalSpy failed(&run, &Task::failed);
        // With two checks, 1 - failing is the index of the other one: 0 gives 1 and 1 gives 0.
        QSignalSpy otherAborted(checks[1 - failing].get(), &Task::aborted);
        run.start();
        settleUpdateCheckCalls();

        // Has to come before the warning is logged; QTest also fails the test if the announced
        // message never appears.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(reason));
        checks[failing]->endWith(outcome);
        settleUpdateCheckCalls();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), reason);
        QCOMPARE(otherAborted.size(), 1);
        // Gives a second finished signal the chance to arrive, since the stopped check's own end
        // must not finish the run again.
        settleUpdateCheckCalls();
        QCOMPARE(finished.size(), 1);
    }

    void abortingTheRunStopsBothChecks()
    {
        UpdateChecksTask run("checks", 2);
        auto modrinth = makeShared<HandCheck>();
        auto flame = makeShared<HandCheck>();
        run.addTask(modrinth);
        run.addTask(flame);
        QSignalSpy aborted(&run, &Task::aborted);
        run.start();
        settleUpdateCheckCalls();
        QVERIFY(run.abort());
        settleUpdateCheckCalls();
        QCOMPARE(aborted.size(), 1);
        QVERIFY(!modrinth->isRunning());
        QVERIFY(!flame->isRunning());
    }
};

QUILL_TEST(UpdateChecksTaskTest)
#include "UpdateChecksTaskTest.moc"
