#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// An offline launch downloads nothing, so it stops here when a library file is not on disk yet.
class EnsureOfflineLibraries final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnsureOfflineLibraries)
public:
    EnsureOfflineLibraries(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance)
    {}
    ~EnsureOfflineLibraries() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
};
