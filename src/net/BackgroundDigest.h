#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <memory>

namespace Net {
// A running digest fed by one thread and computed on the thread pool, so hashing a large body does not hold up
// the thread that receives it. Chunks are hashed in the order given; result() waits only for what is still
// being hashed, which is at most a few chunks.
class BackgroundDigest final
{
public:
    explicit BackgroundDigest(QCryptographicHash::Algorithm algorithm);
    // Waits for the hashing still running: it uses the digest.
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
