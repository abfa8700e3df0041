#pragma once

#include <QStringList>

// Records the main thread's looks at the disk by path (stat, lstat, statx, realpath), access(),
// inotify_add_watch() and inotify_rm_watch() calls, anywhere in the test program (Qt's libraries included), while one
// of these lives: the checks a file's cached facts would have answered, and the watches another thread could have
// added. Made and read on the main thread; one at a time.
class MainThreadCalls final
{
public:
    MainThreadCalls();
    ~MainThreadCalls();
    MainThreadCalls(const MainThreadCalls&) = delete;
    MainThreadCalls& operator=(const MainThreadCalls&) = delete;

    // The paths asked about, in order.
    QStringList looked() const;
    QStringList accessed() const;
    QStringList watchesAdded() const;
    // How many watches were removed; a removal waits for the kernel to settle it.
    int watchesRemoved() const;
};
