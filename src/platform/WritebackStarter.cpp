#include "WritebackStarter.h"

#include "FileFacts.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {
namespace {
// Each waiting file holds a descriptor; far fewer than a process may open.
constexpr std::size_t g_mostWaiting = 256;
// Long enough to outlast the gaps between a copy's or a download's files; no thread idles on for long.
constexpr std::chrono::seconds g_linger{1};

class WritebackStarter
{
public:
    ~WritebackStarter()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        lock.unlock();
        if (m_thread.joinable())
            m_thread.join();
        for (const int descriptor : m_waiting)
            closeDescriptor(descriptor);
    }

    void hand(int descriptor)
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || m_waiting.size() >= g_mostWaiting)
            return;
        const int duplicate = duplicateDescriptor(descriptor);
        if (duplicate < 0)
            return;
        m_waiting.push_back(duplicate);
        if (m_running) {
            m_wake.notify_one();
            return;
        }
        // The last thread has left its loop, or there was none.
        if (m_thread.joinable())
            m_thread.join();
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_wake.wait_for(lock, g_linger, [this] { return m_stopping || !m_waiting.empty(); }) || m_stopping) {
                m_running = false;
                return;
            }
            const int descriptor = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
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
    std::thread m_thread;
    bool m_running = false;
    bool m_stopping = false;
};
}  // namespace

void startWritingDataSoon(int descriptor)
{
    static WritebackStarter starter;
    starter.hand(descriptor);
}
}  // namespace Platform
