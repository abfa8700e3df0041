#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "net/MetaEntry.h"
#include "news/NewsEntry.h"
#include "tasks/ChildSlot.h"

namespace Net {
class Context;
}  // namespace Net

// Reads the launcher's news feed (Atom-style XML) through the download cache into a list of entries. The cached
// feed is read and parsed on the pool; only the latest load's entries are taken.
class NewsChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsChecker)
public:
    // `net` (not owned) outlives the checker; an empty address never fetches anything.
    NewsChecker(const Net::Context& net, const QString& feedUrl, QObject* parent = nullptr);
    ~NewsChecker() override;

    // A reload while the feed downloads is ignored; one while it is read starts over and drops that read.
    void reloadNews();
    bool isLoadingNews() const { return m_resolving || m_newsNetJob.get() != nullptr || m_reading; }
    QList<NewsEntry::Ptr> getNewsEntries() const { return m_newsEntries; }
    QString getLastLoadErrorMsg() const { return m_lastLoadError; }

    // Reads the feed document; false with the parser's message when it is no XML.
    static bool parseFeed(const QByteArray& document, QList<NewsEntry::Ptr>& entries, QString& errorMsg);
    // A cached feed larger than this is refused unread.
    static constexpr qint64 maxFeedSize = qint64(4) << 20;

Q_SIGNALS:
    void newsLoaded();
    void newsLoadingFailed(QString errorMsg);

private Q_SLOTS:
    void rssDownloadFinished();
    void rssDownloadFailed(QString reason);
    void succeed();
    void fail(QString errorMsg);

private:
    struct FeedRead
    {
        QList<NewsEntry::Ptr> entries;
        QString error;
    };
    // On the pool.
    static FeedRead readFeed(const QString& path);
    void takeFeed(const FeedRead& read);
    void download(const MetaEntry::Ptr& entry);

    const Net::Context& m_net;
    QString m_feedUrl;
    QList<NewsEntry::Ptr> m_newsEntries;
    Task::ChildSlot m_newsNetJob{this};
    MetaEntry::Ptr m_entry;
    QString m_lastLoadError;
    // Counts the loads; a read of an earlier one is dropped.
    int m_load = 0;
    bool m_reading = false;
    // While the cached feed is looked at, before its download.
    bool m_resolving = false;
};
