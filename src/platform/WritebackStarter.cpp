#include "WritebackStarter.h"

#include "FileFacts.h"
#include "WorkPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Platform {
namespace {
// Each waiting file holds a descriptor; far fewer than a process may open.
constexpr std::size_t g_mostWaiting = 256;
// One start can wait long on a busy disk; the files behind it wait for the next thread instead, and fewer are
// dropped while a tree's copy hands over thousands.
constexpr int g_starterThreads = 4;

class WritebackStarter
{
public:
    ~WritebackStarter()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        lock.unlock();
        for (std::thread& thread : m_threads)
            thread.join();
        for (const int descriptor : m_waiting)
            closeDescriptor(descriptor);
    }

    bool hand(int descriptor)
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || m_waiting.size() >= g_mostWaiting || !threadStarted())
            return false;
        const int duplicate = duplicateDescriptor(descriptor);
        if (duplicate < 0)
            return false;
        m_waiting.push_back(duplicate);
        m_wake.notify_one();
        return true;
    }

private:
    // Made for the first file and kept: making a thread waits for the lock on the process's memory map that every
    // busy thread's new pages take too, and the first file may come from the GUI thread. A process that can make
    // no thread goes without the hints, one that can make fewer with the threads it has.
    bool threadStarted()
    {
        while (std::ssize(m_threads) < g_starterThreads && !m_noMoreThreads) {
            try {
                m_threads.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                m_noMoreThreads = true;
            }
        }
        return !m_threads.empty();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            const int descriptor = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            // As nice as the work threads, whose work this is.
            lowerThisOwnWorkThread();
            startWritingData(descriptor);
            lock.lock();
            // Closed under the lock hand() duplicates under: the system may hand the number out again at once,
            // and the lock lets the thread sanitizer see the order the system keeps.
            closeDescriptor(descriptor);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_waiting;
    std::vector<std::thread> m_threads;
    bool m_noMoreThreads = false;
    bool m_stopping = false;
};
}  // namespace

bool startWritingDataSoon(int descriptor)
{
    static WritebackStarter starter;
    return starter.hand(descriptor);
}
}  // namespace Platform
