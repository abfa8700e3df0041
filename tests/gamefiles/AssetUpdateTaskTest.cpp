/*
 * Runs the asset update step against a local fake server and checks which requests it makes, which
 * files it leaves below the assets folder and which result text it reports. A test serves an
 * index, names it in a component list built by gameWithAssets, runs a task and then counts
 * requests or reads files. Serving comes before setComponents because the component carries the
 * URL and digest of the served index. The fixture in m_files holds the server, settings, cache and
 * data folder that the tasks share, and init makes it anew. Tests that count a later run clear the
 * request log first, since the counts would otherwise include the earlier downloads.
 */
#include <QRegularExpression>
#include <QTest>

#include "CacheLookUpHere.h"
#include "GameFilesFixture.h"
#include "LogCapture.h"
#include "TestRegistry.h"
#include "base/BuildConfig.h"
#include "gamefiles/AssetIndexPrefetch.h"
#include "gamefiles/AssetUpdateTask.h"
#include "tasks/DurableWrites.h"

using Response = LoopbackHttpServer::Response;

namespace {
QJsonObject gameWithAssets(const QString& id, const FakeMetaServer::StoreFile& index)
{
    return {
        {"uid", "net.minecraft"},
        {"name", "Minecraft"},
        {"version", "1.20.1"},
        {"assetIndex",
         QJsonObject{{"id", id}, {"url", index.url.toString()}, {"sha1", index.sha1}, {"size", 1}, {"totalSize", 1}}}};
}
}  // namespace

// The asset index fetched into the cache, then the missing objects from the object store.
class AssetUpdateTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameFilesFixture> m_files;

    // Object requests go to the fake store.
    void useStoreForObjects()
    {
        // The base must end in a slash, because the object path is appended to it without a
        // separator.
        m_files->settings()->set("ResourceURLOverride", m_files->meta()->storeUrl("objects/").toString());
    }
    QString objectFile(const QString& hash) const
    {
        // An object lies in a folder named by the first two digits of its hash: 0123... is found
        // at assets/objects/01/0123...
        return m_files->path("assets/objects/" + hash.left(2) + '/' + hash);
    }
    int objectRequests() const
    {
        int count = 0;
        // Counts what the request log holds since it was last cleared. Index requests go to
        // /store/indexes/ and so do not add to the number.
        for (const auto& request : m_files->http()->requests())
            count += request.path.startsWith("/store/objects/") ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each data row, not just once per test function, so the rows of
        // a table do not see each other's files, cache records or request log.
        m_files = std::make_unique<GameFilesFixture>();
        QVERIFY(m_files->isValid());
        useStoreForObjects();
    }
    // The tasks hold a plain pointer to the fixture. Those made on the stack of a test function
    // are gone by the time this runs, so the fixture may go now.
    void cleanup() { m_files.reset(); }

    void fetchesMissingObjectsAndLaterOnlyAsksForTheIndex()
    {
        // Three paths but two different contents: the icons have the same bytes and therefore the
        // same hash, which makes two objects to fetch.
        const auto index = m_files->meta()->serveAssetIndex(
            "8", {{"icons/a.png", "shared bytes"}, {"icons/b.png", "shared bytes"}, {"lang/en.json", "{}"}});
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));

        AssetUpdateTask first(m_files.get());
        // The spy has to be connected before the run, as it records just the signals emitted after
        // its construction.
        QSignalSpy statuses(&first, &Task::status);
        // The run gives back "ok" or the reason for the failure, so comparing texts shows that
        // reason in the test output.
        QCOMPARE(GameFilesFixture::run(first), QString("ok"));
        const QString shared = FakeMetaServer::sha1("shared bytes");
        QCOMPARE(GameFilesFixture::readFile(objectFile(shared)), QByteArray("shared bytes"));
        QCOMPARE(GameFilesFixture::readFile(objectFile(FakeMetaServer::sha1("{}"))), QByteArray("{}"));
        QVERIFY(QFile::exists(m_files->path("assets/indexes/8.json")));
        // One object file for the two paths that share it.
        QCOMPARE(objectRequests(), 2);
        QCOMPARE(statuses.last().first().toString(), QString("Getting the asset files from 127.0.0.1..."));

        // The file holds what the version names: neither the next launcher run nor its later launches ask.
        m_files->restartCache();
        // The first round meets the freshly restarted cache, the second one a cache that has
        // already been through an update. Both must do without the network.
        for (int launch = 0; launch < 2; ++launch) {
            // Clearing inside the loop makes each launch answer for its own requests.
            m_files->http()->clearLog();
            AssetUpdateTask again(m_files.get());
            QCOMPARE(GameFilesFixture::run(again), QString("ok"));
            QCOMPARE(m_files->http()->requests().size(), 0);
        }
    }

    // In the next launcher run, only an index the file no longer holds, or one named without a SHA-1, is asked
    // for; a file that holds the named content is trusted whatever the cache's own record says.
    void laterRunAsksOnlyForWhatTheFileDoesNotHold_data()
    {
        QTest::addColumn<bool>("namedBySha1");
        // Says what happens to the index file between the two runs: empty leaves it alone, "gone"
        // removes it, and other bytes are written over it.
        QTest::addColumn<QByteArray>("fileOnDisk");
        QTest::addColumn<bool>("forgetCacheRecord");
        QTest::addColumn<int>("indexRequests");
        QTest::newRow("named content in place") << true << QByteArray() << false << 0;
        QTest::newRow("named content in place, cache record lost") << true << QByteArray() << true << 0;
        // Asked first whether it changed, which answers nothing for a file that is not what was recorded.
        QTest::newRow("file altered on disk") << true << QByteArray("{\"objects\": {}}") << false << 2;
        QTest::newRow("file gone") << true << QByteArray("gone") << false << 1;
        QTest::newRow("no SHA-1 named") << false << QByteArray() << false << 1;
    }
    void laterRunAsksOnlyForWhatTheFileDoesNotHold()
    {
        QFETCH(bool, namedBySha1);
        QFETCH(QByteArray, fileOnDisk);
        QFETCH(bool, forgetCacheRecord);
        QFETCH(int, indexRequests);
        // Not const, because the digest may be blanked below after the server has computed it.
        auto index = m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}});
        // Kept apart from index.sha1, since the last check compares the file with the served
        // content even in the row where the version names no digest.
        const QString served = index.sha1;
        if (!namedBySha1)
            index.sha1.clear();
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));
        AssetUpdateTask first(m_files.get());
        QCOMPARE(GameFilesFixture::run(first), QString("ok"));

        const QString indexFile = m_files->path("assets/indexes/8.json");
        if (fileOnDisk == "gone")
            QVERIFY(QFile::remove(indexFile));
        else if (!fileOnDisk.isEmpty()) {
            QVERIFY(GameFilesFixture::writeFile(indexFile, fileOnDisk));
            // Written within the clock tick of the download, the file would keep its time: touched later, it does
            // not.
            QFile altered(indexFile);
            // ReadWrite opens without truncating, so the altered bytes stay. The file has to be
            // open for setFileTime to work.
            QVERIFY(altered.open(QIODevice::ReadWrite));
            QVERIFY(
                altered.setFileTime(QFileInfo(indexFile).lastModified().addSecs(2), QFileDevice::FileModificationTime));
        }
        // The record is evicted from the running cache before the restart, so that the next cache
        // meets the index file without a record of it.
        if (forgetCacheRecord)
            QVERIFY(m_files->cache()->evictEntry(resolveHere(*m_files->cache(), "asset_indexes", "8.json")));
        m_files->restartCache();
        m_files->http()->clearLog();
        AssetUpdateTask again(m_files.get());
        QCOMPARE(GameFilesFixture::run(again), QString("ok"));
        // Covers the second run alone, as the log was cleared before it. Altered content costs two
        // requests here, a lost file just one.
        QCOMPARE(m_files->meta()->storeRequestCount("indexes/8.json"), indexRequests);
        // The first run already stored the object, so an index that is fetched again with the same
        // content must not lead to a second object download.
        QCOMPARE(objectRequests(), 0);
        // Whatever was done to the file, the second run must end with the served bytes on disk.
        // This is what shows that the altered content was replaced.
        QCOMPARE(FakeMetaServer::sha1(GameFilesFixture::readFile(indexFile)), served);
    }

    // An index asked for ahead from the version's local copy is waited for and then not asked again; one the
    // copy named wrongly, or no copy at all, leaves the step to ask on its own.
    void indexAskedAheadIsWaitedFor_data()
    {
        // The index id that the local copy of the version names; empty means that no copy is
        // written. The component list names "8" in each row.
        QTest::addColumn<QString>("copyNames");
        QTest::newRow("the same index") << "8";
        QTest::newRow("another index") << "7";
        QTest::newRow("no local copy") << "";
    }
    void indexAskedAheadIsWaitedFor()
    {
        QFETCH(QString, copyNames);
        const QString copy = m_files->path("meta/net.minecraft/1.20.1.json");
        // The copy names an index that is really served, so in the row with "7" the request ahead
        // succeeds and merely fetches something the step has no use for.
        if (!copyNames.isEmpty()) {
            const auto named = m_files->meta()->serveAssetIndex(copyNames, {{"a.txt", "a"}});
            QVERIFY(GameFilesFixture::writeFile(copy, QJsonDocument(gameWithAssets(copyNames, named)).toJson()));
        }
        QVERIFY(m_files->setComponents({gameWithAssets("8", m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}}))}));
        m_files->prefetch = makeShared<AssetIndexPrefetch>(m_files.get(), copy);
        // Started without being waited for, so the step can meet the request while it is still
        // under way.
        m_files->prefetch->start();
        AssetUpdateTask step(m_files.get());
        QCOMPARE(GameFilesFixture::run(step), QString("ok"));
        QVERIFY(m_files->prefetch->isFinished());
        // Without a copy to read, the request ahead ends unsuccessfully. The step has already
        // reported "ok" by then, so that failure must not spread to it.
        QCOMPARE(m_files->prefetch->wasSuccessful(), !copyNames.isEmpty());
        // One request in each row, but from different sides: with the copy naming "8" it is the
        // one made ahead, otherwise the step makes it.
        QCOMPARE(m_files->meta()->storeRequestCount("indexes/8.json"), 1);
        QCOMPARE(m_files->meta()->storeRequestCount("indexes/7.json"), copyNames == "7" ? 1 : 0);
        QCOMPARE(GameFilesFixture::readFile(objectFile(FakeMetaServer::sha1("a"))), QByteArray("a"));
    }

    // A held index's objects are looked at ahead, beside the launch's other steps; the step takes that check
    // for its own index only, and only once: a later step looks again.
    void objectsLookedAtAheadServeTheStepOnce_data()
    {
        // The columns are the index the local copy names, whether the check is left to age before
        // the step runs, and whether the step is expected to use it.
        QTest::addColumn<QString>("copyNames");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("takenAhead");
        QTest::newRow("the same index") << "8" << false << true;
        QTest::newRow("another held index") << "7" << false << false;
        QTest::newRow("the same index, looked at too long ago") << "8" << true << false;
    }
    void objectsLookedAtAheadServeTheStepOnce()
    {
        QFETCH(QString, copyNames);
        QFETCH(bool, stale);
        QFETCH(bool, takenAhead);
        const auto other = m_files->meta()->serveAssetIndex("7", {{"c.txt", "c"}});
        const auto wanted = m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}, {"b.txt", "b"}});
        // Fills the folder with both indexes and their objects, so that either one counts as held
        // later. "8" comes last because the component list that stays behind is the one the later
        // steps work on.
        for (const auto& [id, index] : {std::pair{QString("7"), other}, std::pair{QString("8"), wanted}}) {
            QVERIFY(m_files->setComponents({gameWithAssets(id, index)}));
            AssetUpdateTask fill(m_files.get());
            QCOMPARE(GameFilesFixture::run(fill), QString("ok"));
        }
        // With b gone after the fill, index "8" has exactly one object to fetch, which gives the
        // request counts below a fixed value.
        const QString missing = objectFile(FakeMetaServer::sha1("b"));
        QVERIFY(QFile::remove(missing));
        const QString copy = m_files->path("meta/net.minecraft/1.20.1.json");
        QVERIFY(GameFilesFixture::writeFile(
            copy, QJsonDocument(gameWithAssets(copyNames, copyNames == "8" ? wanted : other)).toJson()));

        // The last argument limits how long the result of the check may be used. In the stale row
        // 50 is outrun by the wait of 200 below, while 10000 leaves the other rows ample time.
        m_files->prefetch = makeShared<AssetIndexPrefetch>(m_files.get(), copy, stale ? 50 : 10000);
        m_files->prefetch->start();
        // Waits for the end of the check first, so that the 200 ms are spent on a finished result
        // and not on the check itself.
        if (stale) {
            QTRY_VERIFY_WITH_TIMEOUT(m_files->prefetch->isFinished(), 10000);
            QTest::qWait(200);
        }
        // Drops the requests of the two filling runs, so that objectRequests counts from zero.
        m_files->http()->clearLog();
        {
            // This capture ends with the block, before the second one is made, so the later step
            // is judged by its own log lines.
            LogCapture log(true);
            AssetUpdateTask step(m_files.get());
            QCOMPARE(GameFilesFixture::run(step), QString("ok"));
            QCOMPARE(log.contains("were looked at ahead"), takenAhead);
        }
        // Holds in each row: a check that the step did not take, for another index or for its age,
        // is still a successful one.
        QVERIFY(m_files->prefetch->wasSuccessful());
        QCOMPARE(GameFilesFixture::readFile(missing), QByteArray("b"));
        QCOMPARE(objectRequests(), 1);

        // For the first row, a check used a second time would also list b as missing and bring it
        // back. The file alone could not tell the two cases apart, so the log line decides.
        QVERIFY(QFile::remove(missing));
        LogCapture log(true);
        AssetUpdateTask later(m_files.get());
        QCOMPARE(GameFilesFixture::run(later), QString("ok"));
        QVERIFY(!log.contains("were looked at ahead"));
        QCOMPARE(GameFilesFixture::readFile(missing), QByteArray("b"));
        // The log was not cleared between the two steps, so this is the sum of one request for
        // each.
        QCOMPARE(objectRequests(), 2);
    }

    // After a game update the held file of the same id holds what the version no longer names: it serves no
    // check ahead, and the request ahead fetches the new index, whose objects the step looks at.
    void heldFileOfOtherContentIsAskedForAhead()
    {
        // The first index names a.txt alone, and the fill puts it on disk as
        // assets/indexes/8.json.
        QVERIFY(m_files->setComponents({gameWithAssets("8", m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}}))}));
        AssetUpdateTask fill(m_files.get());
        QCOMPARE(GameFilesFixture::run(fill), QString("ok"));
        // The new index has the same id and thus the same file name as the held one. Just the
        // digest in the component and in the local copy tells the two contents apart.
        const auto updated = m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}, {"b.txt", "b"}});
        QVERIFY(m_files->setComponents({gameWithAssets("8", updated)}));
        const QString copy = m_files->path("meta/net.minecraft/1.20.1.json");
        QVERIFY(GameFilesFixture::writeFile(copy, QJsonDocument(gameWithAssets("8", updated)).toJson()));
        m_files->http()->clearLog();

        m_files->prefetch = makeShared<AssetIndexPrefetch>(m_files.get(), copy);
        m_files->prefetch->start();
        LogCapture log(true);
        AssetUpdateTask step(m_files.get());
        QCOMPARE(GameFilesFixture::run(step), QString("ok"));
        QVERIFY(log.contains("Asking ahead for asset index"));
        QVERIFY(!log.contains("were looked at ahead"));
        // One request serves both sides: the prefetch makes it and the step takes over the file
        // instead of asking again.
        QCOMPARE(m_files->meta()->storeRequestCount("indexes/8.json"), 1);
        QCOMPARE(GameFilesFixture::readFile(objectFile(FakeMetaServer::sha1("b"))), QByteArray("b"));
    }

    // A request ahead stopped while the index is on its way ends aborted once and leaves no index.
    void indexAskedAheadCanBeStopped()
    {
        const QString copy = m_files->path("meta/net.minecraft/1.20.1.json");
        const auto named = m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}});
        QVERIFY(GameFilesFixture::writeFile(copy, QJsonDocument(gameWithAssets("8", named)).toJson()));
        // Takes the place of the answer that serveAssetIndex set up and holds it back for 5000 ms,
        // so the abort comes while the request is open.
        m_files->http()->route("GET", "/store/indexes/8.json", Response::ok("{}").delayed(5000));
        AssetIndexPrefetch prefetch(m_files.get(), copy);
        QSignalSpy aborted(&prefetch, &Task::aborted);
        prefetch.start();
        // The abort has to wait until the server has seen the request; before that there would be
        // no download to stop.
        QTRY_VERIFY_WITH_TIMEOUT(m_files->meta()->storeRequestCount("indexes/8.json") == 1, 5000);
        QVERIFY(prefetch.abort());
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 5000);
        // Gives a second aborted signal that may still be queued the chance to arrive, which is
        // why the count is compared once more afterwards.
        QCoreApplication::processEvents();
        QCOMPARE(aborted.size(), 1);
        QVERIFY(!QFile::exists(m_files->path("assets/indexes/8.json")));
    }

    // Within one launcher run the index is asked again when the version now names other content.
    void indexAskedAgainWhenTheVersionNamesOtherContent()
    {
        // The cache is not restarted in this test, so its record of the first download is still
        // the current one when the second task runs.
        QVERIFY(m_files->setComponents({gameWithAssets("8", m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}}))}));
        AssetUpdateTask first(m_files.get());
        QCOMPARE(GameFilesFixture::run(first), QString("ok"));

        // Same id and same file name, but other content: b.txt replaces a.txt, and the digest in
        // the component changes with it.
        const auto changed = m_files->meta()->serveAssetIndex("8", {{"b.txt", "b"}});
        QVERIFY(m_files->setComponents({gameWithAssets("8", changed)}));
        m_files->http()->clearLog();
        AssetUpdateTask second(m_files.get());
        QCOMPARE(GameFilesFixture::run(second), QString("ok"));
        QCOMPARE(m_files->meta()->storeRequestCount("indexes/8.json"), 1);
        // Reads the file itself, because a request alone would not show that the old index was
        // replaced on disk.
        QCOMPARE(FakeMetaServer::sha1(GameFilesFixture::readFile(m_files->path("assets/indexes/8.json"))),
                 changed.sha1);
        QCOMPARE(GameFilesFixture::readFile(objectFile(FakeMetaServer::sha1("b"))), QByteArray("b"));
    }

    // The store answers with "delivered" under the hash of "promised". The listed size of 9
    // matches the delivered bytes, so a check by size would let them pass and the digest has to
    // refuse them.
    void mismatchingObjectFailsAndLeavesNoFile()
    {
        const QString hash = FakeMetaServer::sha1("promised");
        m_files->meta()->serveStoreFile("objects/" + hash.left(2) + '/' + hash, "delivered");
        const QByteArray json =
            QJsonDocument(QJsonObject{{"objects", QJsonObject{{"a.txt", QJsonObject{{"hash", hash}, {"size", 9}}}}}})
                .toJson();
        QVERIFY(m_files->setComponents({gameWithAssets("8", m_files->meta()->serveStoreFile("indexes/8.json", json))}));

        AssetUpdateTask task(m_files.get());
        const QString result = GameFilesFixture::run(task);
        QVERIFY2(result.startsWith("Failed to download assets:\n"), qPrintable(result));
        QVERIFY(!QFile::exists(objectFile(hash)));
        // Goes beyond the one path checked above: no file at all may be left below the objects
        // folder, under whatever name.
        QCOMPARE(GameFilesFixture::filesBelow(m_files->path("assets/objects")), QStringList());
    }

    // The digest belongs to the served bytes, so the download itself succeeds and the failure
    // comes from reading the file. The stale cache entry makes a later update fetch the index
    // again instead of keeping the broken one.
    void unreadableIndexIsEvicted()
    {
        const auto index = m_files->meta()->serveStoreFile("indexes/8.json", "<html>not an index</html>");
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));
        AssetUpdateTask task(m_files.get());
        QCOMPARE(GameFilesFixture::run(task), QString("Failed to read the assets index!"));
        QVERIFY(resolveHere(*m_files->cache(), "asset_indexes", "8.json")->isStale());
        QCOMPARE(objectRequests(), 0);
    }

    // The digest is changed after serving, so the file arrives but does not match. The update must
    // stop in its first phase, before it asks for objects.
    void indexOfAnotherDigestFails()
    {
        auto index = m_files->meta()->serveAssetIndex("8", {{"a.txt", "a"}});
        index.sha1 = FakeMetaServer::sha1("something else");
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));
        AssetUpdateTask task(m_files.get());
        const QString result = GameFilesFixture::run(task);
        QVERIFY2(result.startsWith("Failed to download the assets index:\n"), qPrintable(result));
        QCOMPARE(objectRequests(), 0);
    }

    // Outside input must not name files outside the assets folder and asks for no object: an unsafe id refuses
    // the whole update, an unsafe entry is skipped.
    void unsafeIndexInputStaysInTheAssetsFolder_data()
    {
        // Columns are the index id in the component, then the path and hash of the single entry,
        // then the expected result of the run.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("expected");
        const QString hash = FakeMetaServer::sha1("x");
        QTest::newRow("path climbs") << "8"
                                     << "../../evil" << hash << "ok";
        QTest::newRow("hash climbs") << "8"
                                     << "a.txt"
                                     << "../x"
                                     << "ok";
        QTest::newRow("empty hash") << "8"
                                    << "a.txt"
                                    << ""
                                    << "ok";
        QTest::newRow("id climbs") << "../../evil"
                                   << "a.txt" << hash << "The assets index id \"../../evil\" is not a valid file name.";
        QTest::newRow("id is the parent folder")
            << ".."
            << "a.txt" << hash << "The assets index id \"..\" is not a valid file name.";
        QTest::newRow("empty id") << ""
                                  << "a.txt" << hash << "The assets index id \"\" is not a valid file name.";
    }
    void unsafeIndexInputStaysInTheAssetsFolder()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QString, hash);
        QFETCH(QString, expected);
        // The object is really in the store, so a request for it would be answered. The zero count
        // below therefore comes from the entry or id being turned down.
        m_files->meta()->serveAssetObject("x");
        // The virtual flag marks the index as one whose entries are laid out by their path, which
        // is the case where a climbing path would matter.
        const QByteArray json =
            QJsonDocument(QJsonObject{{"virtual", true},
                                      {"objects", QJsonObject{{path, QJsonObject{{"hash", hash}, {"size", 1}}}}}})
                .toJson();
        // The index is served under one fixed name whatever the id is, so an odd id changes the
        // component and not the download address.
        QVERIFY(m_files->setComponents({gameWithAssets(id, m_files->meta()->serveStoreFile("indexes/8.json", json))}));
        // Lists the files of the data folder that lie neither below assets/ nor in a file whose
        // name begins with metacache; the update may change those two. Comparing the list before
        // and after the run shows a file that landed elsewhere.
        const auto outsideAssets = [this] {
            // The launcher settings land on the pool.
            DurableWrites::waitForAll(10000);
            return GameFilesFixture::filesBelow(m_files->path()).filter(QRegularExpression("^(?!assets/|metacache)"));
        };
        const QStringList before = outsideAssets();
        AssetUpdateTask task(m_files.get());
        QCOMPARE(GameFilesFixture::run(task), expected);
        QCOMPARE(objectRequests(), 0);
        QCOMPARE(outsideAssets(), before);
        // The list above ends at the data folder, so the names one level higher are looked up
        // separately.
        QVERIFY(!QFile::exists(m_files->path("../evil")) && !QFile::exists(m_files->path("../evil.json")));
    }

    // The objects phase works on the index the first phase fetched, even when the component list changes
    // meanwhile.
    void listEditedDuringTheIndexDownload_data()
    {
        QTest::addColumn<QString>("replacementId");
        QTest::newRow("game now names another index") << "9";
        QTest::newRow("game removed") << "";
    }
    void listEditedDuringTheIndexDownload()
    {
        QFETCH(QString, replacementId);
        // The listed size of 11 is the length of "object of 8".
        const QString hash = m_files->meta()->serveAssetObject("object of 8");
        const QByteArray json =
            QJsonDocument(QJsonObject{{"objects", QJsonObject{{"a.txt", QJsonObject{{"hash", hash}, {"size", 11}}}}}})
                .toJson();
        // The delay of 1000 ms is the window in which the component list is changed while the task
        // waits for its index.
        m_files->http()->route("GET", "/store/indexes/8.json", Response::ok(json).delayed(1000));
        // Put together by hand, since the delayed route was set directly and so gave back no
        // StoreFile with a digest.
        const FakeMetaServer::StoreFile index{m_files->meta()->storeUrl("indexes/8.json"), FakeMetaServer::sha1(json)};
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));

        AssetUpdateTask task(m_files.get());
        QSignalSpy finished(&task, &Task::finished);
        task.start();
        // Once the request is at the server, the task has already taken its index from the old
        // list, and the edit can no longer influence which one is asked for.
        QTRY_COMPARE_WITH_TIMEOUT(m_files->meta()->storeRequestCount("indexes/8.json"), 1, 5000);
        if (replacementId.isEmpty()) {
            QVERIFY(m_files->setComponents({QJsonObject{{"uid", "org.example.other"}, {"name", "Other"}}}));
        } else {
            // Nothing serves indexes/9.json in this test, so a task that turned to the new list
            // would have no index to work with.
            const FakeMetaServer::StoreFile other{m_files->meta()->storeUrl("indexes/9.json"),
                                                  FakeMetaServer::sha1("")};
            QVERIFY(m_files->setComponents({gameWithAssets(replacementId, other)}));
        }
        // The task may have finished while the list was being edited. A wait begun after the
        // signal would miss it and time out, so the recorded signals are checked first.
        QVERIFY(!finished.isEmpty() || finished.wait(10000));

        QCOMPARE(task.wasSuccessful() ? QString("ok") : task.failReason(), QString("ok"));
        QCOMPARE(GameFilesFixture::readFile(objectFile(hash)), QByteArray("object of 8"));
        QVERIFY(!resolveHere(*m_files->cache(), "asset_indexes", "8.json")->isStale());
    }

    void sourceNameIsTheOverridesHost_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("built-in store") << BuildConfig.assetsBaseUrl << "Mojang";
        QTest::newRow("override") << "http://127.0.0.1:8123/objects"
                                  << "127.0.0.1";
    }
    void sourceNameIsTheOverridesHost()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(AssetUpdateTask::objectSourceName(base), expected);
    }

    // Covers the three cases in turn: no settings object, an empty override and a filled one. The
    // first two give the built-in address, so null is an accepted argument here.
    void resourceUrlPrefersTheOverride()
    {
        QCOMPARE(AssetUpdateTask::resourceUrl(nullptr), BuildConfig.assetsBaseUrl);
        // Needed because init has already set the override to the fake store.
        m_files->settings()->set("ResourceURLOverride", "");
        QCOMPARE(AssetUpdateTask::resourceUrl(m_files->settings()), BuildConfig.assetsBaseUrl);
        m_files->settings()->set("ResourceURLOverride", "http://127.0.0.1:1/no-slash");
        // The override comes back exactly as entered. No slash is added, though the object path is
        // later joined to it directly.
        QCOMPARE(AssetUpdateTask::resourceUrl(m_files->settings()), QString("http://127.0.0.1:1/no-slash"));
    }

    // Aborting an idle task is accepted and returns true, but changes no state: the task has
    // neither run nor finished afterwards. ignoreMessage also makes the warning compulsory, as the
    // test fails if it does not appear.
    void abortBeforeStartOnlyLogs()
    {
        AssetUpdateTask task(m_files.get());
        QTest::ignoreMessage(QtWarningMsg, "Prematurely aborted AssetUpdateTask");
        QVERIFY(task.abort());
        QVERIFY(!task.isRunning() && !task.isFinished());
    }

    void abortDuringTheObjectsPhase()
    {
        const auto index = m_files->meta()->serveAssetIndex("8", {{"a.txt", "slow"}});
        const QString hash = FakeMetaServer::sha1("slow");
        // Holds the object back for 5000 ms, which keeps the task in its second phase when the
        // abort arrives.
        m_files->http()->route("GET", "/store/objects/" + hash.left(2) + '/' + hash,
                               Response::ok("slow").delayed(5000));
        QVERIFY(m_files->setComponents({gameWithAssets("8", index)}));
        AssetUpdateTask task(m_files.get());
        QSignalSpy statuses(&task, &Task::status);
        QSignalSpy aborted(&task, &Task::aborted);
        task.start();
        // The second status message marks that the index is done and the objects are being
        // fetched. Aborting earlier would test the index download instead.
        QTRY_COMPARE_WITH_TIMEOUT(statuses.size(), 2, 5000);
        QVERIFY(task.abort());
        QTRY_COMPARE_WITH_TIMEOUT(aborted.size(), 1, 5000);
        QVERIFY(!QFile::exists(objectFile(hash)));
    }
};

QUILL_TEST(AssetUpdateTaskTest)
#include "AssetUpdateTaskTest.moc"
