#include "tasks/DurableWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "filesystem/FileIO.h"
#include "filesystem/StagedFile.h"
#include "filesystem/StdPath.h"
#include "platform/ThreadHandOff.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"
#include "util/MainThreadCheck.h"

namespace DurableWrites {
namespace {
// Whom to tell how a write ended. The pool finds the receiver again under the lock that its destruction
// takes, so a call is either queued to it before it goes (and dropped with it) or not made at all.
class Recipient final : public std::enable_shared_from_this<Recipient>
{
public:
    static std::shared_ptr<Recipient> make(QObject* receiver, Done done)
    {
        std::shared_ptr<Recipient> recipient(new Recipient(receiver, std::move(done)));
        // The pool thread that tells the recipient lets go of the watch.
        recipient->m_watch = QObject::connect(receiver, &QObject::destroyed,
                                              ThreadHandOff::queued([recipient] { recipient->forget(); }));
        return recipient;
    }

    // On the pool.
    void tell(bool landed)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_receiver) {
                QMetaObject::invokeMethod(m_receiver,
                                          ThreadHandOff::queued([self = shared_from_this(), done = std::move(m_done),
                                                                 landed] { done(landed); }),
                                          Qt::QueuedConnection);
            }
        }
        // Also drops the watch's hold on this.
        QObject::disconnect(m_watch);
    }

private:
    Recipient(QObject* receiver, Done done) : m_receiver(receiver), m_done(std::move(done)) {}

    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
    }

    QMutex m_mutex;
    QObject* m_receiver;
    Done m_done;
    QMetaObject::Connection m_watch;
};

struct Pending
{
    QByteArray bytes;
    // Makes the bytes instead, when set.
    Bytes make;
    // A write that replaces an owner-only one is owner-only too.
    bool ownerOnly = false;
    QList<Step> steps;
    QList<std::shared_ptr<Recipient>> recipients;
};

struct FileQueue
{
    // Whether a worker owns this file; it takes what waits until nothing does.
    bool running = false;
    std::optional<Pending> waiting;
};

bool plainSync(StagedFile& file)
{
    return file.syncData();
}

bool plainFolderSync(const QString& folder)
{
    return FS::syncFolder(folder);
}

struct Syncs
{
    FileSync file = plainSync;
    FolderSync folder = plainFolderSync;
};

// Whether an entry of that name stands there, a link even when it leads nowhere: a rename replaces it.
bool entryExists(const QString& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(FS::toStdPath(path), error));
}

// Without `syncs` the file lands unsynced, for an owner that puts it on disk itself.
bool writeNow(const QString& path, const Pending& pending, const Syncs* syncs)
{
    MainThreadCheck::warnIfMain("writing a file durably");
    for (const Step& step : pending.steps) {
        if (!step()) {
            qCWarning(taskLogC) << "Not writing" << path << "because what it depends on could not be done";
            return false;
        }
    }
    std::optional<QByteArray> made;
    if (pending.make && !(made = pending.make())) {
        qCWarning(taskLogC) << "Not writing" << path << "because its content could not be made";
        return false;
    }
    const QByteArray& bytes = made ? *made : pending.bytes;
    StagedFile file(path, syncs ? StagedFile::Sync::BeforeRename : StagedFile::Sync::Never);
    if (pending.ownerOnly)
        file.setOwnerOnly();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.finishWriting()) {
        qCWarning(taskLogC) << "Could not write" << path << "-" << file.errorString();
        return false;
    }
    if (syncs && !syncs->file(file)) {
        qCWarning(taskLogC) << "Could not put" << path << "on disk -" << file.errorString();
        file.cancelWriting();
        return false;
    }
    // A file that replaces another has landed with its rename: a crash keeps the old or the new one. A new
    // file's name is only a change of its folder until that is on disk too.
    const bool replaces = syncs && entryExists(path);
    if (!(syncs ? file.publishSynced() : file.publish())) {
        qCWarning(taskLogC) << "Could not put" << path << "in place -" << file.errorString();
        return false;
    }
    if (syncs && !replaces && !syncs->folder(QFileInfo(path).absolutePath())) {
        qCWarning(taskLogC) << "Could not put the name of" << path << "on disk";
        return false;
    }
    return true;
}

// A file that landed unsynced, put on disk after all: its owner took the others while it was being written.
bool syncLanded(const QString& path, const Syncs& syncs)
{
    if (FS::syncFiles({path}) && syncs.folder(QFileInfo(path).absolutePath()))
        return true;
    qCWarning(taskLogC) << "Could not put" << path << "on disk";
    return false;
}

QString folderPrefix(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
}

class Writer final
{
public:
    void write(const QString& path,
               QByteArray bytes,
               Bytes make,
               bool ownerOnly,
               std::shared_ptr<Recipient> recipient,
               Step first)
    {
        const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        std::unique_lock lock(m_mutex);
        FileQueue& queue = m_files[key];
        if (!queue.waiting)
            queue.waiting.emplace();
        queue.waiting->bytes = std::move(bytes);
        queue.waiting->make = std::move(make);
        queue.waiting->ownerOnly = queue.waiting->ownerOnly || ownerOnly;
        if (first)
            queue.waiting->steps.append(std::move(first));
        if (recipient)
            queue.waiting->recipients.append(std::move(recipient));
        if (queue.running)
            return;
        queue.running = true;
        ++m_running;
        // Started once the lock is let go: a start allocates and takes the pool's lock, and a drain ending on a
        // pool thread takes this one.
        lock.unlock();
        PoolHandOff::startDetached(Platform::workPool(), [this, key] { drain(key); });
    }

    // Whether the recipient was queued: false when nothing below the folder is being written.
    bool whenLanded(const QString& folder, const std::function<std::shared_ptr<Recipient>()>& recipient)
    {
        const QString prefix = folderPrefix(folder);
        std::unique_lock lock(m_mutex);
        if (!busyBelow(prefix))
            return false;
        m_folderWaiters.append({prefix, recipient()});
        return true;
    }

    QStringList takeUnlanded(const QString& folder)
    {
        std::unique_lock lock(m_mutex);
        return takeBelow(m_unlanded, folderPrefix(folder));
    }

    void leaveSyncsBelow(const QString& folder)
    {
        std::unique_lock lock(m_mutex);
        m_leftToOwners.insert(folderPrefix(folder));
    }

    QStringList takeUnsynced(const QString& folder)
    {
        const QString prefix = folderPrefix(folder);
        std::unique_lock lock(m_mutex);
        m_leftToOwners.remove(prefix);
        return takeBelow(m_unsynced, prefix);
    }

    bool waitForAll(int timeoutMs)
    {
        const auto idle = [this] { return m_running == 0; };
        std::unique_lock lock(m_mutex);
        if (timeoutMs < 0) {
            m_allDone.wait(lock, idle);
            return true;
        }
        return m_allDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
    }

    QStringList unfinished()
    {
        std::unique_lock lock(m_mutex);
        QStringList paths = m_files.keys();
        paths.sort();
        return paths;
    }

    Syncs syncs()
    {
        std::unique_lock lock(m_mutex);
        return m_syncs;
    }

    void setFileSync(FileSync sync)
    {
        std::unique_lock lock(m_mutex);
        m_syncs.file = sync ? std::move(sync) : FileSync(plainSync);
    }

    void setFolderSync(FolderSync sync)
    {
        std::unique_lock lock(m_mutex);
        m_syncs.folder = sync ? std::move(sync) : FolderSync(plainFolderSync);
    }

private:
    // On the pool: writes the file's waiting bytes until none wait.
    void drain(const QString& key)
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            const auto it = m_files.find(key);
            if (!it->waiting) {
                m_files.erase(it);
                // Told outside the lock, which the GUI thread takes at every write: a tell posts to its receiver.
                const QList<std::shared_ptr<Recipient>> idle = takeIdleFolderWaiters();
                if (!idle.isEmpty()) {
                    lock.unlock();
                    for (const std::shared_ptr<Recipient>& recipient : idle)
                        recipient->tell(true);
                    lock.lock();
                }
                if (--m_running == 0)
                    m_allDone.notify_all();
                return;
            }
            const Pending pending = *std::exchange(it->waiting, std::nullopt);
            const Syncs syncs = m_syncs;
            const bool leftToOwner = isLeftToOwner(key);
            lock.unlock();

            bool landed = writeNow(key, pending, leftToOwner ? nullptr : &syncs);
            {
                std::unique_lock relock(m_mutex);
                if (landed && leftToOwner && !isLeftToOwner(key)) {
                    relock.unlock();
                    landed = syncLanded(key, syncs);
                    relock.lock();
                } else if (landed && leftToOwner) {
                    m_unsynced.insert(key);
                } else if (landed) {
                    m_unsynced.remove(key);
                }
                if (landed)
                    m_unlanded.remove(key);
                else
                    m_unlanded.insert(key);
            }
            for (const std::shared_ptr<Recipient>& recipient : pending.recipients)
                recipient->tell(landed);
        }
    }

    // With the mutex held.
    bool isLeftToOwner(const QString& key) const
    {
        return std::any_of(m_leftToOwners.cbegin(), m_leftToOwners.cend(),
                           [&key](const QString& prefix) { return key.startsWith(prefix); });
    }

    // With the mutex held: the keys of `set` below the folder `prefix` names, taken out of it, sorted.
    static QStringList takeBelow(QSet<QString>& set, const QString& prefix)
    {
        QStringList taken;
        set.removeIf([&](const QString& key) {
            if (!key.startsWith(prefix))
                return false;
            taken.append(key);
            return true;
        });
        taken.sort();
        return taken;
    }

    // With the mutex held.
    bool busyBelow(const QString& prefix) const
    {
        return std::any_of(m_files.keyBegin(), m_files.keyEnd(),
                           [&prefix](const QString& key) { return key.startsWith(prefix); });
    }

    // With the mutex held: takes out those waiting for a folder that has no write left, to be told.
    QList<std::shared_ptr<Recipient>> takeIdleFolderWaiters()
    {
        QList<std::shared_ptr<Recipient>> idle;
        m_folderWaiters.removeIf([this, &idle](const FolderWaiter& waiter) {
            if (busyBelow(waiter.prefix))
                return false;
            idle.append(waiter.recipient);
            return true;
        });
        return idle;
    }

    struct FolderWaiter
    {
        QString prefix;
        std::shared_ptr<Recipient> recipient;
    };

    // The standard library's rather than Qt's: a wait inside Qt's library lets go of the lock where the
    // thread sanitizer cannot see it.
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    QHash<QString, FileQueue> m_files;
    QList<FolderWaiter> m_folderWaiters;
    // Files whose newest write failed, until a later one lands or an owner takes them.
    QSet<QString> m_unlanded;
    // Folders whose owners put their files on disk themselves, and the files that landed there unsynced.
    QSet<QString> m_leftToOwners;
    QSet<QString> m_unsynced;
    // Files a worker owns.
    int m_running = 0;
    Syncs m_syncs;
};

Writer& writer()
{
    // Never destroyed: a write cut off by a bounded wait at exit may still be running when statics go.
    static Writer* const instance = new Writer;
    return *instance;
}
}  // namespace

void write(const QString& path, QByteArray bytes, QObject* receiver, Done done, Step first)
{
    writer().write(path, std::move(bytes), {}, false,
                   receiver && done ? Recipient::make(receiver, std::move(done)) : nullptr, std::move(first));
}

void writeOwnerOnly(const QString& path, QByteArray bytes, QObject* receiver, Done done, Step first)
{
    writer().write(path, std::move(bytes), {}, true,
                   receiver && done ? Recipient::make(receiver, std::move(done)) : nullptr, std::move(first));
}

void writeMade(const QString& path, Bytes make, QObject* receiver, Done done, Step first)
{
    writer().write(path, {}, std::move(make), false,
                   receiver && done ? Recipient::make(receiver, std::move(done)) : nullptr, std::move(first));
}

void writeOwnerOnlyMade(const QString& path, Bytes make, QObject* receiver, Done done, Step first)
{
    writer().write(path, {}, std::move(make), true,
                   receiver && done ? Recipient::make(receiver, std::move(done)) : nullptr, std::move(first));
}

bool writeHere(const QString& path, const QByteArray& bytes)
{
    Pending pending;
    pending.bytes = bytes;
    const Syncs syncs = writer().syncs();
    return writeNow(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), pending, &syncs);
}

void whenLanded(const QString& folder, QObject* receiver, std::function<void()> then)
{
    const bool waits = writer().whenLanded(
        folder, [receiver, &then] { return Recipient::make(receiver, [then = std::move(then)](bool) { then(); }); });
    if (!waits)
        then();
}

QStringList takeUnlanded(const QString& folder)
{
    return writer().takeUnlanded(folder);
}

void leaveSyncsBelow(const QString& folder)
{
    writer().leaveSyncsBelow(folder);
}

QStringList takeUnsynced(const QString& folder)
{
    return writer().takeUnsynced(folder);
}

bool waitForAll(int timeoutMs)
{
    return writer().waitForAll(timeoutMs);
}

QStringList unfinished()
{
    return writer().unfinished();
}

void setFileSync(FileSync sync)
{
    writer().setFileSync(std::move(sync));
}

void setFolderSync(FolderSync sync)
{
    writer().setFolderSync(std::move(sync));
}
}  // namespace DurableWrites
