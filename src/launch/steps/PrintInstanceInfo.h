#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "launch/LaunchStep.h"

struct AuthSession;
struct MinecraftTarget;

// Writes a short description of the machine (system, processor, memory, graphics adapters) and then the
// instance's own description into the launch log. It never fails; the machine is read off the GUI thread from
// the step's creation on, so the earlier steps of the launch hide the reading, and the step ends when it is in.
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
    void machineRead(const QStringList& machine);
    void writeDescription();

    std::shared_ptr<AuthSession> m_session;
    std::shared_ptr<MinecraftTarget> m_target;
    std::optional<QStringList> m_machine;
    bool m_executing = false;
};
