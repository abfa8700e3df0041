#include "WatchSettling.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace Platform {
void waitForDroppedWatches()
{
    // Closing a watch descriptor waits for every pending watch removal of the system, ours among them.
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}
}  // namespace Platform
