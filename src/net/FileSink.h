#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

#include "filesystem/StagedFile.h"
#include "net/PoolFileStream.h"
#include "net/Sink.h"

namespace Net {
// Writes the body to a temporary file beside the target and moves it into place only once every validator
// has passed; any failure leaves the previous target untouched and no temporary file behind. In a job, a file
// that must reach the disk first is handed to the job's commit queue, and the job vouches for it; a small one
// waits there in memory and the queue's worker writes it, so a job of many small files leaves the disk to the pool.
// A body over 1 MiB is written, flushed and put in place on the pool as it comes, and the sink finishes late.
// Before each attempt the pool looks at the target when asked and opens the staged file a body goes to at once.
class FileSink : public Sink
{
public:
    explicit FileSink(const QString& target);
    // A body still on the pool goes on without the sink and never finishes it.
    ~FileSink() override;

    void prepare(bool localDataAsked, std::function<void()> ready) override;
    Task::State init(QNetworkRequest& request) override;
    Task::State write(QByteArray& data) override;
    QByteArray readBody(QNetworkReply& reply) override;
    bool hasRoomForBody() const override;
    void callWhenRoomForBody(std::function<void()> room) override;
    Task::State abort() override;
    Task::State finalize(QNetworkReply& reply) override;
    bool hasLocalData() override;
    void setCommitQueue(CommitQueue* queue) override;

protected:
    // Cache hooks: a plain file sink always downloads and keeps no record.
    virtual Task::State initCache(QNetworkRequest&) { return Task::State::Running; }
    virtual Task::State finalizeCache(QNetworkReply&) { return Task::State::Succeeded; }
    // A plain file is on disk before it replaces the target, since nothing checks it later.
    virtual StagedFile::Sync commitSync() const { return StagedFile::Sync::BeforeRename; }
    // Whether init() asks hasLocalData() even when the request does not; a revalidation in the cache does.
    virtual bool needsLocalData() const { return false; }

    void dropOnPool(std::unique_ptr<StagedFile>& file);
    void dropSaveFile();
    // Whether a finished file waits in the commit queue for its sync and its name.
    bool batched() const;
    // Whether the body starts in memory rather than in its staged file.
    virtual bool holdsBody() const { return batched(); }
    // Whether the body goes to the pool, from `data` on; a large one then goes to m_stream.
    bool streamsFrom(const QByteArray& data);
    std::unique_ptr<PoolFileStream> makeStream(std::unique_ptr<StagedFile> opened);
    // Keeps the job from ending while a pool run of this sink may still touch the disk; null outside a job.
    std::shared_ptr<void> holdJob();

    QString m_filename;
    bool m_wroteAnyData = false;
    // Set when the last finalize replaced the target.
    bool m_committed = false;
    std::unique_ptr<StagedFile> m_output;
    // A batched body stays in memory while it is small and is written on the pool; a larger one goes to
    // m_output as it comes.
    bool m_holding = false;
    QList<QByteArray> m_held;
    qint64 m_heldBytes = 0;
    // Files that must be on disk before they are named are synced there in batches, off this thread.
    QPointer<CommitQueue> m_commits;
    // A large body, on its way to its staged file on the pool.
    std::unique_ptr<PoolFileStream> m_stream;

private:
    // What prepare() found on the pool: whether the target holds data, and the opened staged file or why not.
    struct Prepared
    {
        bool localData = false;
        std::unique_ptr<StagedFile> output;
        QString failReason;
    };
    struct Preparing;
    // On the pool.
    static Prepared prepareOnDisk(const QString& target, StagedFile::Sync sync, bool lookAtTarget, bool open);
    void prepared(Prepared found, const std::function<void()>& ready);
    // Forgets a prepare() still on the pool: its answer is dropped, and a file it opened goes.
    void dropPreparing();
    // Puts the streamed body in place on the pool and finishes late.
    Task::State finishStream();
    void streamLanded(std::unique_ptr<StagedFile> file, bool queued, const QString& error);
    // Forgets a streamed body still landing: its end reaches no one.
    void dropStreamLanding() { m_streamLanding.reset(); }

    // While a streamed body lands; its landing holds a weak copy.
    std::shared_ptr<bool> m_streamLanding;
    // From the last prepare(): init() takes the file.
    bool m_localData = false;
    std::unique_ptr<StagedFile> m_preparedOutput;
    QString m_prepareFailure;
    std::shared_ptr<Preparing> m_preparing;
    // Receives prepare()'s answers on the thread that runs the request; a run keeps it while it runs.
    std::shared_ptr<QObject> m_prepareReceiver;
};
}  // namespace Net
