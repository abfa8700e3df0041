#pragma once

#include "launch/LaunchStep.h"

// Lays the assets out the way old game versions read them; a failure only costs sounds and textures.
class ReconstructAssets final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReconstructAssets)
public:
    explicit ReconstructAssets(LaunchTask* parent) : LaunchStep(parent) {}
    ~ReconstructAssets() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;
};
