/*
 * Checks how an asset index file is read, refused or filtered, and how its objects are then laid
 * out in folders or turned into downloads. The tests place indexes and objects with writeIndex and
 * writeObject and call AssetsUtils and AssetsIndex directly, without a server. Files are written
 * by their full path but handed over as relative ones such as assets/indexes/5.json, so the data
 * folder has to be the current directory. The fixture in m_files is made anew by init and is the
 * state the helpers and tests share.
 */
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "GameFilesFixture.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "gamefiles/AssetsUtils.h"
#include "util/MainThreadCheck.h"

namespace {
// Two well-formed hashes of 40 hex digits. They are not the digests of the bytes stored under
// them, which works here because objects on disk are judged by size.
const QString g_hashA = QString(40, 'a');
const QString g_hashB = "0123456789abcdef0123456789abcdef01234567";

// The flags form the root and the objects are inserted last, so an "objects" key among the flags
// would be replaced.
QByteArray indexJson(const QJsonObject& objects, const QJsonObject& flags = {})
{
    QJsonObject root = flags;
    root.insert("objects", objects);
    return QJsonDocument(root).toJson();
}

// The size is written as given, even when negative; a test that needs an entry without a size has
// to remove the key afterwards.
QJsonObject object(const QString& hash, qint64 size)
{
    return {{"hash", hash}, {"size", size}};
}
}  // namespace

// Reading the asset index and laying out the legacy asset folders, in a data folder that is the current one.
class AssetsIndexTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

    std::unique_ptr<GameFilesFixture> m_files;

    // The id goes into the path unchecked, so a test can also store an index under a name such as
    // "../5". A failed QVERIFY here marks the test as failed but returns just from this helper, so
    // the calling test goes on.
    void writeIndex(const QString& id, const QByteArray& json)
    {
        QVERIFY(GameFilesFixture::writeFile(m_files->path("assets/indexes/" + id + ".json"), json));
    }
    // The bytes are stored under the given hash without comparing the two, which lets tests plant
    // damaged or short objects.
    void writeObject(const QString& hash, const QByteArray& bytes)
    {
        QVERIFY(GameFilesFixture::writeFile(m_files->path("assets/objects/" + hash.left(2) + '/' + hash), bytes));
    }

private Q_SLOTS:
    void init()
    {
        // Made again before each data row, so a layout or object written by one row is not there
        // for the next.
        m_files = std::make_unique<GameFilesFixture>();
        QVERIFY(m_files->isValid());
    }
    void cleanup() { m_files.reset(); }

    void readsObjectsAndFlags()
    {
        // Besides plain entries, the index holds things a reader has to tolerate: an extra key in
        // an entry, an unknown flag, and a path with ".." that still stays inside the folder once
        // cleaned.
        writeIndex("5", indexJson({{"b/sound.ogg", object(g_hashB, 12)},
                                   {"a/same.png", QJsonObject{{"hash", g_hashA}, {"size", 3}, {"extra", 1}}},
                                   {"a/../cleaned.txt", object(g_hashA, 3)}},
                                  {{"virtual", true}, {"unknown", "ignored"}}));
        AssetsIndex index;
        QVERIFY(AssetsUtils::loadAssetsIndexJson("5", "assets/indexes/5.json", index));
        QCOMPARE(index.id, QString("5"));
        QVERIFY(index.isVirtual);
        // A flag that the file does not mention reads as false.
        QVERIFY(!index.mapToResources);
        // The keys come back sorted and exactly as written: "a/../cleaned.txt" is accepted but not
        // shortened to "cleaned.txt".
        QCOMPARE(index.objects.keys(), QStringList({"a/../cleaned.txt", "a/same.png", "b/sound.ogg"}));
        QCOMPARE(index.objects.value("b/sound.ogg").hash, g_hashB);
        QCOMPARE(index.objects.value("b/sound.ogg").size, 12);
        QCOMPARE(index.objects.value("b/sound.ogg").getLocalPath(), "assets/objects/01/" + g_hashB);
    }

    void refusesBrokenOrUnsafeIndexes_data()
    {
        QTest::addColumn<QString>("id");
        // The first two rows have a valid id and broken content, the remaining ones valid content
        // and a bad id, so each row has a single reason to fail.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << "5" << QByteArray("{ not json");
        QTest::newRow("root is an array") << "5" << QByteArray("[]");
        QTest::newRow("id climbs") << "../5" << indexJson({{"a.txt", object(g_hashA, 1)}});
        QTest::newRow("id is the parent folder") << ".." << indexJson({{"a.txt", object(g_hashA, 1)}});
        QTest::newRow("id is the folder itself") << "." << indexJson({{"a.txt", object(g_hashA, 1)}});
        QTest::newRow("empty id") << "" << indexJson({{"a.txt", object(g_hashA, 1)}});
    }
    void refusesBrokenOrUnsafeIndexes()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, json);
        // Stored under one fixed name whatever the id is. A bad id therefore fails for itself and
        // not because its file could not be found.
        writeIndex("stored", json);
        AssetsIndex index;
        QVERIFY(!AssetsUtils::loadAssetsIndexJson(id, "assets/indexes/stored.json", index));
    }

    // One bad entry costs only its own asset; the index and its other entries still count.
    void skipsUnsafeEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("entry");
        QTest::newRow("path climbs out") << "../../evil" << object(g_hashA, 1);
        // Begins inside the folder but cleans to "../evil", so looking at the first part of the
        // path would not be enough.
        QTest::newRow("path climbs after cleaning") << "a/../../evil" << object(g_hashA, 1);
        QTest::newRow("absolute path") << "/tmp/evil" << object(g_hashA, 1);
        // Refused on systems too where a backslash is an ordinary character in a file name.
        QTest::newRow("backslash climb") << "..\\evil" << object(g_hashA, 1);
        QTest::newRow("empty path") << "" << object(g_hashA, 1);
        QTest::newRow("hash climbs") << "a.txt" << object("../x", 1);
        // This row and the next break one condition each: 39 valid digits fail by length, 40 times
        // "g" fails by digit.
        QTest::newRow("hash too short") << "a.txt" << object(QString(39, 'a'), 1);
        QTest::newRow("hash not hex") << "a.txt" << object(QString(40, 'g'), 1);
        QTest::newRow("empty hash") << "a.txt" << object("", 1);
        QTest::newRow("no hash") << "a.txt" << QJsonObject{{"size", 1}};
    }
    void skipsUnsafeEntries()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, entry);
        // The good entry beside the bad one shows that reading goes on, and the virtual flag shows
        // that the index's own settings survive as well.
        writeIndex("5", indexJson({{path, entry}, {"good/b.ogg", object(g_hashB, 2)}}, {{"virtual", true}}));
        // Also a demand: the test fails if no warning ending in "(skipping)" is logged, so an
        // entry cannot be dropped silently.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\(skipping\\)$"));
        AssetsIndex index;
        QVERIFY(AssetsUtils::loadAssetsIndexJson("5", "assets/indexes/5.json", index));
        QCOMPARE(index.objects.keys(), QStringList{"good/b.ogg"});
        QVERIFY(index.isVirtual);
    }

    // The size is refused before a byte is read: the file may be anything the folder holds.
    void outsizedIndexIsRefused()
    {
        writeIndex("big", indexJson({{"a.txt", object(g_hashA, 1)}}, {{"map_to_resources", true}}));
        QFile file(m_files->path("assets/indexes/big.json"));
        // Grows the file to 33554433 bytes, one more than 32 MiB. The bytes added behind the JSON
        // would spoil parsing too, so the expected message is what shows that the size was the
        // reason.
        QVERIFY(file.resize(qint64(32) * 1024 * 1024 + 1));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to read assets index file.*is larger than"));
        AssetsIndex index;
        QVERIFY(!AssetsUtils::loadAssetsIndexJson("big", "assets/indexes/big.json", index));
        QVERIFY(index.objects.isEmpty());
        // getAssetsDir reads the file on its own and reports twice: once that the read was
        // refused, once that the index could not be loaded.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to read assets index file.*is larger than"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to load asset index file"));
        // The index asks for map_to_resources, but since it is not read the flag has no effect and
        // the virtual folder is the answer.
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir("big", "resources").path()), "assets/virtual/big");
    }

    // A failed read must leave the caller's index as it was; the id set beforehand is still there
    // afterwards.
    void missingIndexFileLeavesTheIndexUntouched()
    {
        AssetsIndex index;
        index.id = "before";
        QVERIFY(!AssetsUtils::loadAssetsIndexJson("5", "assets/indexes/none.json", index));
        QCOMPARE(index.id, QString("before"));
    }

    void assetsFolderFollowsTheFlags_data()
    {
        // The resources folder is chosen in one case: map_to_resources is set, virtual is not, and
        // the index can be read. The other combinations lead to assets/virtual/ followed by the
        // id.
        QTest::addColumn<QJsonObject>("flags");
        QTest::addColumn<bool>("writeTheIndex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("neither flag") << QJsonObject{} << true << "assets/virtual/old";
        QTest::newRow("virtual") << QJsonObject{{"virtual", true}} << true << "assets/virtual/old";
        QTest::newRow("map to resources") << QJsonObject{{"map_to_resources", true}} << true << "resources";
        QTest::newRow("both flags") << QJsonObject{{"virtual", true}, {"map_to_resources", true}} << true
                                    << "assets/virtual/old";
        // The flags of this row are not written anywhere; they stand for what the unread index
        // would have asked for.
        QTest::newRow("no index file") << QJsonObject{{"map_to_resources", true}} << false << "assets/virtual/old";
    }
    void assetsFolderFollowsTheFlags()
    {
        QFETCH(QJsonObject, flags);
        QFETCH(bool, writeTheIndex);
        QFETCH(QString, expected);
        if (writeTheIndex)
            writeIndex("old", indexJson({}, flags));
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir("old", "resources").path()), expected);
    }

    // A launch reads the layout of one index several times and keeps it; an index written again in its place
    // must be read again, even at the same size with its old modification time.
    void layoutFollowsAnIndexRewrittenInPlace_data()
    {
        // Tells which call sees the index first: loadAssetsIndexJson for the whole index, or
        // getAssetsDir for the layout alone. Both ways must notice the later change.
        QTest::addColumn<bool>("firstReadWhole");
        QTest::addColumn<bool>("sameSizeAndTime");
        QTest::newRow("layout read, grown") << false << false;
        QTest::newRow("layout read, same size and time") << false << true;
        QTest::newRow("whole index read, same size and time") << true << true;
    }
    void layoutFollowsAnIndexRewrittenInPlace()
    {
        QFETCH(bool, firstReadWhole);
        QFETCH(bool, sameSizeAndTime);
        // The blanks before the commas pad both texts to the same length, as "true" is one
        // character shorter than "false". With equal size and time, nothing but the content or
        // other file details can reveal the change.
        const QByteArray resourcesLayout = R"({"map_to_resources": true , "virtual": false, "objects": {}})";
        const QByteArray virtualLayout = sameSizeAndTime
                                             ? R"({"map_to_resources": false, "virtual": true , "objects": {}})"
                                             : R"({"virtual": true, "objects": {}})";
        // Guards the test data: an edit that upsets the padding would otherwise turn the hard case
        // into the easy one unnoticed.
        QCOMPARE(resourcesLayout.size() == virtualLayout.size(), sameSizeAndTime);
        writeIndex("old", resourcesLayout);
        const QString path = m_files->path("assets/indexes/old.json");
        // Taken before the rewrite, so that the file can be given this time again afterwards.
        const auto written = std::filesystem::last_write_time(path.toStdString());
        if (firstReadWhole) {
            AssetsIndex whole;
            QVERIFY(AssetsUtils::loadAssetsIndexJson("old", "assets/indexes/old.json", whole));
        }
        // Asked twice so that the second answer may come from a kept layout; both have to agree
        // before the file changes.
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir("old", "resources").path()), "resources");
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir("old", "resources").path()), "resources");

        QFile file(path);
        // Truncates and writes the existing file instead of replacing it with a new one, so its
        // path and identity stay the same.
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(virtualLayout), virtualLayout.size());
        // Closing flushes the buffered bytes. It has to come before the time is set back, since a
        // later write would move the time forward again.
        file.close();
        if (sameSizeAndTime) {
            std::filesystem::last_write_time(path.toStdString(), written);
            // Makes sure the file system really took the old time over; otherwise the row would
            // not test what its name says.
            QVERIFY(std::filesystem::last_write_time(path.toStdString()) == written);
        }
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir("old", "resources").path()), "assets/virtual/old");
    }

    void rebuildsTheVirtualLayoutOnce()
    {
        writeObject(g_hashA, "aaa");
        writeObject(g_hashB, "bbb");
        // Two entries share one object and so get a copy each, while the object of the last entry
        // is not on disk. That entry is left out of the layout, and the run still reports the
        // index as read.
        writeIndex("pre", indexJson({{"sounds/one.ogg", object(g_hashA, 3)},
                                     {"sounds/same.ogg", object(g_hashA, 3)},
                                     {"lang/en.lang", object(g_hashB, 3)},
                                     {"missing/source.png", object(QString(40, 'c'), 3)}},
                                    {{"virtual", true}}));
        QVERIFY(AssetsUtils::reconstructAssets("pre", "resources").indexRead);
        const QString root = m_files->path("assets/virtual/pre");
        QCOMPARE(GameFilesFixture::filesBelow(root),
                 QStringList({"lang/en.lang", "sounds/one.ogg", "sounds/same.ogg"}));
        QCOMPARE(GameFilesFixture::readFile(root + "/sounds/same.ogg"), QByteArray("aaa"));
        QCOMPARE(GameFilesFixture::readFile(root + "/lang/en.lang"), QByteArray("bbb"));

        // A second run copies nothing: a changed copy stays, and a file no longer listed is not deleted.
        QVERIFY(GameFilesFixture::writeFile(root + "/sounds/one.ogg", "edited"));
        QVERIFY(GameFilesFixture::writeFile(root + "/unlisted.txt", "x"));
        QVERIFY(AssetsUtils::reconstructAssets("pre", "resources").indexRead);
        QCOMPARE(GameFilesFixture::readFile(root + "/sounds/one.ogg"), QByteArray("edited"));
        QVERIFY(QFile::exists(root + "/unlisted.txt"));
        // The resources folder passed in is left alone for a virtual index; it is not even
        // created.
        QVERIFY(!QFile::exists(m_files->path("resources")));
    }

    void rebuildsTheResourcesLayout()
    {
        writeObject(g_hashA, "aaa");
        writeIndex("old", indexJson({{"music/calm.ogg", object(g_hashA, 3)}}, {{"map_to_resources", true}}));
        // The target is given by full path and lies outside assets. The entries go straight below
        // it, without a folder for the index id in between.
        const QString resources = m_files->path("instance/minecraft/resources");
        QVERIFY(AssetsUtils::reconstructAssets("old", resources).indexRead);
        QCOMPARE(GameFilesFixture::filesBelow(resources), QStringList{"music/calm.ogg"});
        QVERIFY(!QFile::exists(m_files->path("assets/virtual")));
    }

    // A modern index sets neither flag: it is read successfully, yet no folder is laid out.
    // indexRead thus tells about reading the index and does not mean that files were copied.
    void rebuildWithoutLayoutOrIndex()
    {
        writeObject(g_hashA, "aaa");
        writeIndex("modern", indexJson({{"a.txt", object(g_hashA, 3)}}));
        QVERIFY(AssetsUtils::reconstructAssets("modern", "resources").indexRead);
        QVERIFY(!QFile::exists(m_files->path("assets/virtual")));
        QVERIFY(!QFile::exists(m_files->path("resources")));
        QVERIFY(!AssetsUtils::reconstructAssets("absent", "resources").indexRead);
        // This path would lead back to the existing modern.json, so the refusal is due to the id
        // and not to a file that is not there.
        QVERIFY(!AssetsUtils::reconstructAssets("../indexes/modern", "resources").indexRead);
    }

    // "assets/virtual/.." is the assets folder itself: an id that is no plain name would lay a copy of the
    // objects over the index and object folders that every instance shares.
    void indexIdIsOnePlainName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "5" << true;
        QTest::newRow("dotted version") << "1.7.10" << true;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("this folder") << "." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("climbs") << "../5" << false;
        QTest::newRow("separator") << "a/b" << false;
    }
    void indexIdIsOnePlainName()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(AssetsUtils::isValidIndexId(id), valid);

        // Gives a place in the objects folder that no object written here occupies: folder "aa",
        // file name g_hashB.
        const QString planted = g_hashA.left(2) + '/' + g_hashB;
        // The source object has to exist, as without it there would be nothing to copy and the
        // checks for planted files would pass for the wrong reason.
        writeObject(g_hashA, "aaa");
        // With the id ".." the layout root assets/virtual/.. would be assets itself, and these two
        // entries would land in assets/indexes and assets/objects. The file is stored under the id
        // as given, so an index is there to be read even for the odd names.
        writeIndex(id,
                   indexJson({{"indexes/planted.json", object(g_hashA, 3)}, {"objects/" + planted, object(g_hashA, 3)}},
                             {{"virtual", true}}));
        QCOMPARE(AssetsUtils::reconstructAssets(id, "resources").indexRead, valid);
        QVERIFY(!QFile::exists(m_files->path("assets/indexes/planted.json")));
        QVERIFY(!QFile::exists(m_files->path("assets/objects/" + planted)));
        // An id that is no name gets the shared virtual folder, never a folder above it.
        QCOMPARE(QDir::cleanPath(AssetsUtils::getAssetsDir(id, "resources").path()),
                 valid ? "assets/virtual/" + id : QString("assets/virtual"));
        // The counterpart to the two checks above: for a valid id the same entry is copied, but
        // below the folder of that id.
        if (valid)
            QVERIFY(QFile::exists(m_files->path("assets/virtual/" + id + "/indexes/planted.json")));
    }

    // A link in the resources folder must not carry a copy out of it.
    void rebuildDoesNotFollowLinksOut()
    {
        writeObject(g_hashA, "aaa");
        // One entry leads through the link and one does not, so the test sees both the refusal and
        // that the other file is still copied.
        writeIndex("old", indexJson({{"linked/a.txt", object(g_hashA, 3)}, {"kept/b.txt", object(g_hashA, 3)}},
                                    {{"map_to_resources", true}}));
        QVERIFY(QDir().mkpath(m_files->path("outside")));
        QVERIFY(QDir().mkpath(m_files->path("resources")));
        // The target comes first and the link name second: resources/linked points to the folder
        // "outside".
        QVERIFY(QFile::link(m_files->path("outside"), m_files->path("resources/linked")));
        QVERIFY(AssetsUtils::reconstructAssets("old", m_files->path("resources")).indexRead);
        QVERIFY(GameFilesFixture::filesBelow(m_files->path("outside")).isEmpty());
        QVERIFY(QFile::exists(m_files->path("resources/kept/b.txt")));
    }

    // Base and path are joined without adding a slash, so "objects" gives ".../objects01/..." and
    // "objects/" gives ".../objects/01/...". Whoever supplies the base has to end it with a slash.
    void objectUrlRunsBaseAndPathTogether()
    {
        const AssetObject object{g_hashB, 1};
        QCOMPARE(object.getUrl("http://127.0.0.1:9/objects").toString(), "http://127.0.0.1:9/objects01/" + g_hashB);
        QCOMPARE(object.getUrl("http://127.0.0.1:9/objects/").toString(), "http://127.0.0.1:9/objects/01/" + g_hashB);
    }

    // Presence is judged by size alone: a damaged object of the right size stays.
    void downloadsOnlyObjectsMissingOrOfAnotherSize_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        // A value of -1 stands for an entry that lists no size; then a file of whatever length
        // counts as present.
        QTest::addColumn<qint64>("listedSize");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("right size, damaged") << QByteArray("xyz") << qint64(3) << false;
        QTest::newRow("wrong size") << QByteArray("xy") << qint64(3) << true;
        QTest::newRow("no size listed") << QByteArray("xy") << qint64(-1) << false;
    }
    void downloadsOnlyObjectsMissingOrOfAnotherSize()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(qint64, listedSize);
        QFETCH(bool, wanted);
        writeObject(g_hashA, onDisk);
        const AssetObject listedObject{g_hashA, listedSize};
        // An empty pointer means that nothing has to be fetched, hence the conversion to bool.
        QCOMPARE(bool(listedObject.getDownloadAction("http://127.0.0.1:9/")), wanted);
        // The second object has no file on disk, so it is wanted in each row, whatever the first
        // one does.
        QCOMPARE(bool(AssetObject{g_hashB, 3}.getDownloadAction("http://127.0.0.1:9/")), true);

        // The check the asset step makes on the pool keeps exactly what would be downloaded.
        QJsonObject listed = object(g_hashA, listedSize);
        // In the file a missing size is an absent key, not -1, so the key is taken out to match
        // the object built above.
        if (listedSize < 0)
            listed.remove("size");
        writeIndex("5", indexJson({{"listed.txt", listed}, {"missing.txt", object(g_hashB, 3)}}));
        AssetsIndex missing;
        QString sha1;
        // Unlike loadAssetsIndexJson, this keeps just the entries that still have to be fetched,
        // and it also gives back the digest of the file.
        QVERIFY(AssetsUtils::loadMissingObjects("5", "assets/indexes/5.json", missing, sha1));
        QCOMPARE(missing.objects.keys(),
                 wanted ? QStringList({"listed.txt", "missing.txt"}) : QStringList{"missing.txt"});
    }

    // A game's index is read in parts side by side: each entry keeps its own verdict, the missing come in key
    // order, and the refused are told in that order too. A player's objects folder may be a link to a shared
    // one.
    void readsTheMissingObjectsOfAGameSizedIndex_data()
    {
        QTest::addColumn<bool>("linkedObjects");
        QTest::newRow("objects folder") << false;
        QTest::newRow("objects folder linked") << true;
    }
    void readsTheMissingObjectsOfAGameSizedIndex()
    {
        QFETCH(bool, linkedObjects);
        // The link has to be in place before the first writeObject call, which would otherwise
        // create assets/objects as a real folder.
        if (linkedObjects) {
            QVERIFY(QDir().mkpath(m_files->path("shared/objects")));
            QVERIFY(QDir().mkpath(m_files->path("assets")));
            QVERIFY(QFile::link(m_files->path("shared/objects"), m_files->path("assets/objects")));
        }
        QJsonObject objects;
        QStringList missing, refused;
        for (int i = 0; i < 4000; ++i) {
            // The number as hex, padded to 40 digits: 255 becomes 38 zeros and "ff". As 4000 needs
            // no more than three hex digits, the hashes all begin with "00" and share one folder.
            const QString hash = QString("%1").arg(i, 40, 16, QChar('0'));
            // Padding to four digits makes the sorted key order equal to the order of the loop, so
            // the expected lists can simply be appended to.
            const QString key = QString("sounds/%1.ogg").arg(i, 4, 10, QChar('0'));
            // True for 5, 1002, 1999, 2996 and 3993, which spreads the refused entries over the
            // whole index. Their hash is cut to 39 digits.
            if (i % 997 == 5) {
                objects.insert(key, object(hash.left(39), 3));
                refused.append(key);
                continue;
            }
            objects.insert(key, object(hash, 3));
            // A remainder of 0 stores the listed three bytes, 1 stores two bytes and so a wrong
            // size, and 2 stores nothing. The last two cases count as missing.
            if (i % 3 == 0)
                writeObject(hash, "abc");
            else if (i % 3 == 1)
                writeObject(hash, "ab");
            if (i % 3 != 0)
                missing.append(key);
        }
        const QByteArray json = indexJson(objects);
        writeIndex("game", json);

        // Has to exist before the index is read, since the refusals are checked by the lines
        // logged meanwhile.
        const LogCapture log;
        AssetsIndex index;
        QString sha1;
        QVERIFY(AssetsUtils::loadMissingObjects("game", "assets/indexes/game.json", index, sha1));
        QCOMPARE(index.objects.keys(), missing);
        // The last missing entry is sounds/3998.ogg, as 3999 divides by three and is on disk. Its
        // size shows that kept entries retain their data.
        QCOMPARE(index.objects.value(missing.last()).size, 3);
        // The digest is that of the whole file as lowercase hex, not of the entries that were
        // kept.
        QCOMPARE(sha1, QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex());
        QStringList told;
        // Splitting at quotation marks, part 3 is the text inside the second quoted pair of the
        // line, which holds the key. Comparing the list checks the order of the warnings as well
        // as their number.
        for (const QString& line : log.lines())
            if (line.endsWith("(skipping)"))
                told.append(line.section('"', 3, 3));
        QCOMPARE(told, refused);
    }

    // The digest names the bytes read whether or not they make an index; a file that cannot be read has none.
    void namesTheBytesItRead()
    {
        writeIndex("broken", "{ not json");
        AssetsIndex index;
        // Starts out filled so that a value left untouched would show. The second call in turn
        // begins with the digest of the first and has to empty it.
        QString sha1 = "left over";
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to parse assets index file"));
        QVERIFY(!AssetsUtils::loadMissingObjects("broken", "assets/indexes/broken.json", index, sha1));
        QCOMPARE(sha1, QCryptographicHash::hash("{ not json", QCryptographicHash::Sha1).toHex());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Failed to read assets index file"));
        QVERIFY(!AssetsUtils::loadMissingObjects("none", "assets/indexes/none.json", index, sha1));
        QVERIFY(sha1.isEmpty());
    }

    void jobOnlyForMissingObjects()
    {
        AssetsIndex index;
        index.id = "5";
        index.objects.insert("a.txt", {g_hashA, 3});
        // Two paths with the same hash, so that one object serves both and the job may hold a
        // single request.
        index.objects.insert("b.txt", {g_hashA, 3});
        QNetworkAccessManager network;
        TestNetContext net;
        // The manager is declared before the context that points to it and so outlives it. The
        // jobs are built and counted but not started, so nothing has to answer at that address.
        net.manager = &network;
        const auto job = index.getDownloadJob("http://127.0.0.1:9/", net);
        QVERIFY(job);
        QCOMPARE(job->size(), 1);
        writeObject(g_hashA, "aaa");
        // With the object on disk at its listed size there is nothing to do, and the result is
        // null instead of an empty job. Callers have to check for that.
        QVERIFY(!index.getDownloadJob("http://127.0.0.1:9/", net));
        // An index of objects a look on the pool found missing is fetched whole, without a second look; a path
        // that shares another's object still gets one request.
        const auto trusted = index.getDownloadJob("http://127.0.0.1:9/", net, AssetsIndex::Presence::KnownMissing);
        QVERIFY(trusted);
        QCOMPARE(trusted->size(), 1);
    }
};

QUILL_TEST(AssetsIndexTest)
#include "AssetsIndexTest.moc"
