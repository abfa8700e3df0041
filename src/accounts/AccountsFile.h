#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "accounts/MinecraftAccount.h"

class TokenVault;

// The accounts file: its layout (format version 3, one entry per account, the default one marked active),
// its tokens sealed through the vault, and a file that cannot be used moved out of the way. A save of what
// the file holds already writes nothing.
class AccountsFile : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsFile)
public:
    explicit AccountsFile(QObject* parent = nullptr) : QObject(parent) {}

    void setPath(QString path);
    QString path() const { return m_path; }
    // Without a vault the token texts of Microsoft accounts are not written at all.
    void setVault(std::shared_ptr<TokenVault> vault);

    // What a read of the file found. A file that cannot be used is moved out of the way by the read.
    struct Read
    {
        // A readable file's root, in the known format.
        std::optional<QJsonObject> root;
        // Why a file standing there could not be used: for the log, and for the player. Empty when it could.
        QString unusableWhy;
        QString unusableReason;
        // It could not be moved aside either.
        bool setAsideStuck = false;
        // Where it went; empty when it was gone already.
        QString movedTo;
    };
    // Reads the file at `path`, on any thread: it may wait for the disk.
    static Read readAt(const QString& path);
    // The root of a readable file in the known format, as a read of this file's path found it; nothing
    // otherwise, when a file that cannot be used has been set aside (see problem()). Saving stays blocked
    // until it is moved or gone, and every save tries again on the pool. GUI thread.
    std::optional<QJsonObject> take(Read read);
    // The account entries of a root as stored, and each with its tokens opened.
    static QList<QJsonObject> storedEntries(const QJsonObject& root);
    QJsonObject opened(const QJsonObject& stored) const;
    // Whether a save would store the entry as it is stored.
    bool storedAsSaved(const QJsonObject& stored, const QJsonObject& opened) const;
    static bool isActive(const QJsonObject& stored) { return stored.value("active").toBool(); }
    // Whether a save would write the root's own keys as they are.
    static bool rootAsSaved(const QJsonObject& root);

    // The account's entry before its tokens are sealed.
    static QJsonObject entryOf(const MinecraftAccount::Ptr& account, bool isDefault);
    // Of entries before their tokens are sealed: sealing differs each time.
    static QByteArray digestOf(const QList<QJsonObject>& entries);
    // What the file holds, as digestOf gives it; empty when unknown.
    void setSavedDigest(QByteArray digest)
    {
        m_savedDigest = digest;
        m_askedDigest = std::move(digest);
    }
    // Seals the entries and hands the file to the durable writer. While an unusable file stands in the way,
    // the write first moves it aside on the pool and fails when it still cannot; problem() tells the outcome.
    // A write that fails is logged, and the next save writes again.
    bool write(const QList<QJsonObject>& entries);

    // For the player: why the file could not be used and where it went, or why changes cannot be saved.
    // Empty while the file is fine.
    QString problem() const { return m_problem; }

Q_SIGNALS:
    void problemChanged();

private:
    struct PendingSetAside;

    // On the pool, before a write while saving is blocked.
    static bool freePath(const QString& path, PendingSetAside& setAside);
    // After such a write, with what its set-aside found.
    void takeSetAside(PendingSetAside& setAside);
    void reportFreed(const QString& movedTo);
    void reportStuck();
    void setProblem(const QString& text);
    // The same content saved again: written again only when a look on the pool finds the file gone.
    void writeAgainIfGone(const QList<QJsonObject>& entries, const QByteArray& digest);

    QString m_path;
    std::shared_ptr<TokenVault> m_vault;
    bool m_saveBlocked = false;
    // Set by a save, and by a load of a file exactly as a save writes it (not older layouts or tokens in clear,
    // which a save must rewrite); empty otherwise.
    QByteArray m_savedDigest;
    // Of the last write asked for, landed or not; empty after it failed.
    QByteArray m_askedDigest;
    QString m_unusableWhy;
    QString m_unusableReason;
    // Shared with the writes asked while saving is blocked.
    std::shared_ptr<PendingSetAside> m_pendingSetAside;
    QString m_problem;
};
