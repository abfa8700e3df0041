#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "filesystem/StagedBatch.h"
#include "filesystem/StagedFile.h"
#include "net/BodyBuffers.h"
#include "tasks/PoolWork.h"

class Task;

namespace Net {
// Open files the commit queue's largest batches need; where the process may hold fewer, its batches are smaller,
// and on a busy disk each of their syncs waits long. The launcher raises its limit to this at its start.
constexpr qint64 g_openFilesForLargestBatches = 16 * StagedBatch::g_largestBatch;

// Puts a job's verified downloads in place in batches on the thread pool: each batch is synced to disk first
// and only then given its final names, so a file never has its name before its data is on disk, and the GUI
// thread never waits for the disk. A crash loses only the files still waiting here.
//
// Batches run in rounds: while one round syncs, the files that arrive wait, and once a few bodies wait among them
// a writer on the pool puts those in their staged files; once the round has landed, everything waiting goes at once
// into up to four batches, the files already written first. On a busy disk every sync waits for a flush of the disk:
// syncs that start together share it, and a batch that starts late would wait for the next one. The job's last
// files do not wait for a round, only for the bodies the writer has in hand, which join them: nothing else can.
class CommitQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommitQueue)
public:
    // The owner is the job whose thread the batches report to; it must outlive the queue.
    explicit CommitQueue(Task* owner);
    ~CommitQueue() override;

    // How a body becomes a staged file, and how a batch's files are put on disk; tests stand in for the disk.
    struct Disk
    {
        // Null, with the reason, when the body could not be written.
        std::function<std::unique_ptr<StagedFile>(const QString& target, const QList<QByteArray>& body, QString* error)>
            writeBody;
        // Which of the files are on disk.
        std::function<std::vector<bool>(const std::vector<StagedFile*>& files)> putOnDisk;
        // Gives a file that is on disk its name.
        std::function<bool(StagedFile* file)> publish;
    };
    const Disk& disk() const { return m_disk; }
    // Before the first file comes.
    void setDisk(Disk disk);

    // Takes a file that finishWriting() has accepted.
    void add(std::unique_ptr<StagedFile> file);
    // Takes a whole body kept in memory; the pool writes it to a staged file beside `target`, so the job's
    // thread never waits for the file system for it.
    void addBody(const QString& target, QList<QByteArray> body);
    // Commits what is waiting now, however little, instead of waiting for a full batch.
    void commitRest();
    // Drops every file that is waiting; a batch already on the pool stops before its next file.
    void discard();
    // Keeps the queue busy while its copies live: a sink's own work on the pool (a dropped body's file going)
    // touches the job's folders too, and the job ends only after it. The last copy may go on any thread.
    std::shared_ptr<void> holdForFileWork();

    // Forgets the failures and the count of an earlier run.
    void startOver();
    // Files waiting or being committed.
    bool isBusy() const;
    // So many files wait that the job should fetch no more until a batch lands.
    bool isFull() const;
    // What failed to commit so far, one reason per file.
    QStringList failures() const { return m_failures; }
    int committedCount() const { return m_committed; }
    // Where held bodies are read into; the batches give them back once written.
    BodyBuffers& buffers() { return *m_buffers; }

Q_SIGNALS:
    // A batch has landed (its files are in place or listed in failures()), or the writer has made room in
    // memory for more bodies.
    void batchLanded();

private:
    // A file written on the job's thread, a body the pool writes, or one the writer wrote ahead.
    struct Entry
    {
        std::unique_ptr<StagedFile> file;
        QString target;
        QList<QByteArray> body;
        qint64 bodyBytes = 0;
        // A body the writer put in its staged file.
        bool writtenAhead = false;
    };
    struct Batch
    {
        std::vector<Entry> entries;
        // After the files it uses.
        PoolWork work;
        explicit Batch(Task* owner) : work(owner) {}
    };
    void startBatches();
    void startBatch(Batch& batch);
    bool isRoundRunning() const;
    // While a round runs: writes the waiting bodies to their staged files on the pool, once enough of them wait.
    void writeAhead();
    // Takes what the writer wrote (nothing once it was stopped) for the next round, and says room was made.
    void takeWrittenAhead(std::vector<std::unique_ptr<StagedFile>> files);
    // After a batch lands or the writer ends: the next batches start, and the job hears of it.
    void startNextAndAnnounce();
    void reportFailure(const QString& target, const QString& error);
    void fileWorkEnded();
    // An object of the queue's thread for what the pool hands back to it (the ends of holds, spent buffers);
    // called on that thread only.
    const std::shared_ptr<QObject>& threadReceiver();
    // Empties the queue; its open files go on the pool, the queue busy until they have when `busyUntilGone`.
    void dropWaitingFiles(bool busyUntilGone);

    Task* const m_owner;
    Disk m_disk;
    // Shared with the batches' work, which may end after the queue.
    const std::shared_ptr<BodyBuffers> m_buffers = std::make_shared<BodyBuffers>();
    std::vector<Entry> m_waiting;
    // Of the bodies waiting in memory.
    qint64 m_waitingBodyBytes = 0;
    // Files waiting that the job wrote; they hold an open file each.
    std::size_t m_waitingOpenFiles = 0;
    // Files waiting that the writer wrote; they hold an open file each too.
    std::size_t m_waitingWrittenAhead = 0;
    // Of the bodies the writer has in hand.
    qint64 m_writingBodyBytes = 0;
    std::array<std::unique_ptr<Batch>, 4> m_batches;
    QStringList m_failures;
    int m_committed = 0;
    bool m_commitRest = false;
    // Holds from holdForFileWork() not let go yet: only on the queue's thread is `m_self` read or cleared.
    int m_fileWork = 0;
    std::shared_ptr<QObject> m_threadReceiver;
    const std::shared_ptr<CommitQueue*> m_self = std::make_shared<CommitQueue*>(this);
    // After everything its work and continuation use.
    PoolWork m_writer;
};
}  // namespace Net
