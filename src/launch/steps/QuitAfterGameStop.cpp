#include "QuitAfterGameStop.h"

#include "launch/LaunchHost.h"

void QuitAfterGameStop::executeTask()
{
    m_parent->host().quitLauncher();
}
