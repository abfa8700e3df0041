#include "ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>

namespace Platform {
namespace {
// On Linux the niceness belongs to each thread, and the process's id names its main thread.
int nicenessOf(id_t thread)
{
    // -1 is also a niceness: only errno tells a failure.
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, thread);
    return errno == 0 ? niceness : 0;
}
}  // namespace

int thisThreadNiceness()
{
    return nicenessOf(id_t(::gettid()));
}

bool setThisThreadNicerThanMain(int step)
{
    const int wanted = nicenessOf(id_t(::getpid())) + step;
    if (thisThreadNiceness() == wanted)
        return true;
    return ::setpriority(PRIO_PROCESS, id_t(::gettid()), wanted) == 0;
}
}  // namespace Platform
