#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

#include "net/MetaEntry.h"

// The persistent HTTP download cache: for every file downloaded into one of its named base folders it
// remembers ETag, Last-Modified, freshness and the stored file's MD5, so later requests are answered from
// disk, revalidated, or downloaded again. The index file is written some time after the last change.
class HttpMetaCache : public QObject
{
    Q_OBJECT
public:
    // An empty index path keeps the cache in memory only.
    explicit HttpMetaCache(const QString& path = QString());
    ~HttpMetaCache() override;
    Q_DISABLE_COPY_MOVE(HttpMetaCache)

    // A registered base keeps its first folder.
    void addBase(const QString& base, const QString& baseRoot);
    QString getBasePath(const QString& base) const;

    // The fresh entry of the file, or a new stale entry to download into; never null.
    MetaEntry::Ptr resolveEntry(const QString& base, const QString& resourcePath, const QString& expectedETag = {});
    bool updateEntry(const MetaEntry::Ptr& entry);
    bool evictEntry(const MetaEntry::Ptr& entry);
    bool evictAll();

    MetaEntry::Ptr getEntry(const QString& base, const QString& resourcePath) const;
    MetaEntry::Ptr staleEntry(const QString& base, const QString& resourcePath) const;

    void Load();
    void SaveEventually();

    // Seconds since the epoch; replaceable so freshness can be checked at exact moments.
    void setClock(std::function<qint64()> currentSecsSinceEpoch);

public slots:
    void SaveNow();

private:
    struct EntryMap
    {
        QString basePath;
        QMap<QString, MetaEntry::Ptr> entries;
    };

    void removeEntry(const QString& base, const QString& resourcePath);
    // Saves once nothing has changed for the save delay.
    void saveWhenQuiet();

    QMap<QString, EntryMap> m_bases;
    // Bases with files written since the index was last saved.
    QSet<QString> m_basesToSync;
    QString m_indexFile;
    QTimer m_saveTimer;
    QElapsedTimer m_lastChange;
    std::function<qint64()> m_now;
};
