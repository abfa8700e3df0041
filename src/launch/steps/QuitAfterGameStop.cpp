/*
 * Hands the quit to the launch's host and emits no result.
 */
#include "QuitAfterGameStop.h"

#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"

void QuitAfterGameStop::executeTask()
{
    m_parent->host().quitLauncher();
}
