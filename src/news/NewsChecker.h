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

// Reads the launcher's news feed (Atom-style XML) through the download cache into a list of entries.
class NewsChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsChecker)
public:
    // `net` (not owned) outlives the checker; an empty address never fetches anything.
    NewsChecker(const Net::Context& net, const QString& feedUrl, QObject* parent = nullptr);
    ~NewsChecker() override;

    void reloadNews();
    bool isLoadingNews() const { return m_newsNetJob.get() != nullptr; }
    QList<NewsEntry::Ptr> getNewsEntries() const { return m_newsEntries; }
    QString getLastLoadErrorMsg() const { return m_lastLoadError; }

    // Reads the feed document; false with the parser's message when it is no XML.
    static bool parseFeed(const QByteArray& document, QList<NewsEntry::Ptr>& entries, QString& errorMsg);

Q_SIGNALS:
    void newsLoaded();
    void newsLoadingFailed(QString errorMsg);

private Q_SLOTS:
    void rssDownloadFinished();
    void rssDownloadFailed(QString reason);
    void succeed();
    void fail(QString errorMsg);

private:
    const Net::Context& m_net;
    QString m_feedUrl;
    QList<NewsEntry::Ptr> m_newsEntries;
    Task::ChildSlot m_newsNetJob{this};
    MetaEntry::Ptr m_entry;
    QString m_lastLoadError;
};
