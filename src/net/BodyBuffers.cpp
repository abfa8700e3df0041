#include "BodyBuffers.h"

#include <QIODevice>

namespace Net {
namespace {
// Below this the allocator reuses freed memory by itself.
constexpr qsizetype g_smallestKept = 64 * 1024;
// What a job keeps for reuse at most: about what it holds in memory while its batches land.
constexpr qsizetype g_mostKeptBytes = 64 * 1024 * 1024;
}  // namespace

QByteArray BodyBuffers::read(QIODevice& device)
{
    const qint64 available = device.bytesAvailable();
    if (available < g_smallestKept)
        return device.readAll();
    QByteArray buffer;
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            // One much larger would hold its spare memory idle while the body waits.
            if (it->capacity() >= available && it->capacity() <= 2 * available) {
                buffer = std::move(*it);
                m_freeBytes -= buffer.capacity();
                m_free.erase(it);
                break;
            }
        }
    }
    if (buffer.capacity() < available)
        buffer.reserve(available);
    buffer.resize(available);
    const qint64 read = device.read(buffer.data(), available);
    buffer.resize(std::max<qint64>(read, 0));
    return buffer;
}

QList<QByteArray> BodyBuffers::giveBack(QList<QByteArray>&& chunks)
{
    {
        const std::lock_guard lock(m_mutex);
        for (QByteArray& chunk : chunks) {
            // Not kept: shared (another holder still reads it), too small to be worth it, or past the bound
            // (memory the job no longer needs).
            if (!chunk.isDetached() || chunk.capacity() < g_smallestKept ||
                m_freeBytes + chunk.capacity() > g_mostKeptBytes)
                continue;
            m_freeBytes += chunk.capacity();
            m_free.push_back(std::move(chunk));
        }
    }
    // The list itself goes back too, outside the lock, which a read on the reading thread takes.
    chunks.removeIf([](const QByteArray& chunk) { return chunk.isNull(); });
    return std::move(chunks);
}

qsizetype BodyBuffers::keptBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_freeBytes;
}
}  // namespace Net
