#include "AuthFlow.h"

#include <QtDebug>

#include "accounts/AccountData.h"
#include "accounts/steps/GameServicesSteps.h"
#include "accounts/steps/MSADeviceCodeStep.h"
#include "accounts/steps/MSAStep.h"
#include "accounts/steps/XboxAuthorizationStep.h"
#include "accounts/steps/XboxUserStep.h"

AuthFlow::AuthFlow(AccountData* data,
                   Action action,
                   const Net::Context* net,
                   std::chrono::milliseconds secondLength,
                   SignInReplyRoute* route)
    : Task(true), m_data(data)
{
    setAbortable(true);
    if (data->kind == AccountKind::Microsoft)
        appendMicrosoftSteps(action, net, secondLength, route);
    changeState(AccountTaskState::Waiting);
}

AuthFlow::AuthFlow(std::shared_ptr<AccountData> ownRecord,
                   Action action,
                   const Net::Context* net,
                   std::chrono::milliseconds secondLength,
                   SignInReplyRoute* route)
    : Task(true), m_ownRecord(std::move(ownRecord)), m_data(m_ownRecord.get())
{
    setAbortable(true);
    if (m_data->kind == AccountKind::Microsoft)
        appendMicrosoftSteps(action, net, secondLength, route);
    for (const AuthStep::Ptr& step : std::as_const(m_steps))
        step->holdRecord(m_ownRecord);
    changeState(AccountTaskState::Waiting);
}

AuthFlow::AuthFlow(AccountData* data, QList<AuthStep::Ptr> steps) : Task(true), m_data(data), m_steps(std::move(steps))
{
    setAbortable(true);
    changeState(AccountTaskState::Waiting);
}

void AuthFlow::appendMicrosoftSteps(Action action,
                                    const Net::Context* net,
                                    std::chrono::milliseconds secondLength,
                                    SignInReplyRoute* route)
{
    if (!net) {
        m_noNetwork = true;
        return;
    }
    if (action == Action::DeviceLogin) {
        auto deviceCode = makeShared<MSADeviceCodeStep>(m_data, *net, secondLength);
        connect(deviceCode.get(), &MSADeviceCodeStep::authorizeWithBrowser, this,
                &AuthFlow::authorizeWithBrowserWithExtra);
        m_steps.append(deviceCode);
    } else {
        auto browser = makeShared<MSAStep>(m_data, *net, action == Action::SilentRefresh, route);
        connect(browser.get(), &MSAStep::authorizeWithBrowser, this, &AuthFlow::authorizeWithBrowser);
        m_steps.append(browser);
    }
    m_steps.append(stepsAfterMicrosoftToken(m_data, *net));
}

QList<AuthStep::Ptr> AuthFlow::stepsAfterMicrosoftToken(AccountData* data, const Net::Context& net)
{
    return {
        makeShared<XboxUserStep>(data, net),
        makeShared<XboxAuthorizationStep>(data, net, &data->xrpMcToken, "rp://api.minecraftservices.com/", "Mojang"),
        makeShared<LauncherLoginStep>(data, net), makeShared<MinecraftProfileStep>(data, net),
        makeShared<GetSkinStep>(data, net)};
}

void AuthFlow::executeTask()
{
    // A listener of started() may already have aborted the run.
    if (!isRunning())
        return;
    if (m_aborted) {
        emitAborted();
        return;
    }
    changeState(AccountTaskState::Busy, tr("Initializing"));
    if (m_noNetwork) {
        changeState(AccountTaskState::ServerUnreachable, tr("No network is set up for signing in."));
        return;
    }
    nextStep();
}

void AuthFlow::nextStep()
{
    if (!isRunning())
        return;
    if (m_steps.isEmpty()) {
        m_currentStep.reset();
        succeed();
        return;
    }
    m_currentStep = m_steps.takeFirst();
    const QString description = m_currentStep->describe();
    qDebug() << "AuthFlow:" << description;
    setStatus(description);
    connect(m_currentStep.get(), &AuthStep::finished, this, &AuthFlow::stepFinished, Qt::DirectConnection);
    m_currentStep->perform();
}

void AuthFlow::stepFinished(AccountTaskState resultingState, QString message)
{
    if (changeState(resultingState, message))
        nextStep();
}

void AuthFlow::succeed()
{
    m_data->validity = ValidityLevel::Verified;
    changeState(AccountTaskState::Done, tr("Finished all authentication steps"));
}

bool AuthFlow::abort()
{
    // Whoever starts it later finds it ended.
    m_aborted = true;
    if (!isRunning())
        return true;
    // The step's own report of its end (the device code's "Task aborted") is no result of this flow, and
    // nothing the step still hears from its service reaches the record.
    if (m_currentStep) {
        disconnect(m_currentStep.get(), nullptr, this, nullptr);
        m_currentStep->abort();
    }
    emitAborted();
    return true;
}

bool AuthFlow::changeState(AccountTaskState newState, QString reason)
{
    m_taskState = newState;
    setDetails(reason);
    auto fail = [&](const QString& status, AccountState state) {
        setStatus(status);
        m_data->lastErrorText = reason;
        m_data->accountState = state;
        emitFailed(reason);
        return false;
    };
    switch (newState) {
        case AccountTaskState::Waiting:
            setStatus(tr("Waiting..."));
            m_data->lastErrorText.clear();
            return true;
        case AccountTaskState::Busy:
            if (!m_currentStep)
                setStatus(tr("Preparing to log in..."));
            m_data->accountState = AccountState::Working;
            return true;
        case AccountTaskState::Done:
            setStatus(tr("Authentication task succeeded."));
            m_data->accountState = AccountState::Ready;
            emitSucceeded();
            return false;
        case AccountTaskState::ClientChanged:
            return fail(tr("Client ID has changed. New session needs to be created."), AccountState::Disabled);
        case AccountTaskState::ErrorSoft:
            return fail(tr("Encountered an error during authentication."), AccountState::Errored);
        case AccountTaskState::SessionExpired:
            return fail(tr("Failed to authenticate. The session has expired."), AccountState::Expired);
        case AccountTaskState::AccountGone:
            return fail(tr("Failed to authenticate. The account no longer exists."), AccountState::Gone);
        case AccountTaskState::ServerUnreachable:
            return fail(tr("Failed to contact the authentication server."), AccountState::Offline);
    }
    setStatus("...");
    m_data->accountState = AccountState::Errored;
    emitFailed(tr("Unknown account task state: %1").arg(static_cast<int>(newState)));
    return false;
}
