#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include "accounts/AuthStep.h"
#include "tasks/Task.h"

class SignInReplyRoute;
struct AccountData;
namespace Net {
class Context;
}  // namespace Net

// Runs the sign-in steps of one account record one after another and turns their outcome into the
// record's account state, its last error and the task's result.
class AuthFlow : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthFlow)
public:
    using Ptr = shared_qobject_ptr<AuthFlow>;

    enum class Action { SilentRefresh = 0, BrowserLogin = 1, DeviceLogin = 2 };

    // `net` (not owned, must outlive the flow) is what the services are reached through; a Microsoft flow
    // without one fails as unreachable. `secondLength` is how long one second of the services' polling
    // timing lasts (shorter in tests); `route` (not owned, may be null) is how the browser's reply reaches
    // the launcher.
    AuthFlow(AccountData* data,
             Action action,
             const Net::Context* net,
             std::chrono::milliseconds secondLength = std::chrono::seconds(1),
             SignInReplyRoute* route = nullptr);
    // A flow on a record of its own, so a failed sign-in leaves the account's record as it was.
    AuthFlow(std::shared_ptr<AccountData> ownRecord,
             Action action,
             const Net::Context* net,
             std::chrono::milliseconds secondLength = std::chrono::seconds(1),
             SignInReplyRoute* route = nullptr);
    // A flow over the given steps, in this order.
    AuthFlow(AccountData* data, QList<AuthStep::Ptr> steps);
    ~AuthFlow() override = default;

    AccountTaskState taskState() const { return m_taskState; }
    // The record the steps fill.
    AccountData* data() const { return m_data; }
    bool ownsRecord() const { return bool(m_ownRecord); }

Q_SIGNALS:
    // The sign-in page the user must open in the browser.
    void authorizeWithBrowser(QUrl url);
    // The verification page, the code to enter there and its lifetime in seconds.
    void authorizeWithBrowserWithExtra(QString url, QString code, int expiresIn);

public Q_SLOTS:
    // Ends the run as aborted: the running step is cut off and stopped, and no step reaches the record any
    // more. An aborted flow, started (again), ends as aborted at once.
    bool abort() override;
    // False when the state ends the flow.
    bool changeState(AccountTaskState newState, QString reason = QString());

protected:
    void executeTask() override;

private Q_SLOTS:
    void stepFinished(AccountTaskState resultingState, QString message);

private:
    // Xbox user token, game services authorization, game token, profile and skin, in this order.
    static QList<AuthStep::Ptr> stepsAfterMicrosoftToken(AccountData* data, const Net::Context& net);
    void appendMicrosoftSteps(Action action,
                              const Net::Context* net,
                              std::chrono::milliseconds secondLength,
                              SignInReplyRoute* route);
    void nextStep();
    void succeed();

    std::shared_ptr<AccountData> m_ownRecord;
    AccountData* m_data;
    QList<AuthStep::Ptr> m_steps;
    AuthStep::Ptr m_currentStep;
    AccountTaskState m_taskState = AccountTaskState::Waiting;
    bool m_aborted = false;
    bool m_noNetwork = false;
};
