#pragma once

#include <memory>

#include "launch/LaunchStep.h"

struct AuthSession;
struct MinecraftTarget;

// Writes a short description of the machine (system, processor, memory, graphics adapters) and then the
// instance's own description into the launch log. It never fails and never waits.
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
};
