#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <memory>

struct evp_md_ctx_st;
struct evp_md_st;

namespace Hashing {

// A running digest. libcrypto computes it where it knows the algorithm, since it uses the CPU's SHA
// instructions; Qt's own code, several times slower for SHA-256, covers the rest (MD4).
class Digest final
{
public:
    explicit Digest(QCryptographicHash::Algorithm algorithm);
    ~Digest();
    Q_DISABLE_COPY_MOVE(Digest)

    void addData(QByteArrayView data);
    // Ends the digest: take it once.
    QByteArray result();
    // The digest of what was added so far; adding may go on.
    QByteArray resultSoFar() const;
    // Forgets what was added.
    void reset();

private:
    struct ContextDeleter
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    // Sets the digest up at its first use, not when it is made: a digest made on the GUI thread (a download's
    // checksum) would otherwise wait there while the pool opens libcrypto at start-up.
    void begin() const;

    const QCryptographicHash::Algorithm m_requested;
    mutable bool m_begun = false;
    mutable std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
    mutable std::unique_ptr<QCryptographicHash> m_fallback;
    mutable const evp_md_st* m_algorithm = nullptr;
};

// Opens libcrypto, which then leaves its clean-up to the process's end; a program calls it before anything
// else sets the library up (the TLS backend, say).
void openCryptoLibrary();

// Opens libcrypto and makes it ready for digests: the opening, and the first digest reading the system's
// crypto configuration and loading a provider, take some 2 ms each. Done on the pool early in start-up,
// that is taken off the first download's way.
void warmUpDigests();

}  // namespace Hashing
