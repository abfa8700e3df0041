#include "MetaCacheSink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QObject>
#include <QRegularExpression>
#include <QThread>
#include <atomic>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "net/HttpDate.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/ThreadReceiver.h"
#include "platform/WritebackStarter.h"
#include "tasks/PoolLane.h"
#include "util/MainThreadCheck.h"

namespace Net {
namespace {
constexpr qint64 g_defaultCacheMaxAgeSecs = 604800;
constexpr qint64 g_earlyWritebackSize = 64 * 1024;

QString metaCacheSinkText(const char* text)
{
    return QCoreApplication::translate("Net::FileSink", text);
}

// `text` with the file's name and why it failed for the player; its path and the system's text for the log.
QString landingFailure(const char* text, const QString& target, const QFileDevice& file)
{
    qCCritical(taskNetLogC).noquote() << QString::fromLatin1(text).arg(target, file.errorString());
    return metaCacheSinkText(text).arg(QFileInfo(target).fileName(), FS::fileWriteErrorText(file));
}

std::optional<QByteArray> metaCacheHeader(const QNetworkReply& reply, const char* name)
{
    if (!reply.hasRawHeader(name))
        return std::nullopt;
    return reply.rawHeader(name);
}
}  // namespace

// Shared by the sink and its run on the pool; only the request's thread reads `sink`.
struct MetaCacheSink::Landing
{
    std::atomic<bool> dropped = false;
    MetaCacheSink* sink = nullptr;
};

// What the pool lands: a held body it writes itself, or a file the request streamed into.
struct MetaCacheSink::Body
{
    QString target;
    QList<QByteArray> chunks;
    std::unique_ptr<StagedFile> written;
    std::shared_ptr<ChecksumValidator> md5;
    // Left for the cache's save to write, so no early writeback.
    bool spare = false;
};

MetaCacheSink::MetaCacheSink(MetaEntry::Ptr entry, ChecksumValidator* md5sum, NetRequest::Options options)
    : FileSink(entry->getFullPath())
    , m_entry(std::move(entry))
    , m_isEternal(options.testFlag(NetRequest::Option::MakeEternal))
    , m_spareCopy(options.testFlag(NetRequest::Option::SpareCopy))
{
    addValidator(md5sum);
    if (md5sum)
        m_md5Node = std::static_pointer_cast<ChecksumValidator>(m_validators.last());
}

MetaCacheSink::~MetaCacheSink()
{
    dropLanding();
}

bool MetaCacheSink::needsLocalData() const
{
    // A new entry has nothing to revalidate; only an old one needs to know whether its file is still there.
    return m_entry->isStale() && !(m_entry->getRemoteChangedTimestamp().isEmpty() && m_entry->getETag().isEmpty());
}

Task::State MetaCacheSink::initCache(QNetworkRequest& request)
{
    if (!m_entry->isStale())
        return Task::State::Succeeded;
    const QString lastModified = m_entry->getRemoteChangedTimestamp();
    const QString etag = m_entry->getETag();
    if (!needsLocalData() || !hasLocalData())
        return Task::State::Running;
    if (!lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", lastModified.toLatin1());
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag.toLatin1());
    return Task::State::Running;
}

Task::State MetaCacheSink::init(QNetworkRequest& request)
{
    dropLanding();
    return FileSink::init(request);
}

Task::State MetaCacheSink::abort()
{
    dropLanding();
    return FileSink::abort();
}

Task::State MetaCacheSink::finalize(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_replyFacts = replyFactsOf(reply);
    // A 304 and other answers without a body leave the file as it is.
    if (status != 200 && status != 203 && !m_wroteAnyData) {
        dropSaveFile();
        // The server vouches for what was recorded: the file is looked at on the pool, and one touched since then
        // is held to its recorded MD5 first.
        startRecheck();
        return Task::State::Running;
    }
    if (!(m_output || m_holding || m_stream) || !finalizeAllValidators(reply)) {
        m_failReason = metaCacheSinkText("Failed to finalize validators");
        dropSaveFile();
        return Task::State::Failed;
    }
    startLanding();
    return Task::State::Running;
}

MetaCacheSink::ReplyFacts MetaCacheSink::replyFactsOf(const QNetworkReply& reply)
{
    return {reply.rawHeader("ETag"), metaCacheHeader(reply, "Last-Modified"), metaCacheHeader(reply, "Cache-Control"),
            metaCacheHeader(reply, "Expires"), metaCacheHeader(reply, "Age")};
}

std::shared_ptr<MetaCacheSink::Landing> MetaCacheSink::newLanding()
{
    auto landing = std::make_shared<Landing>();
    landing->sink = this;
    m_landing = landing;
    if (!m_receiver || m_receiver->thread() != QThread::currentThread())
        m_receiver = makeThreadReceiver();
    return landing;
}

void MetaCacheSink::startLanding()
{
    const std::shared_ptr<Landing> landing = newLanding();

    auto body = std::make_shared<Body>();
    body->target = m_filename;
    body->chunks = std::exchange(m_held, {});
    body->written = std::move(m_output);
    body->md5 = m_md5Node;
    body->spare = m_spareCopy;

    if (m_stream) {
        // A large body lands once its last chunk is written, on the pool thread that wrote it.
        auto outcome = std::make_shared<Landed>();
        m_stream->finish(
            [landing, body, outcome](std::unique_ptr<StagedFile>& file) {
                body->written = std::move(file);
                *outcome = land(*body, *landing);
                body->written.reset();
                return QString();
            },
            [landing, outcome](std::unique_ptr<StagedFile>, const QString& error) {
                if (!error.isEmpty()) {
                    outcome->inPlace = false;
                    outcome->error = error;
                }
                if (landing->sink && !landing->dropped)
                    landing->sink->landed(*outcome);
            });
        m_stream.reset();
        dropSaveFile();
        return;
    }
    dropSaveFile();

    // The receiver stays with the queued answer, so it lives until the answer has run or been dropped.
    smallJobLane().start(
        m_receiver.get(), [landing, body, receiver = m_receiver, hold = holdJob()]() -> std::function<void()> {
            Landed outcome = land(*body, *landing);
            body->written.reset();
            // The body's buffers go back to the request's thread to be freed: freed here, each would take the lock
            // of the heap it came from, which that thread takes for every block it reads.
            return [landing, receiver, hold, outcome = std::move(outcome), read = std::move(body->chunks)] {
                if (landing->sink && !landing->dropped)
                    landing->sink->landed(outcome);
            };
        });
}

MetaCacheSink::Landed MetaCacheSink::land(Body& body, const Landing& landing)
{
    Landed outcome;
    std::unique_ptr<StagedFile> file = std::move(body.written);
    if (!file) {
        file = std::make_unique<StagedFile>(body.target, StagedFile::Sync::Never);
        if (!file->openMakingFolder()) {
            outcome.error = landingFailure("Could not open %1 for writing: %2", body.target, *file);
            return outcome;
        }
        for (const QByteArray& chunk : std::as_const(body.chunks)) {
            if (file->write(chunk) != chunk.size()) {
                outcome.error = landingFailure("Failed writing into %1: %2", body.target, *file);
                return outcome;
            }
        }
    }
    if (!file->finishWriting()) {
        outcome.error = landingFailure("Failed writing into %1: %2", body.target, *file);
        return outcome;
    }
    if (body.md5)
        outcome.md5 = QString::fromLatin1(body.md5->hash().toHex());
    // Dropped meanwhile: the file never takes the name the entry would vouch for.
    if (landing.dropped) {
        file->cancelWriting();
        return outcome;
    }
    // The cache syncs before its index vouches for the file; started soon, the disk works while the download
    // goes on. A small file is not worth the call, and a spare copy would only take the disk from the files
    // the download is for.
    outcome.size = file->pos();
    if (!body.spare && outcome.size >= g_earlyWritebackSize)
        Platform::startWritingDataSoon(file->handle());
    if (!file->publish()) {
        outcome.error = landingFailure("Failed to commit changes to %1: %2", body.target, *file);
        return outcome;
    }
    outcome.fileTime = MetaEntry::fileModifiedMSecs(body.target);
    outcome.inPlace = true;
    return outcome;
}

void MetaCacheSink::landed(const Landed& outcome)
{
    m_landing.reset();
    if (!outcome.inPlace) {
        m_failReason = outcome.error;
        qCCritical(taskNetLogC) << m_failReason;
        finishLate(Task::State::Failed);
        return;
    }
    m_committed = true;
    record(outcome.md5, outcome.fileTime, outcome.size);
    finishLate(Task::State::Succeeded);
}

void MetaCacheSink::startRecheck()
{
    const std::shared_ptr<Landing> landing = newLanding();
    smallJobLane().start(m_receiver.get(),
                         [landing, receiver = m_receiver, path = m_filename, md5 = m_entry->getMD5Sum(),
                          recorded = m_entry->getLocalChangedTimestamp()]() -> std::function<void()> {
                             Rechecked outcome = recheck(path, md5, recorded);
                             return [landing, receiver, outcome = std::move(outcome)] {
                                 if (landing->sink && !landing->dropped)
                                     landing->sink->rechecked(outcome);
                             };
                         });
}

MetaCacheSink::Rechecked MetaCacheSink::recheck(const QString& path, const QString& recordedMd5, qint64 recordedTime)
{
    MainThreadCheck::warnIfMain("cached file recheck");
    Rechecked outcome;
    outcome.fileTime = MetaEntry::fileModifiedMSecs(path);
    if (recordedMd5.isEmpty() || outcome.fileTime == recordedTime)
        return outcome;
    outcome.hashed = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(taskNetLogC) << "Failed to open" << path << "for reading:" << file.errorString();
        outcome.error = metaCacheSinkText("Failed to open file %1 for reading: %2")
                            .arg(QFileInfo(path).fileName(), FS::fileErrorText(file));
        return outcome;
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file)) {
        qCWarning(taskNetLogC) << "Failed to read" << path << ":" << file.errorString();
        outcome.error =
            metaCacheSinkText("Failed to read file %1: %2").arg(QFileInfo(path).fileName(), FS::fileErrorText(file));
        return outcome;
    }
    outcome.md5 = QString::fromLatin1(md5.result().toHex());
    return outcome;
}

void MetaCacheSink::rechecked(const Rechecked& outcome)
{
    m_landing.reset();
    if (!outcome.hashed || (outcome.error.isEmpty() && outcome.md5 == m_entry->getMD5Sum())) {
        record(std::nullopt, outcome.fileTime, 0);
        finishLate(Task::State::Succeeded);
        return;
    }
    // What is on disk is not what the server vouched for: with nothing left to revalidate, the next attempt
    // downloads it whole.
    m_entry->setETag({});
    m_entry->setRemoteChangedTimestamp({});
    m_failReason =
        outcome.error.isEmpty()
            ? metaCacheSinkText("The cached file %1 was changed on disk").arg(QFileInfo(m_filename).fileName())
            : outcome.error;
    qCWarning(taskNetLogC) << m_failReason;
    finishLate(Task::State::Failed);
}

void MetaCacheSink::dropLanding()
{
    if (!m_landing)
        return;
    m_landing->dropped = true;
    m_landing->sink = nullptr;
    m_landing.reset();
}

void MetaCacheSink::record(const std::optional<QString>& md5, qint64 fileTime, qint64 newBytes)
{
    if (md5)
        m_entry->setMD5Sum(*md5);
    m_entry->setETag(QString::fromUtf8(m_replyFacts.etag));
    if (m_replyFacts.lastModified)
        m_entry->setRemoteChangedTimestamp(QString::fromUtf8(*m_replyFacts.lastModified));
    m_entry->setLocalChangedTimestamp(fileTime);

    if (m_isEternal) {
        qCDebug(taskMetaCacheLogC) << "Adding eternal cache entry:" << m_entry->getFullPath();
        m_entry->makeEternal(true);
    } else if (m_replyFacts.cacheControl) {
        const QString header = QString::fromUtf8(*m_replyFacts.cacheControl);
        qCDebug(taskMetaCacheLogC) << "Parsing 'Cache-Control' header with" << header;
        static const QRegularExpression maxAge("max-age=([0-9]+)");
        const QRegularExpressionMatch match = maxAge.match(header);
        m_entry->setMaximumAge(match.hasMatch() ? match.captured(1).toLongLong() : 0);
    } else if (m_replyFacts.expires) {
        const QString header = QString::fromUtf8(*m_replyFacts.expires);
        qCDebug(taskMetaCacheLogC) << "Parsing 'Expires' header with" << header;
        const QDateTime expires = parseHttpDate(header);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_entry->setMaximumAge(expires.isValid() ? expires.toSecsSinceEpoch() - now : -1);
    } else {
        m_entry->setMaximumAge(g_defaultCacheMaxAgeSecs);
    }

    if (m_replyFacts.age) {
        qCDebug(taskMetaCacheLogC) << "Parsing 'Age' header with" << *m_replyFacts.age;
        m_entry->setCurrentAge(m_replyFacts.age->trimmed().toLongLong());
    } else {
        m_entry->setCurrentAge(0);
    }

    m_entry->setStale(false);
    m_entry->setServerConfirmed(true);
    HttpMetaCache* cache = m_context ? m_context->metacache() : nullptr;
    if (!cache)
        return;
    if (m_spareCopy)
        cache->recordSpareCopy(m_entry, newBytes);
    else
        cache->updateEntry(m_entry);
}
}  // namespace Net
