#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "filesystem/FileIO.h"
#include "net/HttpMetaCache.h"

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
        MetaEntry::Ptr entry = m_cache->resolveEntry("general", path);
        FS::write(entry->getFullPath(), content);
        setModified(entry->getFullPath(), g_fileTime);
        entry->setMD5Sum(md5Of(content));
        entry->setETag("\"tag\"");
        entry->setLocalChangedTimestamp(g_fileTime * 1000);
        entry->setMaximumAge(maxAge);
        entry->setCurrentAge(currentAge);
        entry->makeEternal(eternal);
        entry->setStale(false);
        m_cache->updateEntry(entry);
        return entry;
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
    void cleanup() { m_cache.reset(); }

    void unknownFileGivesStaleEntryWhereTheDownloadGoes()
    {
        const MetaEntry::Ptr entry = m_cache->resolveEntry("general", "sub/index.json");
        QVERIFY(entry->isStale());
        QCOMPARE(entry->getBaseId(), "general");
        QCOMPARE(entry->getBasePath(), baseFolder());
        QCOMPARE(entry->getRelativePath(), "sub/index.json");
        QCOMPARE(entry->getFullPath(), baseFolder() + "/sub/index.json");
    }

    void invalidCharactersBecomeHyphens()
    {
        store("a-b-.json", "x", 3600);
        const MetaEntry::Ptr entry = m_cache->resolveEntry("general", "a:b?.json");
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
        const MetaEntry::Ptr entry = m_cache->resolveEntry("general", path);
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
        const MetaEntry::Ptr entry = m_cache->resolveEntry("general", "f.json");
        QCOMPARE(!entry->isStale(), fresh);
        QCOMPARE(entry == stored, fresh);
        // A stale answer drops the old entry from the index.
        QCOMPARE(m_cache->getEntry("general", "f.json") != nullptr, fresh);
    }

    void zeroMaximumAgeIsStaleAtOnce()
    {
        store("f.json", "content", 0);
        QVERIFY(m_cache->resolveEntry("general", "f.json")->isStale());
    }

    void eternalEntriesIgnoreTheirAges()
    {
        store("f.json", "content", 0, 99999, true);
        m_now = g_fileTime + 10 * 365 * 86400;
        QVERIFY(!m_cache->resolveEntry("general", "f.json")->isStale());
    }

    void droppedWhenTheFileIsGoneOrDifferent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("file deleted") << "delete";
        QTest::newRow("content changed") << "rewrite";
        QTest::newRow("other etag expected") << "etag";
    }
    void droppedWhenTheFileIsGoneOrDifferent()
    {
        QFETCH(QString, change);
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        QString expectedETag;
        if (change == "delete")
            QFile::remove(stored->getFullPath());
        else if (change == "rewrite")
            FS::write(stored->getFullPath(), "other content");
        else
            expectedETag = "\"new\"";
        QVERIFY(m_cache->resolveEntry("general", "f.json", expectedETag)->isStale());
        QVERIFY(!m_cache->getEntry("general", "f.json"));
    }

    void touchedFileWithSameContentStaysFresh()
    {
        const MetaEntry::Ptr stored = store("f.json", "content", 3600);
        setModified(stored->getFullPath(), g_fileTime + 5);
        m_now = g_fileTime + 10;
        const MetaEntry::Ptr entry = m_cache->resolveEntry("general", "f.json");
        QCOMPARE(entry, stored);
        QCOMPARE(entry->getLocalChangedTimestamp(), (g_fileTime + 5) * 1000);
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
        m_cache->SaveNow();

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
        m_cache->Load();
        const MetaEntry::Ptr loaded = m_cache->resolveEntry("general", "b.json");
        QVERIFY(!loaded->isStale());
        QCOMPARE(loaded->getCurrentAge(), 12);
        QVERIFY(m_cache->resolveEntry("general", "a.json")->isEternal());
        QVERIFY(m_cache->resolveEntry("general", "c.json")->isStale());
    }

    void destructorSaves()
    {
        store("b.json", "bbb", 3600);
        QVERIFY(!QFile::exists(indexPath()));
        m_cache.reset();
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
        FS::write(indexPath(), index);
        m_cache->Load();
        QVERIFY(!m_cache->getEntry("general", "f.json"));
        QVERIFY(!m_cache->getEntry("general", "../f.json"));
    }

    void evictAllEmptiesEveryBase()
    {
        const MetaEntry::Ptr entry = store("deep/f.json", "content", 3600);
        FS::write(m_dir.filePath("meta/index.json"), "{}");
        QVERIFY(QFile::link(m_dir.filePath("metacache-outside"), baseFolder() + "/link"));
        FS::write(m_dir.filePath("metacache-outside"), "keep");

        QVERIFY(m_cache->evictAll());
        m_cache->SaveNow();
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
