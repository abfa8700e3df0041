#include "WritebackStarter.h"

#include <QThreadPool>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/FileFacts.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace WritebackStarter {
namespace {
// Each waiting file holds a descriptor; far fewer than a process may open.
constexpr std::size_t g_mostWaitingWritebacks = 256;

struct WritebackQueue
{
    std::mutex mutex;
    std::deque<int> descriptors;
    bool draining = false;

    void drain()
    {
        std::unique_lock lock(mutex);
        while (!descriptors.empty()) {
            const int descriptor = descriptors.front();
            descriptors.pop_front();
            lock.unlock();
            Platform::startWritingData(descriptor);
            lock.lock();
            // Closed under the lock start() duplicates under: the system may hand the number out again at
            // once, and the lock lets the thread sanitizer see the order the system keeps.
            Platform::closeDescriptor(descriptor);
        }
        draining = false;
    }
};

// Shared with the running drain, so the queue outlives it even at process end.
const std::shared_ptr<WritebackQueue>& writebackQueue()
{
    static const auto queue = std::make_shared<WritebackQueue>();
    return queue;
}
}  // namespace

void start(int descriptor)
{
    const std::shared_ptr<WritebackQueue>& queue = writebackQueue();
    std::unique_lock lock(queue->mutex);
    if (queue->descriptors.size() >= g_mostWaitingWritebacks)
        return;
    const int duplicate = Platform::duplicateDescriptor(descriptor);
    if (duplicate < 0)
        return;
    queue->descriptors.push_back(duplicate);
    if (queue->draining)
        return;
    queue->draining = true;
    lock.unlock();
    PoolHandOff::startDetached(Platform::workPool(), [queue] { queue->drain(); });
}
}  // namespace WritebackStarter
