#pragma once

#include "launch/steps/LaunchCommandStep.h"

// The instance's post-exit command, run after the game has ended.
class PostLaunchCommand final : public LaunchCommandStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PostLaunchCommand)
public:
    explicit PostLaunchCommand(LaunchTask* parent);
    ~PostLaunchCommand() override = default;

protected:
    QString runningText(const QString& command) const override;
    QString failedText(int exitCode) const override;
    QString succeededText() const override;
};
