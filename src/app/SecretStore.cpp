/*
 * Encrypts short texts with AES-256-GCM under one key kept in a private file, and decrypts them
 * again. seal() and open() both get the key through keyOf(), which takes it from memory, else from
 * the file, and makes it only for sealing. Because that touches the disk, prepare() and
 * readAhead() do it on the work pool beforehand, and callers queue callbacks until it has ended.
 * The key, the progress flags and the queues live in one State under a mutex, shared with the pool
 * jobs so that it outlives the store if need be.
 */
#include "SecretStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <cstdio>
#include <utility>

#include "archive/LibCrypto.h"
#include "platform/FileFacts.h"
#include "platform/PrivateFile.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

// Pool jobs hold this by shared pointer and never the store itself, so a store may be destroyed
// while its key is still being read.
struct SecretStore::State
{
    State(QString path, FolderSync sync) : keyPath(std::move(path)), syncFolder(std::move(sync)) {}

    // This and syncFolder never change after construction, so they are read without the mutex.
    const QString keyPath;
    const FolderSync syncFolder;
    QMutex mutex;
    // Guarded by the mutex.
    QByteArray key;
    // A reading or making of the key ended without one: sealing does not try again on its own.
    bool keyLacking = false;
    // A job started by prepare() is under way; later callers only join the waiting list.
    bool preparing = false;
    // Each callback is paired with its receiver, and is skipped if that receiver is gone by the
    // time the job ends.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    // A read ahead runs, or ended (with the key in memory or none to be had).
    bool readingAhead = false;
    bool readAhead = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waitingToOpen;
};

namespace {
const QString sealedPrefix = "sealed:v1:";
constexpr int secretKeySize = 32;
constexpr int secretNonceSize = 12;
constexpr int secretTagSize = 16;

using SecretCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(LibCrypto::Functions::EVP_CIPHER_CTX_free)>;

SecretCipherContext newSecretCipherContext(const LibCrypto::Functions& crypto)
{
    return SecretCipherContext(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
}

// Three outcomes that keyOf() tells apart: nullopt when there is no file, an empty array when
// there is one that cannot be used, else the key. Only the first lets a key be made without moving
// something aside.
std::optional<QByteArray> readSecretKey(const QString& path)
{
    MainThreadCheck::warnIfMain("reading the secret key file");
    const Platform::PrivateFileRead read = Platform::readPrivateFile(path, secretKeySize);
    if (read.state == Platform::PrivateFileRead::State::Missing)
        return std::nullopt;
    if (read.state == Platform::PrivateFileRead::State::Unreadable) {
        qWarning() << "The secret key file" << path << "cannot be read; secrets stay unreadable";
        return QByteArray();
    }
    if (read.state == Platform::PrivateFileRead::State::Unusable) {
        qWarning() << "The secret key file" << path
                   << "is not a private key file of this user; secrets stay unreadable";
        return QByteArray();
    }
    return read.data;
}

// Makes the folder and what is missing above it, each new name on disk in its parent: the key's own name
// is only as lasting as the folders that lead to it.
bool makeFolderOnDisk(const QString& folder, const SecretStore::FolderSync& syncFolder)
{
    // Each missing folder records its parent, topmost first. For /a/b/c with only /a there, the
    // list becomes /a, /a/b: the folders that gain a new entry. If the folder exists the list
    // stays empty and nothing is synced.
    QStringList made;
    for (QString look = folder; !QFileInfo(look).isDir(); look = QFileInfo(look).absolutePath()) {
        // The root is its own parent; without this the loop would never end if no folder on the
        // way up were found.
        if (QFileInfo(look).absolutePath() == look)
            break;
        made.prepend(QFileInfo(look).absolutePath());
    }
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& parent : made)
        if (!syncFolder(parent))
            return false;
    return true;
}

QByteArray createSecretKey(const QString& path, const SecretStore::FolderSync& syncFolder)
{
    // A folder made and a file written and synced: never for the window to wait on.
    MainThreadCheck::warnIfMain("making the secret key file");
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeFolderOnDisk(folder, syncFolder))
        return {};
    Platform::restrictFolderToUser(folder);
    const LibCrypto::Functions* crypto = LibCrypto::functions();
    QByteArray key(secretKeySize, '\0');
    // RAND_bytes reports success with 1. On anything else the buffer may still be zeros, so no key
    // is returned and no file written.
    if (!crypto || crypto->RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), secretKeySize) != 1)
        return {};
    // A launcher starting at the same moment (or after a crash) never finds a half-written key file.
    switch (Platform::publishPrivateFile(path, key, syncFolder)) {
        case Platform::PublishResult::Created:
            return key;
        case Platform::PublishResult::AlreadyExists:
            // Another launcher created it meanwhile.
            return readSecretKey(path).value_or(QByteArray());
        case Platform::PublishResult::Failed:
            break;
    }
    return {};
}
// Moves the file to the first free name of .broken, .broken.1 up to .broken.99. False, when a
// rename fails or all 100 names are taken, keeps keyOf() from making a new key.
bool setAsideUnusableKey(const QString& path)
{
    for (int n = 0; n < 100; ++n) {
        const QString aside = path + (n == 0 ? QString(".broken") : QString(".broken.%1").arg(n));
        // rename() replaces an existing target, so a taken name is passed over to keep what was
        // set aside earlier. The link test catches a dangling link, for which exists() is false.
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            return false;
        qWarning() << "The unusable secret key file was moved to" << aside << "and a new key is made";
        return true;
    }
    return false;
}

// On any thread: the key in memory, else read (and with `create` made) from its file.
std::optional<QByteArray> keyOf(SecretStore::State& state, bool create)
{
    {
        const QMutexLocker lock(&state.mutex);
        if (!state.key.isEmpty())
            return state.key;
        // Only sealing heeds the flag; a call that merely wants to read still looks at the file
        // again.
        if (create && state.keyLacking)
            return std::nullopt;
    }
    // The mutex is not held during the file work, so isReady() and other short lookups do not wait
    // on the disk. Two threads may therefore get here together, which the second check below
    // settles.
    std::optional<QByteArray> key = readSecretKey(state.keyPath);
    // An unusable key file would make every new secret be dropped from now on; it is kept aside (values
    // sealed under it were unreadable anyway) and a new key takes its place.
    const bool unusable = key && key->isEmpty();
    // An unusable file leads to a new key only once it has been moved away, a missing one leads
    // there directly, and a good key is left as read.
    if (create && (unusable ? setAsideUnusableKey(state.keyPath) : !key))
        key = createSecretKey(state.keyPath, state.syncFolder);
    const QMutexLocker lock(&state.mutex);
    // Another thread may have had it meanwhile; the first one had stays.
    if (!state.key.isEmpty())
        return state.key;
    if (!key || key->isEmpty()) {
        // A failed read alone does not set this, since sealing may still make the key.
        if (create)
            state.keyLacking = true;
        return std::nullopt;
    }
    state.key = *key;
    return state.key;
}
}  // namespace

SecretStore::SecretStore() : SecretStore(defaultKeyPath()) {}

SecretStore::SecretStore(QString keyPath)
    : SecretStore(std::move(keyPath), [](const QString& folder) { return Platform::syncFolder(folder); })
{}

SecretStore::SecretStore(QString keyPath, FolderSync syncFolder)
    : m_state(std::make_shared<State>(std::move(keyPath), std::move(syncFolder)))
{}

QString SecretStore::defaultKeyPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored: the key's place would otherwise depend on the working
    // directory.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + "/.config";
    return config + "/quillmere-launcher/user.key";
}

bool SecretStore::isSealed(const QString& stored)
{
    // Looks at the prefix alone; whether the value can be opened shows only in open().
    return stored.startsWith(sealedPrefix);
}

std::optional<QByteArray> SecretStore::key(bool create)
{
    return keyOf(*m_state, create);
}

bool SecretStore::isReady() const
{
    const QMutexLocker lock(&m_state->mutex);
    // True as well when no key is to be had: the search is over, and prepare() would call back at
    // once.
    return !m_state->key.isEmpty() || m_state->keyLacking;
}

void SecretStore::readAhead()
{
    {
        const QMutexLocker lock(&m_state->mutex);
        if (!m_state->key.isEmpty() || m_state->keyLacking || m_state->readAhead || m_state->readingAhead)
            return;
        // Set under the same lock as the check, so two callers cannot both start a job.
        m_state->readingAhead = true;
    }
    startReadAhead();
}

// The caller must have set readingAhead under the mutex first; the job clears it when it ends.
void SecretStore::startReadAhead()
{
    // Told through the application, which outlives the store: nobody waits for a slow disk.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [state = m_state] { return keyOf(*state, false).has_value(); },
        [state = m_state](bool) {
            // The list is taken out under the mutex but the callbacks run without it: one that
            // calls back into the store would otherwise block on a mutex its own thread holds.
            QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
            {
                const QMutexLocker lock(&state->mutex);
                state->readingAhead = false;
                state->readAhead = true;
                waiting = std::exchange(state->waitingToOpen, {});
            }
            for (const auto& [waiter, next] : waiting) {
                if (waiter)
                    next();
            }
        });
}

// Unlike prepare(), this never makes a key. The callback means the search has ended, not that a
// key was found, and it may run before this returns.
void SecretStore::whenOpenable(QObject* receiver, std::function<void()> then)
{
    bool start = false;
    {
        const QMutexLocker lock(&m_state->mutex);
        if (m_state->key.isEmpty() && !m_state->keyLacking && !m_state->readAhead) {
            m_state->waitingToOpen.append({QPointer<QObject>(receiver), std::move(then)});
            // The exchange yields the old value, so only the caller that finds no read running
            // starts one; others just wait in the list.
            start = !std::exchange(m_state->readingAhead, true);
        }
    }
    if (start)
        startReadAhead();
    else if (then)
        then();
}

// Runs the callback once a key is in memory or known to be lacking, making the key file if needed.
// With the matter already settled it runs before this returns, so callers must cope with both
// orders, and with having no key.
void SecretStore::prepare(QObject* receiver, std::function<void()> then)
{
    {
        const QMutexLocker lock(&m_state->mutex);
        if (m_state->key.isEmpty() && !m_state->keyLacking) {
            m_state->waiting.append({QPointer<QObject>(receiver), std::move(then)});
            if (std::exchange(m_state->preparing, true))
                return;
            // Told through the application, which outlives the store: nobody waits for a slow disk.
            runOnPool(
                Platform::workPool(), QCoreApplication::instance(),
                [state = m_state] { return keyOf(*state, true).has_value(); },
                [state = m_state](bool) {
                    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
                    {
                        const QMutexLocker lock(&state->mutex);
                        state->preparing = false;
                        waiting = std::exchange(state->waiting, {});
                    }
                    for (const auto& [waiter, next] : waiting) {
                        if (waiter)
                            next();
                    }
                });
            return;
        }
    }
    then();
}

// Returns an empty string on any failure, never the clear text. The context is authenticated but
// not stored, so open() must be given the same one.
QString SecretStore::seal(const QString& clear, const QString& context)
{
    const auto secretKey = key(true);
    if (!secretKey) {
        qWarning() << "No secret key available at" << m_state->keyPath << "- the secret is not stored";
        return {};
    }
    const QByteArray plain = clear.toUtf8();
    const QByteArray aad = context.toUtf8();
    const LibCrypto::Functions* crypto = LibCrypto::functions();
    // A fresh nonce for each value: GCM loses its protection when one is used twice under the same
    // key. It also makes equal texts seal differently.
    QByteArray nonce(secretNonceSize, '\0');
    if (!crypto || crypto->RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), secretNonceSize) != 1)
        return {};

    auto ctx = newSecretCipherContext(*crypto);
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(secretTagSize, '\0');
    int length = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(secretKey->constData());
    // The order matters: cipher, nonce length, then key and nonce. The update without an output
    // buffer feeds in the context; the next one encrypts and leaves in length the offset for the
    // final call. The tag exists only after that call. The chain stops at the first failure.
    const bool ok =
        ctx && crypto->EVP_EncryptInit_ex(ctx.get(), crypto->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, secretNonceSize, nullptr) == 1 &&
        crypto->EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, keyBytes,
                                   reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        crypto->EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
                                  int(aad.size())) == 1 &&
        crypto->EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                                  reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1 &&
        crypto->EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &length) ==
            1 &&
        crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, secretTagSize, tag.data()) == 1;
    if (!ok)
        return {};
    // The layout open() takes apart: 12 bytes of nonce, the cipher text, 16 of tag. A 5-byte
    // secret gives 33 bytes, or 44 Base64 characters after the prefix.
    return sealedPrefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

// Gives nullopt for each kind of failure: an unsealed value, no key, damaged data or another
// context. An empty string is a valid result.
std::optional<QString> SecretStore::open(const QString& sealed, const QString& context)
{
    if (!isSealed(sealed))
        return std::nullopt;
    if (MainThreadCheck::onMainThread()) {
        // The read ahead found no key: the window does not look again for one another launcher may make.
        const QMutexLocker lock(&m_state->mutex);
        if (m_state->key.isEmpty() && m_state->readAhead)
            return std::nullopt;
    }
    // Never makes a key here: a new one could not open anything sealed before it.
    const auto secretKey = key(false);
    if (!secretKey)
        return std::nullopt;
    // Characters outside Base64 are skipped by default, so damage shows up as too short a value or
    // a failed tag check.
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(sealedPrefix.size()).toLatin1());
    // 28 bytes is what an empty secret takes; the check also keeps the cipher length below from
    // going negative.
    if (raw.size() < secretNonceSize + secretTagSize)
        return std::nullopt;
    const QByteArray nonce = raw.left(secretNonceSize);
    QByteArray tag = raw.right(secretTagSize);
    const QByteArray cipher = raw.mid(secretNonceSize, raw.size() - secretNonceSize - secretTagSize);
    const QByteArray aad = context.toUtf8();
    const LibCrypto::Functions* crypto = LibCrypto::functions();
    if (!crypto)
        return std::nullopt;

    auto ctx = newSecretCipherContext(*crypto);
    QByteArray plain(cipher.size(), '\0');
    int length = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(secretKey->constData());
    // Mirrors the steps in seal(), except that the tag is set before the final call, which
    // compares it. Until that call returns 1 the decrypted bytes are unverified, so they are used
    // only after the whole chain succeeded.
    const bool ok =
        ctx && crypto->EVP_DecryptInit_ex(ctx.get(), crypto->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, secretNonceSize, nullptr) == 1 &&
        crypto->EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, keyBytes,
                                   reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        crypto->EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
                                  int(aad.size())) == 1 &&
        crypto->EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                                  reinterpret_cast<const unsigned char*>(cipher.constData()),
                                  int(cipher.size())) == 1 &&
        crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, secretTagSize, tag.data()) == 1 &&
        crypto->EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
