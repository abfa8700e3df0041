#pragma once

#include <memory>

#include "launch/LaunchStep.h"
#include "tasks/PoolWork.h"

struct AuthSession;
struct MinecraftTarget;

// Writes a short description of the machine (system, processor, memory, graphics adapters) and then the
// instance's own description into the launch log. It never fails; the machine is read on the pool from the
// step's creation on, so the earlier steps of the launch hide the reading.
class PrintInstanceInfo final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintInstanceInfo)
public:
    PrintInstanceInfo(LaunchTask* parent,
                      std::shared_ptr<AuthSession> session,
                      std::shared_ptr<MinecraftTarget> target);
    ~PrintInstanceInfo() override = default;

    bool canAbort() const override { return false; }

protected:
    void executeTask() override;

private:
    std::shared_ptr<AuthSession> m_session;
    std::shared_ptr<MinecraftTarget> m_target;
    AwaitedPoolResult<QStringList> m_machine;
};
