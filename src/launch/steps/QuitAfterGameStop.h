#pragma once

#include "launch/LaunchStep.h"

// Ends the launcher when the launch gets here, after the game and its post-exit command. The step never
// finishes, so nothing of the launch is finalized.
class QuitAfterGameStop final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitAfterGameStop)
public:
    explicit QuitAfterGameStop(LaunchTask* parent) : LaunchStep(parent) {}
    ~QuitAfterGameStop() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;
};
