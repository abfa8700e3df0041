#include "WaitTask.h"

WaitTask::WaitTask() : Task(false)
{
    setAbortable(true);
}

void WaitTask::executeTask()
{
    if (m_released)
        emitSucceeded();
}

void WaitTask::quit()
{
    m_released = true;
    if (isRunning())
        emitSucceeded();
}
