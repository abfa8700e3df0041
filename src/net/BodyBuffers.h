#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>
#include <vector>

class QIODevice;

namespace Net {
// Buffers for bodies held in memory until the pool writes them, used again once written. A fresh buffer of this
// size costs a page fault for every page it touches, several times what copying into it costs, and a job holds
// many of them at once, so the allocator cannot keep them warm itself.
class BodyBuffers final
{
public:
    BodyBuffers() = default;
    Q_DISABLE_COPY_MOVE(BodyBuffers)

    // Everything `device` has available, in a buffer taken from those given back where one is large enough.
    QByteArray read(QIODevice& device);
    // Takes the chunks back for later reads, and answers the list with those it does not keep (still shared
    // elsewhere, too small, or past what is kept) for the caller to let go on the thread that read them:
    // another thread freeing them takes the lock of the heap they came from, which the reading thread takes
    // for every read.
    [[nodiscard]] QList<QByteArray> giveBack(QList<QByteArray>&& chunks);
    // Bytes of buffers kept for later reads.
    qsizetype keptBytes() const;

private:
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_free;
    qsizetype m_freeBytes = 0;
};
}  // namespace Net
