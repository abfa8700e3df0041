#include "NewsChecker.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>

#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"

NewsChecker::NewsChecker(const Net::Context& net, const QString& feedUrl, QObject* parent)
    : QObject(parent), m_net(net), m_feedUrl(feedUrl)
{}

NewsChecker::~NewsChecker() = default;

void NewsChecker::reloadNews()
{
    if (m_feedUrl.isEmpty())
        return;
    if (isLoadingNews()) {
        qDebug() << "Ignored request to reload news. Currently reloading already.";
        return;
    }
    HttpMetaCache* cache = m_net.metacache();
    if (!cache) {
        fail(tr("Failed to load news RSS feed:\n%1").arg(tr("There is no download cache.")));
        return;
    }
    m_entry = cache->resolveEntry("feed", "feed.xml");
    qDebug() << "Reloading news.";

    auto job = makeShared<NetJob>("News RSS Feed", m_net);
    job->addNetAction(Net::Download::makeCached(QUrl(m_feedUrl), m_entry));
    job->setAskRetry(false);
    connect(job.get(), &Task::succeeded, this, &NewsChecker::rssDownloadFinished);
    connect(job.get(), &Task::failed, this, &NewsChecker::rssDownloadFailed);
    m_newsNetJob.set(job, Task::ChildSlot::Forward::Nothing);
    job->start();
}

bool NewsChecker::parseFeed(const QByteArray& document, QList<NewsEntry::Ptr>& entries, QString& errorMsg)
{
    QDomDocument doc;
    if (!document.isEmpty()) {
        QString message;
        int line = 0;
        int column = 0;
        if (!doc.setContent(document, false, &message, &line, &column)) {
            errorMsg = QString("Error parsing RSS feed XML. %1 at %2:%3.").arg(message).arg(line).arg(column);
            return false;
        }
    }
    entries.clear();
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

void NewsChecker::rssDownloadFinished()
{
    qDebug() << "Finished loading RSS feed.";
    m_newsNetJob.clear();
    QByteArray document;
    QFile file(m_entry ? m_entry->getFullPath() : QString());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        document = file.readAll();
    QList<NewsEntry::Ptr> entries;
    QString errorMsg;
    if (!parseFeed(document, entries, errorMsg)) {
        fail(errorMsg);
        return;
    }
    m_newsEntries = entries;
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
