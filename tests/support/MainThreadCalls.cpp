/*
 * Puts wrappers in place of several C library calls and notes the calls that one chosen thread
 * makes. A wrapper finds the real function once through next(), records the path and then forwards
 * the arguments unchanged. The constructor picks the calling thread, empties the lists and
 * switches recording on; the destructor switches it off. The lists are global, so a second object
 * would wipe the records of the first.
 */
#include "MainThreadCalls.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace {
std::atomic<bool> g_recording{false};
pthread_t g_mainThread;
// Written by the main thread only, while recording.
QStringList g_looked;
QStringList g_accessed;
QStringList g_watchesAdded;
int g_watchesRemoved = 0;

bool recordingHere()
{
    // The acquire pairs with the release in the constructor: a thread that sees the flag set also
    // sees g_mainThread. Other threads fail the comparison, so the lists need no lock.
    return g_recording.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_mainThread);
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT searches the libraries after this one; an ordinary lookup could find the wrapper
    // itself and recurse without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void record(QStringList& calls, const char* path)
{
    if (recordingHere())
        calls.append(QString::fromLocal8Bit(path));
}
}  // namespace

// These stand in for the C library's own in the whole program; the system's headers are left out, so the
// record types stay opaque.
struct stat;
struct stat64;
struct statx;

extern "C" int stat(const char* path, struct stat* facts) noexcept
{
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    // Recorded before the call, so a path that does not exist is listed too.
    record(g_looked, path);
    return real(path, facts);
}

extern "C" int stat64(const char* path, struct stat64* facts) noexcept
{
    static const auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    record(g_looked, path);
    return real(path, facts);
}

extern "C" int lstat64(const char* path, struct stat64* facts) noexcept
{
    static const auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    record(g_looked, path);
    return real(path, facts);
}

extern "C" int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* facts) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    // The path is noted as given, without the folder it may be relative to. A call that passes an
    // empty path adds an empty entry.
    record(g_looked, path);
    return real(folder, path, flags, mask, facts);
}

extern "C" char* realpath(const char* path, char* resolved) noexcept
{
    static const auto real = next<char* (*)(const char*, char*)>("realpath");
    record(g_looked, path);
    return real(path, resolved);
}

extern "C" int access(const char* path, int mode) noexcept
{
    static const auto real = next<int (*)(const char*, int)>("access");
    record(g_accessed, path);
    return real(path, mode);
}

extern "C" int inotify_add_watch(int fd, const char* path, uint32_t mask) noexcept
{
    static const auto real = next<int (*)(int, const char*, uint32_t)>("inotify_add_watch");
    record(g_watchesAdded, path);
    return real(fd, path, mask);
}

extern "C" int inotify_rm_watch(int fd, int watch) noexcept
{
    static const auto real = next<int (*)(int, int)>("inotify_rm_watch");
    // The call carries a watch number and no path, so removals are just counted.
    if (recordingHere())
        ++g_watchesRemoved;
    return real(fd, watch);
}

MainThreadCalls::MainThreadCalls()
{
    g_mainThread = pthread_self();
    g_looked.clear();
    g_accessed.clear();
    g_watchesAdded.clear();
    g_watchesRemoved = 0;
    // Must stay last: from here on the wrappers use the thread and the lists prepared above.
    g_recording.store(true, std::memory_order_release);
}

MainThreadCalls::~MainThreadCalls()
{
    g_recording.store(false, std::memory_order_release);
}

QStringList MainThreadCalls::looked() const
{
    // Returns a copy, so calls recorded later do not change a list already taken.
    return g_looked;
}

QStringList MainThreadCalls::accessed() const
{
    return g_accessed;
}

QStringList MainThreadCalls::watchesAdded() const
{
    return g_watchesAdded;
}

int MainThreadCalls::watchesRemoved() const
{
    return g_watchesRemoved;
}
