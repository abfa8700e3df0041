#include "AccountsFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>
#include <mutex>

#include "accounts/AccountFileSecrets.h"
#include "filesystem/FileErrorText.h"
#include "filesystem/FileIO.h"
#include "platform/MoveWithoutReplacing.h"
#include "tasks/DurableWrites.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace {
// Set-aside names are tried in turn; none is ever overwritten.
constexpr int setAsideAttempts = 100;

QString setAsideName(int attempt)
{
    return attempt == 0 ? QStringLiteral("accounts-old.json") : QStringLiteral("accounts-old-%1.json").arg(attempt);
}
}  // namespace

void AccountsFile::setPath(QString path)
{
    m_path = std::move(path);
    m_savedDigest.clear();
    m_askedDigest.clear();
}

void AccountsFile::setVault(std::shared_ptr<TokenVault> vault)
{
    m_vault = std::move(vault);
    // The file is sealed for another vault now.
    m_savedDigest.clear();
    m_askedDigest.clear();
}

void AccountsFile::setProblem(const QString& text)
{
    if (m_problem == text)
        return;
    m_problem = text;
    emit problemChanged();
}

namespace {
// Where an unusable accounts file went.
struct SetAside
{
    enum class Outcome { Gone, Moved, Stuck };
    Outcome outcome = Outcome::Stuck;
    QString movedTo;
};

SetAside setAsideFile(const QString& path)
{
    MainThreadCheck::warnIfMain("setting the unusable accounts file aside");
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {SetAside::Outcome::Gone, {}};
    const QDir folder = info.absoluteDir();
    // Tokens stay private under the new name too.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int attempt = 0; attempt < setAsideAttempts; attempt++) {
        const QString name = folder.filePath(setAsideName(attempt));
        const Platform::MoveResult moved = Platform::moveWithoutReplacing(path, name);
        if (moved == Platform::MoveResult::TargetExists)
            continue;
        if (moved == Platform::MoveResult::Moved)
            return {SetAside::Outcome::Moved, name};
        break;
    }
    return {};
}
}  // namespace

// The set-aside asked for by the saves of one unusable file. The first that frees the path is the one: the
// saves after it find the new file there, which they must not move.
struct AccountsFile::PendingSetAside
{
    std::mutex lock;
    std::optional<SetAside> freed;
    bool stuck = false;
};

std::optional<QJsonObject> AccountsFile::take(Read read)
{
    if (read.unusableWhy.isEmpty())
        return std::move(read.root);
    m_saveBlocked = true;
    m_unusableWhy = std::move(read.unusableWhy);
    m_unusableReason = std::move(read.unusableReason);
    m_pendingSetAside = std::make_shared<PendingSetAside>();
    if (read.setAsideStuck)
        reportStuck();
    else
        reportFreed(read.movedTo);
    return std::nullopt;
}

void AccountsFile::reportFreed(const QString& movedTo)
{
    m_saveBlocked = false;
    m_pendingSetAside.reset();
    if (movedTo.isEmpty()) {
        // Someone took the file away: nothing stands in the way of a new one.
        qWarning() << "The unusable account list file" << m_path << "is gone; saving a new one.";
        setProblem({});
        return;
    }
    qWarning().noquote() << m_unusableWhy << "Existing one will be renamed to" << QFileInfo(movedTo).fileName();
    setProblem(QCoreApplication::translate("AccountList",
                                           "The accounts file could not be used (%1). It was moved to %2; "
                                           "the accounts shown here are saved to a new file.")
                   .arg(m_unusableReason, QDir::toNativeSeparators(movedTo)));
}

void AccountsFile::reportStuck()
{
    qCritical() << "The account list file" << m_path
                << "could not be moved aside; the account list will not be saved over it.";
    setProblem(QCoreApplication::translate("AccountList",
                                           "The accounts file %1 could not be used (%2) and could not be moved "
                                           "aside, so account changes cannot be saved. Move or delete that file; "
                                           "the next change is then saved.")
                   .arg(QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()), m_unusableReason));
}

AccountsFile::Read AccountsFile::readAt(const QString& path)
{
    Read read;
    // What cannot be used goes out of the way now; saving stays blocked until it is gone.
    const auto unusable = [&read, &path](const QString& why, const QString& reason) {
        read.unusableWhy = why;
        read.unusableReason = reason;
        const SetAside done = setAsideFile(path);
        read.setAsideStuck = done.outcome == SetAside::Outcome::Stuck;
        read.movedTo = done.movedTo;
        return read;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        if (!info.exists()) {
            // The first start: the first change writes the file.
            qDebug() << "No account list file at" << path << "yet.";
            return read;
        }
        qCritical().noquote() << QString("Failed to read the account list file %1 (%2).").arg(path, file.errorString());
        // What cannot be read must not be replaced either; a folder standing there is left alone.
        if (info.isFile())
            return unusable("Unreadable account list file.",
                            QCoreApplication::translate("AccountList", "unreadable: %1").arg(FS::fileErrorText(file)));
        return read;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qCritical().noquote() << QString("Failed to read the account list file %1 (%2).").arg(path, file.errorString());
        const QString reason =
            QCoreApplication::translate("AccountList", "unreadable: %1").arg(FS::fileErrorText(file));
        file.close();
        return unusable("Unreadable account list file.", reason);
    }
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote()
            << QString("Failed to parse account list file: %1 at offset %2").arg(error.errorString()).arg(error.offset);
        // The parser's text is for the log.
        return unusable("Unreadable account list file.", QCoreApplication::translate("AccountList", "not valid JSON"));
    }
    if (!document.isObject()) {
        qCritical() << "Invalid account list JSON: Root should be an object.";
        return unusable("Unreadable account list file.",
                        QCoreApplication::translate("AccountList", "no account list in it"));
    }
    QJsonObject root = document.object();
    const QVariant version = root.value("formatVersion").toVariant();
    if (version.toInt() != 3)
        return unusable(
            "Unknown format version when loading account list.",
            QCoreApplication::translate("AccountList", "unknown format version %1").arg(version.toString()));
    read.root = std::move(root);
    return read;
}

QList<QJsonObject> AccountsFile::storedEntries(const QJsonObject& root)
{
    QList<QJsonObject> entries;
    for (const QJsonValue& value : root.value("accounts").toArray())
        entries.append(value.toObject());
    return entries;
}

QJsonObject AccountsFile::opened(const QJsonObject& stored) const
{
    return AccountFileSecrets::openTokens(stored, m_vault.get());
}

bool AccountsFile::storedAsSaved(const QJsonObject& stored, const QJsonObject& opened) const
{
    return AccountFileSecrets::storedSealed(stored, opened, m_vault.get());
}

bool AccountsFile::rootAsSaved(const QJsonObject& root)
{
    return root.size() == 2 && root.value("formatVersion") == QJsonValue(3);
}

QJsonObject AccountsFile::entryOf(const MinecraftAccount::Ptr& account, bool isDefault)
{
    QJsonObject entry = account->saveToJson();
    if (isDefault)
        entry["active"] = true;
    return entry;
}

QByteArray AccountsFile::digestOf(const QList<QJsonObject>& entries)
{
    QJsonArray accounts;
    for (const QJsonObject& entry : entries)
        accounts.append(entry);
    return QCryptographicHash::hash(QJsonDocument(accounts).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
}

bool AccountsFile::write(const QList<QJsonObject>& entries)
{
    // A launch claims and frees its account, and a refresh may change nothing: the same content is not
    // written (and synced) again, nor what is being written, unless the file went behind the list's back.
    const QByteArray digest = digestOf(entries);
    if (!m_saveBlocked && digest == m_askedDigest) {
        if (digest == m_savedDigest)
            writeAgainIfGone(entries, digest);
        return true;
    }
    qDebug() << "Writing account list to" << m_path;
    qDebug() << "Building JSON data structure.";
    qDebug() << "Building account array.";
    qDebug() << "Writing account list to file.";
    // Sealed and written on the pool: the first seal reads or makes the key file, and the window never waits
    // for that or for the disk's sync.
    m_askedDigest = digest;
    const QString path = m_path;
    DurableWrites::writeOwnerOnlyMade(
        path,
        [entries, vault = m_vault]() -> std::optional<QByteArray> {
            QJsonArray accounts;
            for (const QJsonObject& entry : entries)
                accounts.append(AccountFileSecrets::sealTokens(entry, vault.get()));
            return QJsonDocument(QJsonObject{{"formatVersion", 3}, {"accounts", accounts}})
                .toJson(QJsonDocument::Indented);
        },
        this,
        [this, digest, path, setAside = m_pendingSetAside](bool landed) {
            if (setAside && setAside == m_pendingSetAside)
                takeSetAside(*setAside);
            if (landed) {
                // Only bytes that landed count as saved; a failed write is written again at the next save.
                m_savedDigest = digest;
                qDebug() << "Saved account list to" << path;
                return;
            }
            qCritical().noquote() << QString("Failed to save the account list file %1.").arg(path);
            if (m_askedDigest == digest)
                m_askedDigest.clear();
        },
        [path, setAside = m_pendingSetAside] {
            // The unusable file may be movable by now; it is moved before anything is written over it.
            return (!setAside || freePath(path, *setAside)) && FS::ensureFilePathExists(path);
        });
    return true;
}

bool AccountsFile::freePath(const QString& path, PendingSetAside& setAside)
{
    const std::lock_guard guard(setAside.lock);
    if (setAside.freed)
        return true;
    const SetAside done = setAsideFile(path);
    setAside.stuck = done.outcome == SetAside::Outcome::Stuck;
    if (!setAside.stuck)
        setAside.freed = done;
    return !setAside.stuck;
}

void AccountsFile::takeSetAside(PendingSetAside& setAside)
{
    std::optional<SetAside> freed;
    bool stuck = false;
    {
        const std::lock_guard guard(setAside.lock);
        freed = setAside.freed;
        stuck = setAside.stuck;
    }
    if (freed) {
        reportFreed(freed->movedTo);
    } else if (stuck) {
        qCritical() << "Not saving the account list: the earlier file at" << m_path
                    << "could not be read or moved aside.";
        reportStuck();
    }
}

void AccountsFile::writeAgainIfGone(const QList<QJsonObject>& entries, const QByteArray& digest)
{
    runOnPoolFor(
        this, [path = m_path] { return QFileInfo::exists(path); },
        [this, entries, digest](bool present) {
            // A save asked for meanwhile, or another look that already wrote, has the file in hand.
            if (present || m_savedDigest != digest || m_askedDigest != digest)
                return;
            m_savedDigest.clear();
            m_askedDigest.clear();
            write(entries);
        });
}
