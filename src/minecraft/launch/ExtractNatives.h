#pragma once

#include <QPointer>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Unpacks the instance's native library jars into its natives folder for the launch's lifetime; an entry
// that would land outside that folder fails the launch.
class ExtractNatives final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractNatives)
public:
    ExtractNatives(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~ExtractNatives() override = default;

    bool canAbort() const override { return false; }

public Q_SLOTS:
    void finalize() override;

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
};
