#pragma once

#include <QPointer>
#include <functional>

#include "launch/LaunchStep.h"

class MinecraftInstance;

// Warns, or asks the player through the launch host, when the machine's free memory looks too short for
// the memory the instance asks for.
class EnsureAvailableMemory final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnsureAvailableMemory)
public:
    struct Memory
    {
        quint64 freeMiB = 0;
        quint64 totalMiB = 0;
    };
    using MemoryReader = std::function<Memory()>;

    // Without a reader the machine's own memory is read.
    EnsureAvailableMemory(LaunchTask* parent, MinecraftInstance* instance, MemoryReader readMemory = {});
    ~EnsureAvailableMemory() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    QPointer<MinecraftInstance> m_instance;
    MemoryReader m_readMemory;
};
