#pragma once

#include "launch/steps/LaunchCommandStep.h"

// The instance's pre-launch command, run before the game starts.
class PreLaunchCommand final : public LaunchCommandStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreLaunchCommand)
public:
    explicit PreLaunchCommand(LaunchTask* parent);
    ~PreLaunchCommand() override = default;

protected:
    QString runningText(const QString& command) const override;
    QString failedText(int exitCode) const override;
    QString succeededText() const override;
};
