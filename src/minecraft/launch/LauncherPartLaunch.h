#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "accounts/AuthSession.h"
#include "launch/LaunchStep.h"
#include "launch/LoggedProcess.h"
#include "launch/MinecraftTarget.h"

class MinecraftInstance;
class SignInWatch;

// Starts the game's Java process through the launcher's entry jar, hands it the launch script, waits for the
// go ("launch") or the abort ("abort") and watches the game to its end.
class LauncherPartLaunch final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherPartLaunch)
public:
    LauncherPartLaunch(LaunchTask* parent, MinecraftInstance* instance);
    ~LauncherPartLaunch() override = default;

    bool abort() override;
    void proceed() override;
    bool canAbort() const override { return true; }

    void setWorkingDirectory(const QString& wd) { m_process.setWorkingDirectory(wd); }
    void setAuthSession(AuthSession::Ptr session) { m_session = std::move(session); }
    void setTargetToJoin(MinecraftTarget::Ptr target) { m_targetToJoin = std::move(target); }

protected:
    void executeTask() override;

private Q_SLOTS:
    void on_state(LoggedProcess::State state);

private:
    // Where the search path puts the programs to start, and the launcher's jars; empty when not found.
    struct Programs
    {
        QString java;
        QString wrapper;
        QString launchJar;
        QString legacyJar;
    };

    // The class path and entry arguments; none, with the step failed, when a jar is missing.
    std::optional<QStringList> gameArguments(const Programs& found,
                                             bool legacy,
                                             QStringList classPath,
                                             const QString& nativePath);

    void start(const Programs& found,
               const QString& wrapperProgram,
               const QStringList& wrapper,
               const QStringList& args);
    void failWith(const QString& untranslated, const QString& translated);
    void processEnded(LoggedProcess::State state);
    void gameEnded(bool succeeded);

    LoggedProcess m_process;
    // With CloseAfterLaunch: looks for the game's sign-in, at which the launcher's windows close.
    SignInWatch* m_signInWatch = nullptr;
    AuthSession::Ptr m_session;
    QString m_launchScript;
    MinecraftTarget::Ptr m_targetToJoin;
    bool m_mayProceed = false;
    // The entry was told not to start the game, so its end is the abort, whatever its exit code.
    bool m_abortSent = false;
    // The programs are being looked up on the pool; an abort meanwhile ends the step at the look's end.
    bool m_lookingUp = false;
    bool m_abortAsked = false;
    QPointer<MinecraftInstance> m_instance;
};
