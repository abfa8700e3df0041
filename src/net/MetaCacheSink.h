#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "net/ChecksumValidator.h"
#include "net/FileSink.h"
#include "net/MetaEntry.h"
#include "net/NetRequest.h"

class QObject;

namespace Net {
// A file sink bound to a download cache entry: a fresh entry answers without traffic, a stale one is
// revalidated with conditional headers, and a finished download is recorded in the entry and the cache.
// A new body is written, hashed and named on the thread pool; the download succeeds only once the file is
// in place and recorded, so whoever reads it at success sees the whole file, and a failure records nothing.
class MetaCacheSink : public FileSink
{
public:
    // The MD5 validator becomes the first validator; the sink owns it. Of the options, MakeEternal and SpareCopy
    // apply.
    MetaCacheSink(MetaEntry::Ptr entry, ChecksumValidator* md5sum, NetRequest::Options options = {});
    // A landing still on the pool goes on without it and is not recorded.
    ~MetaCacheSink() override;

    Task::State init(QNetworkRequest& request) override;
    Task::State abort() override;
    // Answers Running when the body goes to the pool; the late finish reports how it landed.
    Task::State finalize(QNetworkReply& reply) override;
    void setContext(const Context& context) override { m_context = &context; }

protected:
    Task::State initCache(QNetworkRequest& request) override;
    // A stale entry with something to revalidate asks whether its file is still there.
    bool needsLocalData() const override;
    // The cache syncs its files before its index records them, and checks a changed file's MD5 on use, so
    // a download here skips the sync of its own.
    StagedFile::Sync commitSync() const override { return StagedFile::Sync::Never; }
    // Small bodies are written on the pool, in a job or not.
    bool holdsBody() const override { return true; }

private:
    // What the reply said about the file's freshness, kept until the file has landed.
    struct ReplyFacts
    {
        QByteArray etag;
        std::optional<QByteArray> lastModified;
        std::optional<QByteArray> cacheControl;
        std::optional<QByteArray> expires;
        std::optional<QByteArray> age;
    };
    // A landing's outcome: the file in place with its digest and time, or why not.
    struct Landed
    {
        bool inPlace = false;
        QString error;
        QString md5;
        qint64 fileTime = 0;
        qint64 size = 0;
    };
    // The file's look after an answer without a body: its time and, when touched since it was recorded, its
    // MD5 or why it could not be read.
    struct Rechecked
    {
        qint64 fileTime = 0;
        bool hashed = false;
        QString md5;
        QString error;
    };
    struct Landing;
    struct Body;

    // On the pool.
    static Landed land(Body& body, const Landing& landing);
    static ReplyFacts replyFactsOf(const QNetworkReply& reply);
    // A landing that this sink hears of, on this thread, until it is dropped.
    std::shared_ptr<Landing> newLanding();
    // Sends the finished body to the pool to be written (when held), named and hashed.
    void startLanding();
    void landed(const Landed& outcome);
    // Looks at the file on the pool and hashes it when it was touched since it was recorded (and an MD5 was);
    // it is recorded as unchanged only with its recorded MD5, else the attempt fails and the next one downloads
    // it whole.
    void startRecheck();
    static Rechecked recheck(const QString& path, const QString& recordedMd5, qint64 recordedTime);
    void rechecked(const Rechecked& outcome);
    // Forgets a landing still on the pool: its outcome is dropped, and a file not named yet stays unnamed.
    void dropLanding();
    // Records the file in the entry and the cache; an unset MD5 keeps the entry's. `newBytes` were written
    // for it just now.
    void record(const std::optional<QString>& md5, qint64 fileTime, qint64 newBytes);

    MetaEntry::Ptr m_entry;
    // Where a finished download is recorded.
    const Context* m_context = nullptr;
    // Shared with the landing, which reads the digest on the pool.
    std::shared_ptr<ChecksumValidator> m_md5Node;
    bool m_isEternal;
    bool m_spareCopy;
    ReplyFacts m_replyFacts;
    std::shared_ptr<Landing> m_landing;
    // Receives landings on the thread that runs the request; a landing keeps it while it runs.
    std::shared_ptr<QObject> m_receiver;
};
}  // namespace Net
