#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Looks up on the pool what the game's description, arguments and script name on disk (the asset layout, the
// agent jars, the native library overrides) and hands it to the instance for the rest of the launch.
class LookUpLaunchFiles final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LookUpLaunchFiles)
public:
    LookUpLaunchFiles(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~LookUpLaunchFiles() override = default;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
    bool m_abortAsked = false;
};
