#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Stops a launch whose Java major version the instance's components do not accept, unless the instance
// ignores Java compatibility; warns about a 32-bit Java asked for more heap than it can have.
class VerifyJavaInstall final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifyJavaInstall)
public:
    VerifyJavaInstall(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~VerifyJavaInstall() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
};
