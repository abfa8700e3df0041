#pragma once

#include <QString>

#include "launch/LaunchStep.h"
#include "launch/LoggedProcess.h"
#include "tasks/PoolWork.h"

// Runs one of the instance's own commands around the game as a child process with the instance's
// environment; any end but exit code 0 fails the launch.
class LaunchCommandStep : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchCommandStep)
public:
    ~LaunchCommandStep() override = default;

    bool canAbort() const override { return true; }
    void setWorkingDirectory(const QString& folder) { m_process.setWorkingDirectory(folder); }

public Q_SLOTS:
    bool abort() override;

protected:
    LaunchCommandStep(LaunchTask* parent, QString command);

    void executeTask() override;

    // The step's texts, which name the command's place in the launch.
    virtual QString runningText(const QString& command) const = 0;
    virtual QString failedText(int exitCode) const = 0;
    virtual QString succeededText() const = 0;

private Q_SLOTS:
    void on_state(LoggedProcess::State state);

private:
    void fail(int exitCode);

    LoggedProcess m_process;
    QString m_command;
    PoolWork m_work{this};
};
