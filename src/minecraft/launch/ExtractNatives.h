#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Unpacks the instance's native library jars into its natives folder for the launch's lifetime, on the pool;
// an entry that would land outside that folder fails the launch. The jars are unpacked beside the folder,
// which takes its name only once all are whole, so a failed or aborted extraction leaves no folder at all.
class ExtractNatives final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtractNatives)
public:
    ExtractNatives(LaunchTask* parent, MinecraftInstance* instance) : LaunchStep(parent), m_instance(instance) {}
    ~ExtractNatives() override = default;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;
    void finalize() override;

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
    // The folder the step made, for the removal at the end.
    QString m_outputPath;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};
