#include "ProcessFacts.h"

#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>

namespace Platform {
bool processIsRunning(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 only checks; a process of another user answers EPERM, which still means it runs.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

qint64 openFileLimit()
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return limit.rlim_cur == RLIM_INFINITY ? qint64(INT_MAX) : qint64(limit.rlim_cur);
}
}  // namespace Platform
