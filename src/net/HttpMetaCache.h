#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "net/HttpMetaCacheIndex.h"
#include "net/MetaEntry.h"

// The persistent HTTP download cache: for every file downloaded into one of its named base folders it
// remembers ETag, Last-Modified, freshness and the stored file's MD5, so later requests are answered from
// disk, revalidated, or downloaded again. The index file is written some time after the last change, on the
// thread pool: the files it newly names are synced to disk first, so the index never names a file that is not
// on disk. While files keep coming they are also synced alongside, a batch at a time; a save syncs only the
// files no batch has put on disk. Spare copies of files placed elsewhere too are left to the save alone.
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

    // The fresh entry of the file, or a new stale entry to download into; never null. It looks at the file,
    // so the GUI thread asks resolveEntries instead.
    MetaEntry::Ptr resolveEntry(const QString& base, const QString& resourcePath, const QString& expectedETag = {});
    struct Lookup
    {
        QString base;
        QString resourcePath;
        QString expectedETag;
    };
    // Resolves each as resolveEntry does, with their files looked at on the pool; `done` gets the entries in
    // the order asked, on the receiver's thread, unless the receiver or the cache went meanwhile.
    void resolveEntries(const QList<Lookup>& lookups,
                        QObject* receiver,
                        std::function<void(const QList<MetaEntry::Ptr>& entries)> done);
    // A stale entry to download into that revalidates what the index holds of the file, without looking at
    // the file: the download does (a missing file comes whole, a touched one is held to its MD5). The index's
    // own entry is left as it is until the download records the new one.
    MetaEntry::Ptr revalidationEntry(const QString& base, const QString& resourcePath);
    bool updateEntry(const MetaEntry::Ptr& entry);
    // Records a file whose data its caller has placed elsewhere too, `newBytes` of it just written: it goes to
    // disk with the next save only, never alongside, and counts as deferred data until then.
    bool recordSpareCopy(const MetaEntry::Ptr& entry, qint64 newBytes);
    bool evictEntry(const MetaEntry::Ptr& entry);
    // Forgets every entry and empties every base folder on the pool; `done` is told on the receiver's thread
    // whether all of them emptied, unless the receiver is gone.
    void evictAll(QObject* receiver, std::function<void(bool cleared)> done);

    MetaEntry::Ptr getEntry(const QString& base, const QString& resourcePath) const;
    MetaEntry::Ptr staleEntry(const QString& base, const QString& resourcePath) const;

    // The records of the index file at `indexFile`, each naming its base: the read and the parse, for the pool,
    // beside the rest of the start-up. None for a missing or unreadable file.
    using IndexRecords = QList<MetaEntry::Ptr>;
    static IndexRecords readIndex(const QString& indexFile);
    // Takes in those of `records` that belong to a base added so far.
    void take(const IndexRecords& records);
    // Both at once, on the calling thread.
    void Load();
    void SaveEventually();

    // Seconds since the epoch; replaceable so freshness can be checked at exact moments.
    void setClock(std::function<qint64()> currentSecsSinceEpoch);
    // Milliseconds on a clock that never goes back, and how long the index waits after the last change;
    // replaceable so a test can hold the cache short of quiet. The pause between syncs alongside is on it too.
    void setChangeClock(std::function<qint64()> msecs);
    void setSaveDelay(int msecs);
    // Puts the data of the files a save is about to name on disk, true on success; replaceable so a test can
    // hold or fail the sync. Called on the pool.
    void setFileSync(std::function<bool(const QStringList& files)> sync);

public slots:
    // Starts writing the index as it is now; returns at once. A save asked for while one runs follows it.
    void SaveNow();

Q_SIGNALS:
    // A save has ended: the index on disk is the one of that moment or a newer one (with every file it names
    // on disk), or, when not written, still the earlier one.
    void indexSaved(bool written);

private:
    struct EntryMap
    {
        QString basePath;
        QMap<QString, MetaEntry::Ptr> entries;
    };
    // What the index holds of one asked file, before its file is looked at.
    struct Candidate
    {
        QString base;
        QString path;
        QString expectedETag;
        MetaEntry::Ptr recorded;
        // Empty when there is no recorded entry to look at.
        QString file;
    };
    // What resolving needs to know of a recorded file.
    struct FileLook
    {
        bool readableFile = false;
        qint64 modifiedMSecs = 0;
    };
    Candidate candidateFor(const QString& base, const QString& resourcePath, const QString& expectedETag) const;
    // Takes the disk facts; off the GUI thread.
    static FileLook lookAt(const QString& file);
    // The entry answered for the candidate; without a look, the file is taken to be as recorded. An entry
    // found wanting leaves the index, unless the index holds another one by now.
    MetaEntry::Ptr settle(const Candidate& candidate, const std::optional<FileLook>& look);
    void removeRecorded(const Candidate& candidate);

    void removeEntry(const QString& base, const QString& resourcePath);
    // Puts a valid entry in the index and its file among those the next save syncs; the file, or empty when
    // the entry is refused.
    QString recordForSave(const MetaEntry::Ptr& entry);
    // The file no longer counts as deferred.
    void stopDeferring(const QString& file);
    // Saves once nothing has changed for the save delay.
    void saveWhenQuiet();
    // When the application is about to quit: a save still waiting for quiet goes at once, so the end waits
    // for it in its share for the last writes, whatever the pool's other work takes.
    void saveBeforeQuit();
    QList<HttpMetaCacheIndex::Record> indexRecords() const;
    // Starts a sync on the pool of the files recorded since the last one started, once enough came and the last
    // one started a while ago, unless one runs.
    void syncAlongside();
    // The file waits for a save's sync again.
    void noteUnsynced(const QString& file);

    // A recorded file and the number of its record, newer ones higher.
    struct Record
    {
        QString file;
        quint64 number = 0;
    };

    QMap<QString, EntryMap> m_bases;
    // Files written since the index was last saved that no batch has put on disk, each with the number of its
    // newest record; and the files of the saves still going.
    QHash<QString, quint64> m_filesToSync;
    // The bytes of spare copies among them, deferred to a save.
    QHash<QString, qint64> m_deferredBytes;
    QHash<quint64, QStringList> m_filesSaving;
    quint64 m_saves = 0;
    QString m_indexFile;
    // A child, so a test can watch it fire.
    QTimer m_saveTimer{this};
    qint64 m_lastChangeMs = 0;
    int m_saveDelayMs;
    std::function<qint64()> m_now;
    std::function<qint64()> m_changeClock;
    std::function<bool(const QStringList&)> m_fileSync;
    // Files recorded since the last sync alongside started.
    QList<Record> m_filesSinceAlongside;
    quint64 m_records = 0;
    bool m_alongsideRunning = false;
    // When the last sync alongside started, on the change clock; the next one waits out the rest of the pause.
    std::optional<qint64> m_alongsideStartedMs;
    QTimer m_alongsidePause;
};
