#include "WorkPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "platform/ThreadPriority.h"

namespace Platform {
namespace {
// Enough for a woken GUI thread to take a shared core at once, while the work keeps about a quarter of a core
// beside a busy one.
constexpr int g_workThreadNicenessStep = 5;
std::atomic<bool> g_lowering = false;
}  // namespace

QThreadPool* workPool()
{
    static QThreadPool* const pool = [] {
        // Never deleted: runs still ending at exit keep their pool.
        auto* made = new QThreadPool;
        made->setObjectName("Launcher work");
        made->setMaxThreadCount(QThread::idealThreadCount());
        // Kept once made: a thread is made on the thread that starts work, often the GUI thread, and making
        // one waits for the lock on the process's memory map that every busy thread's new pages take too.
        made->setExpiryTimeout(-1);
        // As Qt does for its own pool, the application object waits for the runs as it goes, before the fonts,
        // images and settings they may use go with it. The launcher's own end waits first, with a bound.
        qAddPostRoutine([] { workPool()->waitForDone(); });
        return made;
    }();
    return pool;
}

QThreadPool* programStartPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName("Program starts");
        made->setMaxThreadCount(1);
        qAddPostRoutine([] { programStartPool()->waitForDone(); });
        return made;
    }();
    return pool;
}

void lowerWorkFromNowOn()
{
    g_lowering.store(true, std::memory_order_relaxed);
}

void lowerThisWorkThread()
{
    thread_local bool lowered = false;
    if (lowered || !g_lowering.load(std::memory_order_relaxed))
        return;
    // A run whose waiter took it back runs on the waiting thread, which stays as it is.
    lowered = !workPool()->contains(QThread::currentThread()) || setThisThreadNicerThanMain(g_workThreadNicenessStep);
}

void lowerThisOwnWorkThread()
{
    thread_local bool lowered = false;
    if (!lowered && g_lowering.load(std::memory_order_relaxed))
        lowered = setThisThreadNicerThanMain(g_workThreadNicenessStep);
}
}  // namespace Platform
