#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <utility>

namespace MainThreadCheck {
inline constexpr char warning[] = "Disk work on the main thread:";

// Told of every disk work on the main thread outside an allowed scope, after the warning; the tests fail there.
using Reporter = void (*)(const char* work);

namespace detail {
// Both are only touched on the main thread.
inline Reporter reporter = nullptr;
inline int allowedDepth = 0;

}  // namespace detail

// Whether the calling thread is the application's main (window) thread; false before the application exists.
inline bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Set once on the main thread before any check; answers the one it replaces.
inline Reporter setReporter(Reporter reporter)
{
    return std::exchange(detail::reporter, reporter);
}

// While one lives on the main thread, its disk work is expected there (a test preparing its own files) and
// neither logged nor reported. Made and destroyed on the main thread only.
class AllowedHere final
{
public:
    AllowedHere() { ++detail::allowedDepth; }
    ~AllowedHere() { --detail::allowedDepth; }
    AllowedHere(const AllowedHere&) = delete;
    AllowedHere& operator=(const AllowedHere&) = delete;
};

// Disk work that the window must never wait for calls this first: on the main thread it logs a warning
// naming the work, which the tests look for, and tells the reporter.
inline void warnIfMain(const char* work)
{
    if (!onMainThread() || detail::allowedDepth > 0)
        return;
    qWarning().noquote() << warning << work;
    if (const Reporter reporter = detail::reporter)
        reporter(work);
}
}  // namespace MainThreadCheck
