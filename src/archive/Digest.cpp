/*
 * Computes digests with libcrypto where it is open and has the algorithm, otherwise with
 * QCryptographicHash. Making a Digest sets nothing up: adding data or asking for a result first
 * goes through begin(), which settles on one of the two, so from then on either m_context or
 * m_fallback is set for the object's life. The fetched algorithms are shared by the whole process,
 * while an object's own state has no lock.
 */
#include "Digest.h"

#include <array>
#include <utility>

#include "LibCrypto.h"

namespace Hashing {
namespace {
// The algorithms libcrypto computes, by the names it fetches them under.
constexpr std::array<std::pair<QCryptographicHash::Algorithm, const char*>, 4> g_libcryptoNames = {{
    {QCryptographicHash::Md5, "MD5"},
    {QCryptographicHash::Sha1, "SHA1"},
    {QCryptographicHash::Sha256, "SHA256"},
    {QCryptographicHash::Sha512, "SHA512"},
}};

// Fetched once and kept for the process: set up with an algorithm named by a built-in table entry, every digest
// would look the implementation up again, which costs more than hashing a small download.
const EVP_MD* libcryptoAlgorithm(const LibCrypto::Functions& crypto, QCryptographicHash::Algorithm algorithm)
{
    // The initialiser runs once even if several threads arrive together; the others wait for it. A
    // fetch that failed stays a null entry, so that algorithm goes to Qt's code for the rest of
    // the process.
    static const std::array<const EVP_MD*, g_libcryptoNames.size()> fetched = [&crypto] {
        std::array<const EVP_MD*, g_libcryptoNames.size()> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = crypto.EVP_MD_fetch(nullptr, g_libcryptoNames[i].second, nullptr);
        return all;
    }();
    for (std::size_t i = 0; i < fetched.size(); ++i)
        if (g_libcryptoNames[i].first == algorithm)
            return fetched[i];
    return nullptr;
}

// Ends the digest held by the context.
QByteArray finish(evp_md_ctx_st* context)
{
    // Room for the longest digest, cut afterwards to the reported length: a SHA-256 keeps 32
    // bytes.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (LibCrypto::loaded().EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        return {};
    digest.truncate(int(length));
    return digest;
}
}  // namespace

void Digest::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    // A context exists only where the library was opened.
    LibCrypto::loaded().EVP_MD_CTX_free(context);
}

Digest::Digest(QCryptographicHash::Algorithm algorithm) : m_requested(algorithm) {}

void Digest::begin() const
{
    if (m_begun)
        return;
    // Set before the attempt, so a failure with libcrypto is not tried again midway through the
    // data.
    m_begun = true;
    const LibCrypto::Functions* crypto = LibCrypto::functions();
    if (const EVP_MD* md = crypto ? libcryptoAlgorithm(*crypto, m_requested) : nullptr) {
        m_context.reset(crypto->EVP_MD_CTX_new());
        if (m_context && crypto->EVP_DigestInit_ex(m_context.get(), md, nullptr) == 1) {
            // Kept for reset(), which starts the same context again with it.
            m_algorithm = md;
            return;
        }
        // The other methods take a set context to mean libcrypto is in use, so one that could not
        // be initialised must go.
        m_context.reset();
    }
    m_fallback = std::make_unique<QCryptographicHash>(m_requested);
}

Digest::~Digest() = default;

void Digest::addData(QByteArrayView data)
{
    begin();
    if (m_context)
        LibCrypto::loaded().EVP_DigestUpdate(m_context.get(), data.data(), size_t(data.size()));
    else
        m_fallback->addData(data);
}

QByteArray Digest::result()
{
    begin();
    return m_context ? finish(m_context.get()) : m_fallback->result();
}

QByteArray Digest::resultSoFar() const
{
    begin();
    if (!m_context)
        return m_fallback->result();
    const LibCrypto::Functions& crypto = LibCrypto::loaded();
    // Finishing ends a context, so a copy is finished and the original can take more data.
    const std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(crypto.EVP_MD_CTX_new());
    if (!copy || crypto.EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1)
        return {};
    return finish(copy.get());
}

void Digest::reset()
{
    // Nothing was added yet, and setting up here would defeat the late start.
    if (!m_begun)
        return;
    if (m_context)
        LibCrypto::loaded().EVP_DigestInit_ex(m_context.get(), m_algorithm, nullptr);
    else
        m_fallback->reset();
}

void openCryptoLibrary()
{
    LibCrypto::functions();
}

void warmUpDigests()
{
    // Hashing no data is enough: result() runs begin(), whose first lookup fetches the whole
    // table.
    for (const QCryptographicHash::Algorithm algorithm : {QCryptographicHash::Sha1, QCryptographicHash::Sha256})
        Digest(algorithm).result();
}

}  // namespace Hashing
