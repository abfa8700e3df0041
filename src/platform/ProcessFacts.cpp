/*
 * Asks the kernel about processes, the terminal and the open file limit, and keeps no state of its
 * own.
 */
#include "ProcessFacts.h"

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

namespace Platform {
bool processIsRunning(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, and a larger number would not fit
    // pid_t.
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

qint64 raiseOpenFileLimit(qint64 wanted)
{
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return openFileLimit();
    // Wanting 65536 under a hard limit of 4096 gives 4096.
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        limit.rlim_cur = target;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // Read again, so a refused setrlimit() shows as the old limit.
    return openFileLimit();
}
}  // namespace Platform
