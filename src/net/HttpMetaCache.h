#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

#include "net/MetaEntry.h"

// The persistent HTTP download cache: for every file downloaded into one of its named base folders it
// remembers ETag, Last-Modified, freshness and the stored file's MD5, so later requests are answered from
// disk, revalidated, or downloaded again. The index file is written some time after the last change, on the
// thread pool: the folders whose files it names are synced to disk first, so the index never names a file
// that is not on disk. While files keep coming those folders are also synced alongside, one sync at a time,
// so that a save finds little left to wait for.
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
    // Puts a folder's files on disk, true on success; replaceable so a test can hold or fail the sync. Called
    // on the pool, by the saves and the syncs alongside.
    void setFolderSync(std::function<bool(const QString& folder)> sync);

public slots:
    // Starts writing the index as it is now; returns at once. A save asked for while one runs follows it.
    void SaveNow();

Q_SIGNALS:
    // A save has ended: the index on disk is the one of that moment (with every file it names on disk), or,
    // when not written, still the earlier one.
    void indexSaved(bool written);

private:
    struct EntryMap
    {
        QString basePath;
        QMap<QString, MetaEntry::Ptr> entries;
    };

    void removeEntry(const QString& base, const QString& resourcePath);
    // Saves once nothing has changed for the save delay.
    void saveWhenQuiet();
    QByteArray indexDocument() const;
    // The folders of the bases in `bases`.
    QStringList foldersOf(const QSet<QString>& bases) const;
    void saveEnded(bool written);
    // Starts a sync of the folders written to on the pool once enough files were recorded since the last one
    // started, unless one runs.
    void syncAlongside();

    QMap<QString, EntryMap> m_bases;
    // Bases with files written since the index was last saved, and those of the save that runs.
    QSet<QString> m_basesToSync;
    QSet<QString> m_basesSaving;
    QFuture<void> m_saving;
    bool m_saveRunning = false;
    bool m_saveAgain = false;
    QString m_indexFile;
    QTimer m_saveTimer;
    QElapsedTimer m_lastChange;
    std::function<qint64()> m_now;
    std::function<bool(const QString&)> m_folderSync;
    QFuture<void> m_syncingAlongside;
    bool m_alongsideRunning = false;
    // Files recorded, and how many of them the last sync alongside started after.
    quint64 m_recorded = 0;
    quint64 m_recordedBeforeSync = 0;
};
