#include "QuitAfterGameStop.h"

#include "launch/LaunchHost.h"

void QuitAfterGameStop::executeTask()
{
    LaunchHost::current().quitLauncher();
}
