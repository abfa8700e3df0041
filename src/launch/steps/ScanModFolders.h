#pragma once

#include "launch/LaunchStep.h"

// The place in the launch where the instance's mod folders are read before the game starts; nothing is
// read yet, so it passes at once.
class ScanModFolders final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanModFolders)
public:
    explicit ScanModFolders(LaunchTask* parent) : LaunchStep(parent) {}
    ~ScanModFolders() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override { emitSucceeded(); }
};
