#pragma once

#include "net/Mode.h"
#include "tasks/Task.h"

class MinecraftInstance;

// Reloads the game instance's component list in one network mode and ends with its resolution, so that
// the steps after it find a current launch profile.
class MinecraftLoadAndCheck final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MinecraftLoadAndCheck)
public:
    // `instance` is not owned and must outlive the task.
    MinecraftLoadAndCheck(MinecraftInstance* instance, Net::Mode mode);
    ~MinecraftLoadAndCheck() override;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    MinecraftInstance* m_instance;
    Net::Mode m_mode;
    Task::Ptr m_resolution;
};
