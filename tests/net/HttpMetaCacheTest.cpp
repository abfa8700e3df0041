#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>

#include "CacheLookUpHere.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/StagedBatch.h"
#include "net/HttpMetaCache.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// Second since the epoch at which the fixture's files were "written".
constexpr qint64 g_fileTime = 1700000000;

QString md5Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

void setModified(const QString& path, qint64 secs)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), QFileDevice::FileModificationTime));
}

// Saves and waits for the save's end; whether the index was written.
bool saveNow(HttpMetaCache* cache)
{
    QSignalSpy saved(cache, &HttpMetaCache::indexSaved);
    cache->SaveNow();
    return saved.wait(10000) && saved.first().first().toBool();
}

// Stands for the disk sync: records which files it was given and on which thread it ran, and waits while held.
struct FileSyncProbe
{
    QMutex mutex;
    QStringList files;
    QStringList last;
    QList<QThread*> threads;
    QSemaphore held;
    std::atomic<bool> holding = false;
    std::atomic<bool> succeeds = true;
    std::atomic<int> returned = 0;

    std::function<bool(const QStringList&)> sync()
    {
        return [this](const QStringList& given) {
            {
                QMutexLocker lock(&mutex);
                files.append(given);
                last = given;
                threads.append(QThread::currentThread());
            }
            if (holding && !held.tryAcquire(1, 10000))
                return false;
            const bool outcome = succeeds.load();
            ++returned;
            return outcome;
        };
    }
    QStringList synced()
    {
        QMutexLocker lock(&mutex);
        return files;
    }
    int calls()
    {
        QMutexLocker lock(&mutex);
        return int(threads.size());
    }
    QStringList lastCall()
    {
        QMutexLocker lock(&mutex);
        return last;
    }
};

QJsonObject readIndex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
}  // namespace

class HttpMetaCacheTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<HttpMetaCache> m_cache;
    qint64 m_now = g_fileTime;

    QString indexPath() const { return m_dir.filePath("metacache"); }
    QString baseFolder() const { return m_dir.filePath("cache"); }

    void makeCache()
    {
        m_cache = std::make_unique<HttpMetaCache>(indexPath());
        m_cache->addBase("general", baseFolder());
        m_cache->addBase("meta", m_dir.filePath("meta"));
        m_cache->setClock([this] { return m_now; });
    }

    // A downloaded file recorded the way a cache download records it.
    MetaEntry::Ptr store(const QString& path,
                         const QByteArray& content,
                         qint64 maxAge,
                         qint64 currentAge = 0,
                         bool eternal = false)
    {
        MetaEntry::Ptr entry = written(path, content, maxAge, currentAge, eternal);
        m_cache->updateEntry(entry);
        return entry;
    }

    // The same for a spare copy, `newBytes` of it written just now.
    MetaEntry::Ptr storeSpare(const QString& path, const QByteArray& content, qint64 newBytes)
    {
        MetaEntry::Ptr entry = written(path, content, 3600);
        m_cache->recordSpareCopy(entry, newBytes);
        return entry;
    }

    MetaEntry::Ptr written(const QString& path,
                           const QByteArray& content,
                           qint64 maxAge,
                           qint64 currentAge = 0,
                           bool eternal = false)
    {
        MetaEntry::Ptr entry = resolveHere(*m_cache, "general", path);
        writeFixtureFile(entry->getFullPath(), content);
        setModified(entry->getFullPath(), g_fileTime);
        entry->setMD5Sum(md5Of(content));
        entry->setETag("\"tag\"");
        entry->setLocalChangedTimestamp(g_fileTime * 1000);
        entry->setMaximumAge(maxAge);
        entry->setCurrentAge(currentAge);
        entry->makeEternal(eternal);
        entry->setStale(false);
        return entry;
    }

    // The cache's end syncs through the probe too: the probe lets go, and the cache's last save lands before the
    // probe goes.
    auto endingWith(FileSyncProbe& probe)
    {
        return qScopeGuard([this, &probe] {
            probe.holding = false;
            probe.held.release(8);
            m_cache.reset();
            QVERIFY(DurableWrites::waitForAll(10000));
        });
    }

    // A sync's answer reaches the cache on this thread only after the sync has returned on the pool.
    static void takeAnswersFromThePool()
    {
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QCoreApplication::sendPostedEvents();
    }

    // Records f0-f15, one batch's worth, and holds the sync alongside they start: true once it waits.
    // Records f<from>.json up to f<to - 1>.json, each fresh for an hour.
    void storeNumbered(int from, int to)
    {
        for (int i = from; i < to; ++i)
            store(QString("f%1.json").arg(i), QByteArray::number(i), 3600);
    }

    bool startHeldBatchAlongside(FileSyncProbe& probe)
    {
        probe.holding = true;
        m_cache->setFileSync(probe.sync());
        storeNumbered(0, 16);
        return QTest::qWaitFor([&] { return probe.calls() == 1; }, 5000);
    }

    // The first 16 files go alongside through the probe; true once that sync has returned.
    bool firstBatchAlongsideReturns(FileSyncProbe& probe)
    {
        m_cache->setFileSync(probe.sync());
        storeNumbered(0, 16);
        return QTest::qWaitFor([&] { return probe.returned.load() == 1; }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_now = g_fileTime;
        makeCache();
    }
    void cleanup()
    {
        m_cache.reset();
        QVERIFY(DurableWrites::waitForAll(10000));
    }

    void unknownFileGivesStaleEntryWhereTheDownloadGoes()
    {
        const MetaEntry::Ptr entry = resolveHere(*m_cache, "general", "sub/index.json");
        QVERIFY(entry->isStale());
        QCOMPARE(entry->getBaseId(), "general");
        QCOMPARE(entry->getBasePath(), baseFolder());
        QCOMPARE(entry->getRelativePath(), "sub/index.json");
        QCOMPARE(entry->getFullPath(), baseFolder() + "/sub/index.json");
    }

    void invalidCharactersBecomeHyphens()
    {
        store("a-b-.json", "x", 3600);
        const MetaEntry::Ptr entry = resolveHere(*m_cache, "general", "a:b?.json");
        QCOMPARE(entry->getRelativePath(), "a-b-.json");
        QVERIFY(!entry->isStale());
    }

    void pathsNeverLeaveTheirBase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent") << "../escape.txt";
        QTest::newRow("nested parent") << "a/../../escape.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("backslash parent") << "..\\escape.txt";
        QTest::newRow("encoded parent") << "%2e%2e/escape.txt";
        QTest::newRow("encoded upper case") << "a/%2E%2E/%2E%2E/escape.txt";
        QTest::newRow("encoded slash") << "..%2fescape.txt";
        QTest::newRow("drive letter") << "C/../../x";
    }
    void pathsNeverLeaveTheirBase()
    {
        QFETCH(QString, path);
        const MetaEntry::Ptr entry = resolveHere(*m_cache, "general", path);
        QVERIFY(entry->isStale());
        QVERIFY(entry->getFullPath().isEmpty());
        entry->setStale(false);
        QVERIFY(!m_cache->updateEntry(entry));
    }

    void freshnessCountsFromTheFileTime_data()
    {
        QTest::addColumn<qint64>("secondsLater");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("just written") << qint64(0) << true;
        QTest::newRow("last fresh second") << qint64(2999) << true;
        QTest::newRow("first stale second") << qint64(3000) << false;
    }
    void freshnessCountsFromTheFileTime()
    {
        QFETCH(qint64, secondsLater);
        QFETCH(bool, fresh);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600, 600);
        m_now = g_fileTime + secondsLater;
        const MetaEntry::Ptr entry = resolveHere(*m_cache, "general", "f.json");
        QCOMPARE(!entry->isStale(), fresh);
        QCOMPARE(entry == stored, fresh);
        // A stale answer drops the old entry from the index.
        QCOMPARE(m_cache->getEntry("general", "f.json") != nullptr, fresh);
    }

    void zeroMaximumAgeIsStaleAtOnce()
    {
        store("f.json", "content", 0);
        QVERIFY(resolveHere(*m_cache, "general", "f.json")->isStale());
    }

    void eternalEntriesIgnoreTheirAges()
    {
        store("f.json", "content", 0, 99999, true);
        m_now = g_fileTime + 10 * 365 * 86400;
        QVERIFY(!resolveHere(*m_cache, "general", "f.json")->isStale());
    }

    void droppedWhenTheFileIsGoneOrDifferent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("file deleted") << "delete";
        QTest::newRow("other etag expected") << "etag";
    }
    void droppedWhenTheFileIsGoneOrDifferent()
    {
        QFETCH(QString, change);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        QString expectedETag;
        if (change == "delete")
            QFile::remove(stored->getFullPath());
        else
            expectedETag = "\"new\"";
        QVERIFY(resolveHere(*m_cache, "general", "f.json", expectedETag)->isStale());
        QVERIFY(!m_cache->getEntry("general", "f.json"));
    }

    // A file touched since it was recorded is not read here, whatever its content: it is answered stale with
    // what the cache knows of it, for its request to revalidate, and the index keeps the entry with its ETag.
    void aTouchedFileIsRevalidatedWithWhatIsKnown_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("content the same") << QByteArray("content");
        QTest::newRow("content changed") << QByteArray("other content");
    }
    void aTouchedFileIsRevalidatedWithWhatIsKnown()
    {
        QFETCH(QByteArray, content);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        writeFixtureFile(stored->getFullPath(), content);
        setModified(stored->getFullPath(), g_fileTime + 5);
        const MetaEntry::Ptr answered = resolveHere(*m_cache, "general", "f.json");
        QVERIFY(answered != stored);
        QVERIFY(answered->isStale());
        QCOMPARE(answered->getFullPath(), stored->getFullPath());
        QCOMPARE(answered->getETag(), QString("\"tag\""));
        QCOMPARE(answered->getMD5Sum(), md5Of("content"));
        QCOMPARE(answered->getLocalChangedTimestamp(), g_fileTime * 1000);
        QCOMPARE(m_cache->getEntry("general", "f.json"), stored);
        QVERIFY(!stored->isStale());
    }

    // The answers of a look-up whose files are looked at on the pool, in the order asked; empty when none came.
    QList<MetaEntry::Ptr> resolvedOnThePool(const QList<HttpMetaCache::Lookup>& lookups,
                                            const std::function<void()>& meanwhile = {})
    {
        std::optional<QList<MetaEntry::Ptr>> answer;
        m_cache->resolveEntries(lookups, this, [&answer](const QList<MetaEntry::Ptr>& entries) { answer = entries; });
        if (meanwhile)
            meanwhile();
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 10000))
            return {};
        return *answer;
    }

    // The same answers as a look-up on the spot, with the files looked at off the GUI thread: the check fails
    // the test at any look on it.
    void lookUpsOnThePoolAnswerAsTheCacheDoes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as recorded") << "none" << true << true;
        QTest::newRow("file deleted") << "delete" << false << false;
        QTest::newRow("file touched") << "touch" << false << true;
        QTest::newRow("too old") << "age" << false << false;
        QTest::newRow("other etag expected") << "etag" << false << false;
        QTest::newRow("nothing recorded") << "unrecorded" << false << false;
    }
    void lookUpsOnThePoolAnswerAsTheCacheDoes()
    {
        QFETCH(QString, change);
        QFETCH(bool, fresh);
        QFETCH(bool, kept);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        const MetaEntry::Ptr other = store("other.json", "other", 3600);
        QString expectedETag;
        if (change == "delete") {
            QVERIFY(QFile::remove(stored->getFullPath()));
        } else if (change == "touch") {
            setModified(stored->getFullPath(), g_fileTime + 5);
        } else if (change == "age") {
            m_now = g_fileTime + 3600;
        } else if (change == "etag") {
            expectedETag = "\"new\"";
        }
        const QString asked = change == "unrecorded" ? "never.json" : "f.json";
        const QList<MetaEntry::Ptr> entries =
            resolvedOnThePool({{"general", asked, expectedETag}, {"general", "other.json", {}}});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(!entries[0]->isStale(), fresh);
        QCOMPARE(entries[0] == stored, fresh);
        QCOMPARE(entries[0]->getFullPath(), QDir(baseFolder()).filePath(asked));
        QCOMPARE(m_cache->getEntry("general", asked) == stored, kept);
        if (change == "touch")
            QCOMPARE(entries[0]->getETag(), QString("\"tag\""));
        QCOMPARE(entries[1] == other, change != "age");
    }

    // The index may change while the files are looked at: an entry recorded anew stands, one evicted is gone.
    void lookUpsOnThePoolAnswerTheIndexOfTheirEnd_data()
    {
        QTest::addColumn<bool>("recordedAnew");
        QTest::newRow("recorded anew") << true;
        QTest::newRow("evicted") << false;
    }
    void lookUpsOnThePoolAnswerTheIndexOfTheirEnd()
    {
        QFETCH(bool, recordedAnew);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        QVERIFY(QFile::remove(stored->getFullPath()));
        MetaEntry::Ptr anew;
        const QList<MetaEntry::Ptr> entries = resolvedOnThePool({{"general", "f.json", {}}}, [&] {
            if (recordedAnew) {
                anew = store("f.json", "new content", 3600);
                return;
            }
            m_cache->evictAll(this, [](bool) {});
        });
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0] == anew, recordedAnew);
        QCOMPARE(entries[0]->isStale(), !recordedAnew);
        QCOMPARE(m_cache->getEntry("general", "f.json"), recordedAnew ? anew : MetaEntry::Ptr());
    }

    void lookUpsOnThePoolEndWithTheirReceiver()
    {
        store("f.json", "content", 3600);
        auto receiver = std::make_unique<QObject>();
        bool answered = false;
        m_cache->resolveEntries({{"general", "f.json", {}}}, receiver.get(),
                                [&answered](const QList<MetaEntry::Ptr>&) { answered = true; });
        receiver.reset();
        QTest::qWait(200);
        QVERIFY(!answered);
    }

    // Without a look at the file: a stale copy carrying what the index knows, the index's own entry untouched;
    // what is too old or unknown comes without validators.
    void revalidationEntriesLeaveTheIndexAsItIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("validators");
        QTest::newRow("as recorded") << "none" << true;
        QTest::newRow("file deleted") << "delete" << true;
        QTest::newRow("too old") << "age" << false;
        QTest::newRow("nothing recorded") << "unrecorded" << false;
    }
    void revalidationEntriesLeaveTheIndexAsItIs()
    {
        QFETCH(QString, change);
        QFETCH(bool, validators);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        if (change == "delete")
            QVERIFY(QFile::remove(stored->getFullPath()));
        else if (change == "age")
            m_now = g_fileTime + 3600;
        const QString asked = change == "unrecorded" ? "never.json" : "f.json";
        const MetaEntry::Ptr entry = m_cache->revalidationEntry("general", asked);
        QVERIFY(entry != stored);
        QVERIFY(entry->isStale());
        QCOMPARE(entry->getFullPath(), QDir(baseFolder()).filePath(asked));
        QCOMPARE(entry->getETag().isEmpty(), !validators);
        QVERIFY(!stored->isStale());
        QCOMPARE(m_cache->getEntry("general", "f.json") == stored, change != "age");
    }

    void updateRefusesUnknownBaseAndStaleEntries()
    {
        MetaEntry::Ptr unknown = m_cache->staleEntry("nope", "a");
        unknown->setStale(false);
        QVERIFY(!m_cache->updateEntry(unknown));
        QVERIFY(!m_cache->updateEntry(m_cache->staleEntry("general", "a")));
        QVERIFY(!m_cache->getEntry("general", "a"));
    }

    void firstRegisteredFolderWins()
    {
        m_cache->addBase("general", m_dir.filePath("elsewhere"));
        QCOMPARE(m_cache->getBasePath("general"), baseFolder());
        QCOMPARE(m_cache->getBasePath("unknown"), QString());
    }

    void indexRoundTrip()
    {
        store("b.json", "bbb", 3600, 12);
        store("a.json", "aaa", 0, 0, true);
        const MetaEntry::Ptr evicted = store("c.json", "ccc", 3600);
        QVERIFY(m_cache->evictEntry(evicted));
        QVERIFY(saveNow(m_cache.get()));

        const QJsonObject root = readIndex(indexPath());
        QCOMPARE(root.value("version").toString(), "1");
        const QJsonArray entries = root.value("entries").toArray();
        QCOMPARE(entries.size(), 2);
        const QJsonObject eternal = entries[0].toObject();
        QCOMPARE(eternal.value("path").toString(), "a.json");
        QCOMPARE(eternal.value("eternal").toBool(), true);
        QVERIFY(!eternal.contains("max_age"));
        const QJsonObject timed = entries[1].toObject();
        QCOMPARE(timed.value("path").toString(), "b.json");
        QCOMPARE(timed.value("md5sum").toString(), md5Of("bbb"));
        QCOMPARE(timed.value("etag").toString(), "\"tag\"");
        QCOMPARE(timed.value("max_age").toDouble(), 3600.0);
        QCOMPARE(timed.value("current_age").toDouble(), 12.0);
        QCOMPARE(timed.value("last_changed_timestamp").toDouble(), double(g_fileTime * 1000));
        QVERIFY(!timed.contains("eternal"));
        QVERIFY(!timed.contains("remote_changed_timestamp"));

        m_cache.reset();
        makeCache();
        loadHere(*m_cache);
        const MetaEntry::Ptr loaded = resolveHere(*m_cache, "general", "b.json");
        QVERIFY(!loaded->isStale());
        QCOMPARE(loaded->getCurrentAge(), 12);
        QVERIFY(resolveHere(*m_cache, "general", "a.json")->isEternal());
        QVERIFY(resolveHere(*m_cache, "general", "c.json")->isStale());
    }

    // The index is made on the pool from copies of the entries as they were when the save was asked: what
    // changes on this thread meanwhile waits for the next save, and every field reads back as it was.
    void indexMadeOnThePoolHoldsTheEntriesOfItsMoment()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        probe.holding = true;
        m_cache->setFileSync(probe.sync());
        const MetaEntry::Ptr timed = written("timed.json", "ttt", 86400, 77);
        timed->setRemoteChangedTimestamp("Mon, 01 Jan 2024 00:00:00 GMT");
        timed->setLocalChangedTimestamp(qint64(1) << 42);
        QVERIFY(m_cache->updateEntry(timed));
        const MetaEntry::Ptr eternal = store(QString::fromUtf8("ünïcode \"quoted\".png"), "eee", 0, 0, true);
        const MetaEntry::Ptr evicted = store("evicted.json", "vvv", 60);
        QSignalSpy saved(m_cache.get(), &HttpMetaCache::indexSaved);
        m_cache->SaveNow();
        QTRY_COMPARE_WITH_TIMEOUT(probe.calls(), 1, 5000);

        timed->setETag("\"changed\"");
        timed->setMaximumAge(1);
        QVERIFY(m_cache->evictEntry(evicted));
        store("later.json", "lll", 60);
        probe.holding = false;
        probe.held.release();
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.first().first().toBool(), true);

        // Read by another cache: this one's own end saves again.
        HttpMetaCache reread(indexPath());
        reread.addBase("general", baseFolder());
        loadHere(reread);
        const MetaEntry::Ptr loadedTimed = reread.getEntry("general", "timed.json");
        QVERIFY(loadedTimed);
        QCOMPARE(loadedTimed->getETag(), "\"tag\"");
        QCOMPARE(loadedTimed->getMaximumAge(), 86400);
        QCOMPARE(loadedTimed->getCurrentAge(), 77);
        QCOMPARE(loadedTimed->getMD5Sum(), md5Of("ttt"));
        QCOMPARE(loadedTimed->getLocalChangedTimestamp(), qint64(1) << 42);
        QCOMPARE(loadedTimed->getRemoteChangedTimestamp(), "Mon, 01 Jan 2024 00:00:00 GMT");
        QVERIFY(!loadedTimed->isEternal());
        const MetaEntry::Ptr loadedEternal = reread.getEntry("general", eternal->getRelativePath());
        QVERIFY(loadedEternal);
        QVERIFY(loadedEternal->isEternal());
        QCOMPARE(loadedEternal->getMD5Sum(), md5Of("eee"));
        QVERIFY(reread.getEntry("general", "evicted.json"));
        QVERIFY(!reread.getEntry("general", "later.json"));
    }

    void destructorSaves()
    {
        store("b.json", "bbb", 3600);
        QVERIFY(!QFile::exists(indexPath()));
        m_cache.reset();
        QVERIFY(DurableWrites::waitForAll(10000));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);
    }

    // When the application is about to quit, the entries still waiting for quiet are handed over at once, so the
    // end's first wait lands them whatever else the pool is doing, before the cache itself goes.
    void entriesWaitingForQuietAreSavedWhenTheApplicationIsAboutToQuit()
    {
        store("a.json", "aaa", 3600);
        QVERIFY(saveNow(m_cache.get()));
        for (int i = 0; i < 5; ++i)
            store(QString("last%1.json").arg(i), "new", 3600);
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);

        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(DurableWrites::waitForAll(10000));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 6);
        // Nothing waits any more: a later quit has nothing to hand over.
        QCOMPARE(m_cache->findChild<QTimer*>()->isActive(), false);
    }

    // The disk sync runs on the pool: saving returns before it, the index is written only after it, and
    // only once it succeeded.
    void saveSyncsOffTheCallersThreadBeforeWriting()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        probe.holding = true;
        m_cache->setFileSync(probe.sync());
        store("b.json", "bbb", 3600);
        QSignalSpy saved(m_cache.get(), &HttpMetaCache::indexSaved);
        m_cache->SaveNow();
        QTRY_COMPARE_WITH_TIMEOUT(probe.synced(), QStringList{baseFolder() + "/b.json"}, 5000);
        QVERIFY(saved.isEmpty());
        QVERIFY(!QFile::exists(indexPath()));
        QVERIFY(probe.threads.first() != QThread::currentThread());
        probe.held.release();
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);
    }

    void failedSyncKeepsTheOldIndexAndSyncsAgainNextTime()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        m_cache->setFileSync(probe.sync());
        store("a.json", "aaa", 3600);
        QVERIFY(saveNow(m_cache.get()));
        store("b.json", "bbb", 3600);
        probe.succeeds = false;
        QVERIFY(!saveNow(m_cache.get()));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);
        // Nothing new was written, but the files of the failed save still wait for their sync.
        probe.succeeds = true;
        QVERIFY(saveNow(m_cache.get()));
        QCOMPARE(probe.synced(),
                 (QStringList{baseFolder() + "/a.json", baseFolder() + "/b.json", baseFolder() + "/b.json"}));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 2);
        // With nothing written since, no file needs syncing.
        QVERIFY(saveNow(m_cache.get()));
        QCOMPARE(probe.synced().size(), 3);
    }

    // Many recorded files are synced alongside, one sync at a time and before any save; the save syncs only the
    // files no batch put on disk, so a batch that fails leaves all of its files to the save.
    void manyRecordedFilesAreSyncedAlongside_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("alongsideSucceeds");
        QTest::addColumn<int>("syncsAlongside");
        QTest::addColumn<int>("savedFiles");
        QTest::newRow("too few for one") << 15 << true << 0 << 15;
        QTest::newRow("one batch") << 16 << true << 1 << 0;
        QTest::newRow("one batch and a few more") << 20 << true << 1 << 4;
        QTest::newRow("more while one runs") << 40 << true << 2 << 0;
        QTest::newRow("failed alongside") << 16 << false << 1 << 16;
    }
    void manyRecordedFilesAreSyncedAlongside()
    {
        QFETCH(int, files);
        QFETCH(bool, alongsideSucceeds);
        QFETCH(int, syncsAlongside);
        QFETCH(int, savedFiles);
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        probe.succeeds = alongsideSucceeds;
        m_cache->setFileSync(probe.sync());
        storeNumbered(0, files);
        QTRY_COMPARE_WITH_TIMEOUT(probe.returned.load(), syncsAlongside, 5000);
        // A batch that ends brings no save: there is no index yet.
        takeAnswersFromThePool();
        QCOMPARE(probe.calls(), syncsAlongside);
        QVERIFY(!QFile::exists(indexPath()));
        QVERIFY(!probe.threads.contains(QThread::currentThread()));
        const QStringList alongside = probe.synced();
        probe.succeeds = true;
        QVERIFY(saveNow(m_cache.get()));
        QCOMPARE(probe.calls(), syncsAlongside + (savedFiles > 0 ? 1 : 0));
        const QStringList saved = probe.synced().mid(alongside.size());
        QCOMPARE(saved.size(), savedFiles);
        // Every file reached a sync that succeeded before the index named it.
        QSet<QString> onDisk(saved.cbegin(), saved.cend());
        if (alongsideSucceeds)
            onDisk += QSet<QString>(alongside.cbegin(), alongside.cend());
        QCOMPARE(onDisk.size(), files);
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), files);
    }

    // Files that keep coming soon after a sync alongside started wait for the next one together, however many
    // batches' worth they are: each sync of a file system holds up the files created meanwhile.
    void filesComingSoonAfterASyncAlongsideWaitTogether()
    {
        qint64 nowMs = 1000;
        m_cache->setChangeClock([&nowMs] { return nowMs; });
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        QVERIFY(firstBatchAlongsideReturns(probe));
        // Each file comes after the last batch's end has been heard of, as a download's do.
        for (int i = 16; i < 80; ++i) {
            nowMs += 1;
            takeAnswersFromThePool();
            store(QString("f%1.json").arg(i), QByteArray::number(i), 3600);
        }
        QTest::qWait(150);
        QCOMPARE(probe.calls(), 1);
        nowMs += 100;
        QTRY_COMPARE_WITH_TIMEOUT(probe.calls(), 2, 5000);
        QCOMPARE(probe.lastCall().size(), 64);
    }

    // A save takes the files still waiting for the next sync alongside: syncing them alongside after it would only
    // hold up the save's own sync of them.
    void aSaveTakesTheFilesWaitingForTheNextSyncAlongside()
    {
        qint64 nowMs = 1000;
        m_cache->setChangeClock([&nowMs] { return nowMs; });
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        QVERIFY(firstBatchAlongsideReturns(probe));
        takeAnswersFromThePool();
        storeNumbered(16, 40);
        QVERIFY(saveNow(m_cache.get()));
        QCOMPARE(probe.calls(), 2);
        QCOMPARE(probe.lastCall().size(), 24);
        nowMs += 1000;
        QTest::qWait(150);
        takeAnswersFromThePool();
        QCOMPARE(probe.calls(), 2);
        // The files recorded after the save still go alongside.
        storeNumbered(40, 56);
        QTRY_COMPARE_WITH_TIMEOUT(probe.calls(), 3, 5000);
        QCOMPARE(probe.lastCall().size(), 16);
    }

    // A file recorded again while a batch that took it runs may have new data the batch missed: the save syncs it
    // all the same.
    void aFileRecordedAgainDuringItsBatchIsLeftToTheSave()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        QVERIFY(startHeldBatchAlongside(probe));
        store("f0.json", "new", 3600);
        storeNumbered(16, 31);
        // The first batch lands; the second, started from its end, fails.
        probe.held.release();
        QTRY_COMPARE_WITH_TIMEOUT(probe.calls(), 2, 5000);
        probe.succeeds = false;
        probe.held.release();
        QTRY_COMPARE_WITH_TIMEOUT(probe.returned.load(), 2, 5000);
        probe.holding = false;
        probe.succeeds = true;
        QVERIFY(saveNow(m_cache.get()));
        QStringList expected{baseFolder() + "/f0.json"};
        for (int i = 16; i < 31; ++i)
            expected.append(baseFolder() + QString("/f%1.json").arg(i));
        QStringList saved = probe.lastCall();
        saved.sort();
        expected.sort();
        QCOMPARE(saved, expected);
    }

    // A sync alongside may end after the cache is gone (a slow disk as the launcher closes): its end is dropped,
    // and the cache's last save still names every file.
    void aSyncAlongsideThatOutlivesTheCacheEndsQuietly()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        QVERIFY(startHeldBatchAlongside(probe));
        m_cache.reset();
        // The batch alongside and the last save, which waits for it.
        probe.held.release(2);
        QTRY_COMPARE_WITH_TIMEOUT(probe.returned.load(), 2, 5000);
        QVERIFY(DurableWrites::waitForAll(10000));
        // The batch's end arrives with no cache to tell.
        QTest::qWait(50);
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 16);
    }

    // Spare copies wait for the save: no batch alongside takes them, and until the save's sync their bytes count
    // as deferred, so that no sync of a whole file system writes them on someone else's path.
    void spareCopiesWaitForTheSave()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        m_cache->setFileSync(probe.sync());
        const qint64 before = StagedBatch::deferredData();
        QStringList spare;
        for (int i = 0; i < 20; ++i) {
            storeSpare(QString("s%1.jar").arg(i), "spare", 1000);
            spare.append(baseFolder() + QString("/s%1.jar").arg(i));
        }
        storeNumbered(0, 16);
        QTRY_COMPARE_WITH_TIMEOUT(probe.returned.load(), 1, 5000);
        takeAnswersFromThePool();
        QStringList alongside = probe.synced();
        alongside.sort();
        QCOMPARE(alongside.size(), 16);
        QVERIFY(alongside.first().endsWith("/f0.json"));
        QCOMPARE(StagedBatch::deferredData() - before, 20 * 1000);

        // Written anew, a file's old bytes are replaced; confirmed unchanged, it keeps them; recorded as a
        // plain download, it goes alongside and is deferred no longer.
        storeSpare("s0.jar", "spare", 400);
        storeSpare("s1.jar", "spare", 0);
        store("s2.jar", "spare", 3600);
        QCOMPARE(StagedBatch::deferredData() - before, 18 * 1000 + 400);

        QVERIFY(saveNow(m_cache.get()));
        QStringList saved = probe.lastCall();
        saved.sort();
        spare.sort();
        QCOMPARE(saved, spare);
        QCOMPARE(StagedBatch::deferredData(), before);
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 36);
    }

    // Nothing would ever sync the spare copies of a cache without an index, so they are not counted.
    void spareCopiesOfAnUnsavedCacheAreNotDeferred()
    {
        m_cache = std::make_unique<HttpMetaCache>();
        m_cache->addBase("general", baseFolder());
        const qint64 before = StagedBatch::deferredData();
        storeSpare("s.jar", "spare", 1000);
        QVERIFY(m_cache->getEntry("general", "s.jar"));
        QCOMPARE(StagedBatch::deferredData(), before);
    }

    // A save asked for while one runs follows it with what the cache holds then; the cache's end waits for
    // the running one and writes the last state itself.
    void savesAskedWhileOneRunsFollowIt_data()
    {
        QTest::addColumn<bool>("destroyWhileRunning");
        QTest::newRow("both run") << false;
        QTest::newRow("cache ends meanwhile") << true;
    }
    void savesAskedWhileOneRunsFollowIt()
    {
        QFETCH(bool, destroyWhileRunning);
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        probe.holding = true;
        m_cache->setFileSync(probe.sync());
        store("a.json", "aaa", 3600);
        QSignalSpy saved(m_cache.get(), &HttpMetaCache::indexSaved);
        m_cache->SaveNow();
        QTRY_COMPARE_WITH_TIMEOUT(probe.synced().size(), 1, 5000);
        store("b.json", "bbb", 3600);
        m_cache->SaveNow();
        if (destroyWhileRunning) {
            // The end syncs the files of both saves again: it will not hear whether they got there.
            probe.held.release(3);
            m_cache.reset();
            QVERIFY(DurableWrites::waitForAll(10000));
        } else {
            probe.held.release();
            QTRY_COMPARE_WITH_TIMEOUT(probe.synced().size(), 2, 5000);
            probe.held.release();
            QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 10000);
        }
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 2);
    }

    // The cache's end hands its last save to the pool: a disk that is slow to sync does not hold it up.
    void destructorLeavesTheSyncToThePool()
    {
        FileSyncProbe probe;
        const auto ending = endingWith(probe);
        probe.holding = true;
        m_cache->setFileSync(probe.sync());
        store("b.json", "bbb", 3600);
        QElapsedTimer took;
        took.start();
        m_cache.reset();
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(probe.synced(), QStringList{baseFolder() + "/b.json"}, 5000);
        QVERIFY(!QFile::exists(indexPath()));
        probe.held.release();
        QVERIFY(DurableWrites::waitForAll(10000));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);
    }

    // A file removed after it was stored has nothing left to sync; the save goes on.
    void goneFilesDoNotStopTheSave()
    {
        const MetaEntry::Ptr gone = store("gone.json", "ggg", 3600);
        store("kept.json", "kkk", 3600);
        QVERIFY(QFile::remove(gone->getFullPath()));
        QVERIFY(saveNow(m_cache.get()));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 2);
    }

    // The very coarse save timer counts whole seconds and may fire half a second early; when the cache is not
    // quiet yet, the rest it waits must not round to nothing, or the timer fires again at once, over and over.
    void quietCheckWaitsAtLeastASecond()
    {
        qint64 nowMs = 0;
        m_cache->setChangeClock([&nowMs] { return nowMs; });
        m_cache->setSaveDelay(1000);
        auto* timer = m_cache->findChild<QTimer*>();
        QVERIFY(timer);
        int firings = 0;
        connect(timer, &QTimer::timeout, this, [&firings] { ++firings; });
        store("a.json", "aaa", 3600);
        // Whenever the timer fires, the last change was 900 ms ago: 100 ms short of quiet.
        nowMs = 900;
        QTest::qWait(3000);
        QVERIFY2(firings >= 1 && firings <= 6, qPrintable(QString::number(firings)));
        QVERIFY(!QFile::exists(indexPath()));

        QSignalSpy saved(m_cache.get(), &HttpMetaCache::indexSaved);
        nowMs = 1000;
        QVERIFY(saved.wait(5000));
        QCOMPARE(readIndex(indexPath()).value("entries").toArray().size(), 1);
    }

    void unusableIndexLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("later version") << QByteArray(
            R"({"version":"2","entries":[{"base":"general","path":"f.json"}]})");
        QTest::newRow("no version") << QByteArray(R"({"entries":[{"base":"general","path":"f.json"}]})");
        QTest::newRow("not json") << QByteArray("{\"version\":");
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("unknown base") << QByteArray(R"({"version":"1","entries":[{"base":"gone","path":"f.json"}]})");
        QTest::newRow("escaping path") << QByteArray(
            R"({"version":"1","entries":[{"base":"general","path":"../f.json"}]})");
    }
    void unusableIndexLoadsNothing()
    {
        QFETCH(QByteArray, index);
        writeFixtureFile(indexPath(), index);
        loadHere(*m_cache);
        QVERIFY(!m_cache->getEntry("general", "f.json"));
        QVERIFY(!m_cache->getEntry("general", "../f.json"));
    }

    void evictAllEmptiesEveryBase()
    {
        const MetaEntry::Ptr entry = store("deep/f.json", "content", 3600);
        writeFixtureFile(m_dir.filePath("meta/index.json"), "{}");
        QVERIFY(QFile::link(m_dir.filePath("metacache-outside"), baseFolder() + "/link"));
        writeFixtureFile(m_dir.filePath("metacache-outside"), "keep");

        QObject receiver;
        std::optional<bool> cleared;
        m_cache->evictAll(&receiver, [&cleared](bool done) { cleared = done; });
        QTRY_VERIFY(cleared.has_value());
        QVERIFY(*cleared);
        QVERIFY(saveNow(m_cache.get()));
        QVERIFY(entry->isStale());
        QVERIFY(QDir(baseFolder()).exists());
        QVERIFY(QDir(baseFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(!QFile::exists(m_dir.filePath("meta/index.json")));
        QVERIFY(QFile::exists(m_dir.filePath("metacache-outside")));
        QVERIFY(readIndex(indexPath()).value("entries").toArray().isEmpty());
    }
};

QUILL_TEST(HttpMetaCacheTest)
#include "HttpMetaCacheTest.moc"
