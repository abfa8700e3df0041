#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <memory>

namespace Net {
// A running digest fed by one thread and computed on the thread pool, so hashing a large body does not hold up
// the thread that receives it. Chunks are hashed in the order given; result() waits for one slice of a chunk at
// most (64 KiB), and hashes what is left itself.
class BackgroundDigest final
{
public:
    explicit BackgroundDigest(QCryptographicHash::Algorithm algorithm);
    // Waits for nothing: a run still hashing keeps what it uses, and one not begun yet does not begin.
    ~BackgroundDigest();
    Q_DISABLE_COPY_MOVE(BackgroundDigest)

    // Shares the bytes, never copies them.
    void addData(const QByteArray& data);
    // The digest of everything added so far; adding may go on.
    QByteArray result();
    // Forgets what was added.
    void reset();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
}  // namespace Net
