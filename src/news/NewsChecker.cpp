/*
 * Takes a news load through three stages: looking up the cache entry, downloading the feed into
 * it, then reading and parsing the file on the pool. Each stage is started by the end of the one
 * before, and m_resolving, the job slot and m_reading mark which one is under way. Every load ends
 * in succeed() or fail(), unless a newer load overtakes its read.
 */
#include "NewsChecker.h"

#include <QDebug>
#include <QDomDocument>

#include "filesystem/FileIO.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

NewsChecker::NewsChecker(const Net::Context& net, const QString& feedUrl, QObject* parent)
    : QObject(parent), m_net(net), m_feedUrl(feedUrl)
{}

NewsChecker::~NewsChecker() = default;

void NewsChecker::reloadNews()
{
    if (m_feedUrl.isEmpty())
        return;
    if (m_resolving || m_newsNetJob.get()) {
        qDebug() << "Ignored request to reload news. Currently reloading already.";
        return;
    }
    // Outdates a read still on the pool. Its answer will be dropped before takeFeed() could reset
    // m_reading, so the flag is reset here.
    ++m_load;
    m_reading = false;
    HttpMetaCache* cache = m_net.metacache();
    if (!cache) {
        fail(tr("Failed to load news RSS feed:\n%1").arg(tr("There is no download cache.")));
        return;
    }
    qDebug() << "Reloading news.";
    m_resolving = true;
    // The cached feed is looked at on the pool.
    cache->resolveEntries({{"feed", "feed.xml", {}}}, this, [this](const QList<MetaEntry::Ptr>& entries) {
        // The job slot takes over from this flag within the same call, so nothing run from the
        // event loop sees a gap in isLoadingNews().
        m_resolving = false;
        download(entries.first());
    });
}

void NewsChecker::download(const MetaEntry::Ptr& entry)
{
    m_entry = entry;

    auto job = makeShared<NetJob>("News RSS Feed", m_net);
    job->addNetAction(Net::Download::makeCached(QUrl(m_feedUrl), m_entry));
    job->setAskRetry(false);
    connect(job.get(), &Task::succeeded, this, &NewsChecker::rssDownloadFinished);
    connect(job.get(), &Task::failed, this, &NewsChecker::rssDownloadFailed);
    // Filled before the start, so that a job ending straight away finds itself in the slot when
    // its handler clears it.
    m_newsNetJob.set(job, Task::ChildSlot::Forward::Nothing);
    job->start();
}

bool NewsChecker::parseFeed(const QByteArray& document, QList<NewsEntry::Ptr>& entries, QString& errorMsg)
{
    QDomDocument doc;
    // The parser would reject an empty document; skipping it leaves a document without elements,
    // which gives an empty list and true.
    if (!document.isEmpty()) {
        QString message;
        int line = 0;
        int column = 0;
        if (!doc.setContent(document, false, &message, &line, &column)) {
            errorMsg = QString("Error parsing RSS feed XML. %1 at %2:%3.").arg(message).arg(line).arg(column);
            return false;
        }
    }
    // Cleared only once the document has parsed; on an XML error the caller's list stays as it
    // was.
    entries.clear();
    // Finds "entry" elements at any depth, in document order.
    const QDomNodeList items = doc.elementsByTagName("entry");
    for (int i = 0; i < items.length(); ++i) {
        const QDomElement element = items.at(i).toElement();
        auto entry = std::make_shared<NewsEntry>();
        QString entryError = tr("An unknown error occurred.");
        if (NewsEntry::fromXmlElement(element, entry.get(), &entryError)) {
            qDebug() << "Loaded news entry" << entry->title;
            entries.append(entry);
        } else {
            qWarning() << "Failed to load news entry at index" << i << ":" << entryError;
        }
    }
    return true;
}

NewsChecker::FeedRead NewsChecker::readFeed(const QString& path)
{
    MainThreadCheck::warnIfMain("reading the news feed");
    FeedRead read;
    QByteArray document;
    try {
        document = FS::readAtMost(path, maxFeedSize);
    } catch (const FS::FileSystemException& e) {
        qWarning() << "Refused the news feed:" << e.cause();
        read.error = tr("Failed to load news RSS feed:\n%1").arg(e.cause());
        return read;
    }
    if (!parseFeed(document, read.entries, read.error))
        read.entries.clear();
    return read;
}

void NewsChecker::rssDownloadFinished()
{
    qDebug() << "Finished loading RSS feed.";
    // Emptying the slot lets reloadNews() through during the read, while m_reading keeps
    // isLoadingNews() true.
    m_newsNetJob.clear();
    m_reading = true;
    // The path is copied out here, so the pool thread never touches m_entry. The load number goes
    // along with the answer: a read begun in load 4 is dropped if a reload has made m_load 5.
    runOnPoolFor(
        this, [path = m_entry ? m_entry->getFullPath() : QString()] { return readFeed(path); },
        [this, load = m_load](const FeedRead& read) {
            if (load != m_load) {
                qDebug() << "Dropped the news of an earlier load.";
                return;
            }
            takeFeed(read);
        });
}

void NewsChecker::takeFeed(const FeedRead& read)
{
    m_reading = false;
    if (!read.error.isEmpty()) {
        fail(read.error);
        return;
    }
    // Replaced only here, so a failed load leaves the earlier entries in place.
    m_newsEntries = read.entries;
    succeed();
}

void NewsChecker::rssDownloadFailed(QString reason)
{
    fail(tr("Failed to load news RSS feed:\n%1").arg(reason));
}

void NewsChecker::succeed()
{
    m_lastLoadError.clear();
    qDebug() << "News loading succeeded.";
    // Cleared before the signal, so a listener that calls reloadNews() at once is not turned away
    // as already loading.
    m_newsNetJob.clear();
    emit newsLoaded();
}

void NewsChecker::fail(QString errorMsg)
{
    m_lastLoadError = errorMsg;
    qDebug() << "Failed to load news:" << errorMsg;
    m_newsNetJob.clear();
    emit newsLoadingFailed(errorMsg);
}
