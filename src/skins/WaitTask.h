#pragma once

#include "tasks/Task.h"

// A gate in a job that runs one step at a time: the step after it starts only once quit() released it,
// which the handler of the step before it does when it has prepared the next one. It waits without an
// event loop of its own.
class WaitTask final : public Task
{
public:
    WaitTask();
    ~WaitTask() override = default;

    void quit();

protected:
    void executeTask() override;

private:
    bool m_released = false;
};
