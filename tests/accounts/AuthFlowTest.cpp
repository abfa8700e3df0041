/*
 * Drives AuthFlow through its outcomes with scripted steps in place of networked ones, and checks
 * what each outcome leaves in the flow and in the AccountData it works on. A scripted step appends
 * its message to a list owned by the test, so that list tells which steps ran and in what order.
 * Scripted outcomes are emitted from inside perform(), so results can be checked as soon as
 * start() returns, with no event loop. The record, the list and any context are declared before
 * the flow that points to them, so the flow is destroyed first.
 */
#include <QSignalSpy>
#include <QTest>

#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "accounts/AccountData.h"
#include "accounts/AuthFlow.h"

namespace {
// Reports a fixed outcome as soon as it runs, or waits for abort() when told to hang.
class ScriptedStep final : public AuthStep
{
public:
    // The step only borrows the ran list, which therefore has to outlive it. The message serves
    // twice: as the entry in that list and as the text sent with finished.
    ScriptedStep(AccountData* data, AccountTaskState result, QString message, QStringList* ran)
        : AuthStep(data), m_result(result), m_message(std::move(message)), m_ran(ran)
    {}
    static AuthStep::Ptr hanging(AccountData* data, QStringList* ran)
    {
        // The Busy outcome only fills the argument here; perform() emits nothing once m_hangs is
        // set.
        auto step = makeShared<ScriptedStep>(data, AccountTaskState::Busy, "hanging", ran);
        step->m_hangs = true;
        return step;
    }

    QString describe() override { return "step " + m_message; }
    void perform() override
    {
        // Recorded before the signal, because emitting can lead straight to the next step.
        // Appending afterwards could put the second step ahead of the first in the list.
        m_ran->append(m_message);
        if (!m_hangs)
            emit finished(m_result, m_message);
    }
    // Notes the call without emitting finished, so the flow has to report its own abort without
    // any help from the step.
    void abort() override { aborted = true; }

    bool aborted = false;

private:
    AccountTaskState m_result;
    QString m_message;
    QStringList* m_ran;
    bool m_hangs = false;
};
}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the slot it is named after.
class AuthFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void offlineRecordSucceedsWithoutSteps()
    {
        AccountData data;
        data.kind = AccountKind::Offline;
        // The null network context is enough here: an offline record ends in success although the
        // action asks for a refresh.
        AuthFlow flow(&data, AuthFlow::Action::SilentRefresh, nullptr);
        QStringList statuses;
        // Connected before start(), since the whole run happens inside that call and a later
        // connection would miss both texts.
        connect(&flow, &Task::status, this, [&](const QString& s) { statuses.append(s); });
        QSignalSpy succeeded(&flow, &Task::succeeded);
        flow.start();
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(statuses, (QStringList{"Preparing to log in...", "Authentication task succeeded."}));
        QCOMPARE(flow.getStatusText(), "Authentication task succeeded.");
        QCOMPARE(flow.getDetailsText(), "Finished all authentication steps");
        QCOMPARE(data.validity, ValidityLevel::Verified);
        QCOMPARE(data.accountState, AccountState::Ready);
    }

    void stepOutcomeDecidesTheFlowsEnd_data()
    {
        // The outcome travels as an int so that the last row can hold 42, a number that the flow
        // has to report as unknown.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("accountState");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        // The error cell of a succeeding row stays empty because the test body compares it only
        // after a failure.
        QTest::newRow("busy goes on") << int(AccountTaskState::Busy) << true << int(AccountState::Ready)
                                      << "Authentication task succeeded." << QString();
        QTest::newRow("waiting goes on") << int(AccountTaskState::Waiting) << true << int(AccountState::Ready)
                                         << "Authentication task succeeded." << QString();
        QTest::newRow("client changed") << int(AccountTaskState::ClientChanged) << false << int(AccountState::Disabled)
                                        << "Client ID has changed. New session needs to be created."
                                        << "why";
        QTest::newRow("soft error") << int(AccountTaskState::ErrorSoft) << false << int(AccountState::Errored)
                                    << "Encountered an error during authentication."
                                    << "why";
        QTest::newRow("expired") << int(AccountTaskState::SessionExpired) << false << int(AccountState::Expired)
                                 << "Failed to authenticate. The session has expired."
                                 << "why";
        QTest::newRow("gone") << int(AccountTaskState::AccountGone) << false << int(AccountState::Gone)
                              << "Failed to authenticate. The account no longer exists."
                              << "why";
        QTest::newRow("unreachable") << int(AccountTaskState::ServerUnreachable) << false << int(AccountState::Offline)
                                     << "Failed to contact the authentication server."
                                     << "why";
        // This row expects two different texts: the failure reason names the number 42, while
        // lastErrorText keeps what it held before the step reported.
        QTest::newRow("unknown number") << 42 << false << int(AccountState::Errored) << "..."
                                        << "previous error";
    }
    void stepOutcomeDecidesTheFlowsEnd()
    {
        QFETCH(int, outcome);
        QFETCH(bool, succeeds);
        QFETCH(int, accountState);
        QFETCH(QString, status);
        QFETCH(QString, error);
        AccountData data;
        data.profile.id = "kept";
        data.yggToken.token = "kept-token";
        QStringList ran;
        const QString message = outcome == 42 ? QString("ignored") : QString("why");
        // The second step shows whether the flow went on. With Busy the list ends as "why",
        // "second"; with SessionExpired the flow fails at once and the list holds only "why".
        AuthFlow flow(&data, {makeShared<ScriptedStep>(&data, AccountTaskState(outcome), message, &ran),
                              makeShared<ScriptedStep>(&data, AccountTaskState::Busy, "second", &ran)});
        QSignalSpy succeeded(&flow, &Task::succeeded);
        QSignalSpy failed(&flow, &Task::failed);
        // The unknown state must leave an earlier error text alone; the flow clears it only on start.
        connect(&flow, &Task::started, this, [&] { data.lastErrorText = "previous error"; });
        flow.start();
        QCOMPARE(succeeded.count(), succeeds ? 1 : 0);
        QCOMPARE(failed.count(), succeeds ? 0 : 1);
        QCOMPARE(int(data.accountState), accountState);
        QCOMPARE(flow.getStatusText(), status);
        QCOMPARE(ran.size(), succeeds ? 2 : 1);
        if (!succeeds) {
            QCOMPARE(data.lastErrorText, error);
            const QString reason = failed.first().first().toString();
            QCOMPARE(reason, outcome == 42 ? QString("Unknown account task state: 42") : QString("why"));
            QCOMPARE(data.validity, ValidityLevel::Invalid);
        }
        // Checked for succeeding and failing rows alike: no outcome may cost the record its
        // profile or its game token.
        QCOMPARE(data.profile.id, "kept");
        QCOMPARE(data.yggToken.token, "kept-token");
    }

    void waitingStepClearsTheLastError()
    {
        AccountData data;
        QStringList ran;
        // The hanging second step holds the flow right after the Waiting outcome. The error text
        // is thus read in the middle of the run, where the success ending cannot be what emptied
        // it.
        AuthFlow flow(&data, {makeShared<ScriptedStep>(&data, AccountTaskState::Waiting, "w", &ran),
                              ScriptedStep::hanging(&data, &ran)});
        connect(&flow, &Task::started, this, [&] { data.lastErrorText = "old"; });
        flow.start();
        QCOMPARE(ran, (QStringList{"w", "hanging"}));
        QVERIFY(data.lastErrorText.isEmpty());
        // The status of a running flow comes from the current step's describe(), here "step " plus
        // "hanging".
        QCOMPARE(flow.getStatusText(), "step hanging");
    }

    void abortStopsTheRunningStep()
    {
        AccountData data;
        QStringList ran;
        // Keeps a second reference to the step, so its aborted flag can still be read after the
        // flow has dropped out of the run.
        auto hanging = ScriptedStep::hanging(&data, &ran);
        AuthFlow flow(&data, {hanging});
        QSignalSpy aborted(&flow, &Task::aborted);
        flow.start();
        QVERIFY(flow.isRunning());
        QVERIFY(flow.abort());
        QCOMPARE(aborted.count(), 1);
        // The downcast holds because hanging() creates a ScriptedStep behind the base pointer it
        // returns.
        QVERIFY(static_cast<ScriptedStep*>(hanging.get())->aborted);
        // An abort is reported through its own signal and does not become a step outcome, so the
        // task state stays at Busy.
        QCOMPARE(flow.taskState(), AccountTaskState::Busy);
    }

    // A launcher without a Microsoft client id must never confirm a Microsoft account, nor lose its tokens.
    void microsoftFlowWithoutClientIdIsDisabled_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("refresh") << int(AuthFlow::Action::SilentRefresh);
        QTest::newRow("browser") << int(AuthFlow::Action::BrowserLogin);
    }
    void microsoftFlowWithoutClientIdIsDisabled()
    {
        QFETCH(int, action);
        TestNetContext context;
        AccountData data;
        data.msaToken.refreshToken = "refresh";
        // Unverified sits apart from both Verified and Invalid, so a wrong confirmation and a
        // wrong rejection would both show in the comparison below.
        data.validity = ValidityLevel::Unverified;
        AuthFlow flow(&data, AuthFlow::Action(action), &context);
        QSignalSpy failed(&flow, &Task::failed);
        flow.start();
        // The refusal is already there when start() returns, so it does not depend on any reply
        // delivered by the event loop.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(flow.taskState(), AccountTaskState::ClientChanged);
        QCOMPARE(data.accountState, AccountState::Disabled);
        QCOMPARE(data.validity, ValidityLevel::Unverified);
        QCOMPARE(data.msaToken.refreshToken, "refresh");
    }
};

// The moc include that follows is needed because this Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing from the build.
QUILL_TEST(AuthFlowTest)
#include "AuthFlowTest.moc"
