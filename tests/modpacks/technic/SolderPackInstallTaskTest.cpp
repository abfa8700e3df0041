/*
 * The tests run a Solder install task against a loopback HTTP server and judge it by its end
 * result, the files in the staging folder and the requests the server recorded. serveBuild()
 * registers the archives and the build that names them, makeTask() prepares a task for that build
 * without starting it, and outcome() runs the task and turns its end into one string to compare.
 * Routes have to be in place before the task starts, since its first request asks for the build.
 * The last test leaves the task out and calls the manifest readers directly.
 */
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "NetTestFixture.h"
#include "TechnicPackFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "modpacks/technic/SolderPackManifest.h"
#include "util/Json.h"

using Response = LoopbackHttpServer::Response;
using namespace TechnicPackFixture;

namespace {
// The digest is written as 32 lowercase hex digits, which is how the build's "md5" fields carry
// it; the raw hash would be 16 bytes that do not fit a JSON string.
QString md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
}  // namespace

// A pack build from a Solder server: its archive list, each archive checked and extracted in list order.
class SolderPackInstallTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<GameFixture> m_games;
    std::unique_ptr<QTemporaryDir> m_staging;

    LoopbackHttpServer* server() { return m_net->server(); }

    // The task comes back configured but not started, so a test can connect to its signals first.
    // The slug "pack" and version "1.0" must match the route in serveBuild(), as they make up the
    // path /api/modpack/pack/1.0. Tests hold the task as a local or a temporary, so it is gone
    // before cleanup() takes the fixtures down.
    std::unique_ptr<Technic::SolderPackInstallTask> makeTask(const QString& game = "1.7.10")
    {
        auto task = std::make_unique<Technic::SolderPackInstallTask>(*m_net->context(), m_games->metadata(),
                                                                     server()->url("/api"), "pack", "1.0", game);
        task->setName(InstanceName("Pack", "1.0"));
        task->setIconKey("default");
        task->setGlobalSettings(m_games->globalSettings());
        task->setStagingPath(m_staging->path());
        return task;
    }
    // Gives "ok", the task's own failure reason, or "timed out" when it has not ended within the
    // limit. Having all three as text lets one QCOMPARE check the result and print the reason when
    // it differs.
    QString outcome(Task* task)
    {
        if (!runToEnd(task, 20000))
            return "timed out";
        return task->wasSuccessful() ? QString("ok") : task->failReason();
    }
    QString game(const QString& relative) const { return m_staging->path() + "/minecraft/" + relative; }

    // Serves each archive at /files/<i>.zip and the build naming them with their digests.
    void serveBuild(const QString& minecraft, const QList<QByteArray>& archives, const QStringList& digests = {})
    {
        QJsonArray mods;
        for (int i = 0; i < archives.size(); ++i) {
            const QString path = QString("/files/%1.zip").arg(i);
            server()->route("GET", path, Response::ok(archives.at(i)));
            // An entry of `digests` overrides the real one by position, and archives past the end
            // of that list get their true MD5. With two archives and one digest given, only
            // /files/0.zip is announced with the given value. A null QString in the list becomes
            // an empty "md5" string, not a missing field.
            mods.append(QJsonObject{{"name", QString("mod%1").arg(i)},
                                    {"version", "1"},
                                    {"md5", i < digests.size() ? digests.at(i) : md5(archives.at(i))},
                                    {"url", server()->url(path).toString()}});
        }
        server()->route("GET", "/api/modpack/pack/1.0",
                        Response::ok(QJsonDocument(QJsonObject{{"minecraft", minecraft}, {"mods", mods}}).toJson()));
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_games = std::make_unique<GameFixture>();
        m_staging = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Torn down in the reverse order of init(), so the server and its network context outlast
        // the other two fixtures.
        m_staging.reset();
        m_games.reset();
        m_net.reset();
    }

    void installsTheBuildArchiveByArchive()
    {
        ArchiveFixture::Entry locked = ArchiveFixture::file("config/locked.cfg", "x");
        // With no permission bits at all, the extracted file could be neither read nor replaced by
        // its owner. The check on ReadUser and WriteUser below shows that the extraction grants
        // both.
        locked.perm = 0;
        const QList<QByteArray> archives{
            zipBytes({ArchiveFixture::file("bin/version.json",
                                           forgeDescription("1.7.10",
                                                            "net.minecraftforge:forge:1.7.10-10.13.4.1614-"
                                                            "1.7.10")),
                      ArchiveFixture::file("config/shared.cfg", "base")}),
            zipBytes({ArchiveFixture::file("mods/a.jar", "a"), locked}),
            zipBytes({ArchiveFixture::file("config/shared.cfg", "later")}),
        };
        serveBuild("1.7.10", archives);
        // The empty game version leaves the build's "minecraft" value as the one source for it,
        // and the component list at the end shows that it was used.
        auto task = makeTask("");
        QCOMPARE(outcome(task.get()), QString("ok"));

        QStringList order;
        for (const LoopbackHttpServer::Request& request : server()->requests())
            order << request.path;
        QCOMPARE(order.first(), QString("/api/modpack/pack/1.0"));
        // Only the build request has a fixed place, the first. The archive requests are sorted
        // before the comparison, so the test does not depend on the order in which the downloads
        // reach the server.
        order.removeFirst();
        order.sort();
        QCOMPARE(order, (QStringList{"/files/0.zip", "/files/1.zip", "/files/2.zip"}));
        // The downloads lie under the output path, named by their index in the build's list:
        // archive 2 is the file "2".
        for (int i = 0; i < archives.size(); ++i)
            QCOMPARE(readFile(task->outputPath() + '/' + QString::number(i)), archives.at(i));

        // Archive 0 writes "base" and archive 2 writes "later" to the same name. Reading "later"
        // proves that list order decides, whichever download ended first.
        QCOMPARE(readFile(game("config/shared.cfg")), QByteArray("later"));
        QCOMPARE(readFile(game("mods/a.jar")), QByteArray("a"));
        QVERIFY(QFileInfo(game("config/locked.cfg")).permissions().testFlags(QFile::ReadUser | QFile::WriteUser));
        // The build's game version replaces the empty one the page passed.
        QCOMPARE(packComponents(m_staging->path()),
                 (QStringList{"net.minecraft 1.7.10 important", "net.minecraftforge 10.13.4.1614"}));
    }

    // The downloaded archives, a build's hundreds of megabytes, go on the pool once the task is gone, not on the
    // thread that lets it go.
    void theArchivesAreRemovedOnThePoolWhenTheTaskGoes()
    {
        serveBuild("1.7.10", {zipBytes({ArchiveFixture::file("mods/a.jar", "a")})});
        auto task = makeTask();
        QCOMPARE(outcome(task.get()), QString("ok"));
        // The path is copied out now because the task that knows it is destroyed before the last
        // checks.
        const QString archives = task->outputPath();
        QVERIFY(QFileInfo::exists(archives + "/0"));
        // While the blocker holds the pool, removal queued there cannot run. The archive still
        // being there right after reset() therefore shows that the destructor did not delete it on
        // this thread, and release() then lets the removal happen.
        ThreadPoolBlocker pool;
        QVERIFY(pool.isBlocking());
        task.reset();
        QVERIFY(QFileInfo::exists(archives + "/0"));
        pool.release();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(archives), 5000);
    }

    // A later archive's entry replaces what an earlier one left at its name, whether that was a folder or a
    // file: the install ends with the later archive's content there.
    void aLaterArchiveReplacesAnEntryOfTheOtherKind_data()
    {
        QTest::addColumn<QList<QByteArray>>("archives");
        QTest::addColumn<QString>("present");
        QTest::addColumn<QByteArray>("content");
        // An empty "gone" means that nothing is checked for absence. The second row needs this,
        // since the old file's name lives on as the folder.
        QTest::addColumn<QString>("gone");
        QTest::newRow("a folder becomes a file")
            << QList<QByteArray>{zipBytes({ArchiveFixture::file("config/pack/a.cfg", "old")}),
                                 zipBytes({ArchiveFixture::file("config/pack", "now a file")})}
            << "config/pack" << QByteArray("now a file") << "config/pack/a.cfg";
        QTest::newRow("a file becomes a folder")
            << QList<QByteArray>{zipBytes({ArchiveFixture::file("config/pack", "old")}),
                                 zipBytes({ArchiveFixture::file("config/pack/a.cfg", "now below a folder")})}
            << "config/pack/a.cfg" << QByteArray("now below a folder") << QString();
    }
    void aLaterArchiveReplacesAnEntryOfTheOtherKind()
    {
        QFETCH(QList<QByteArray>, archives);
        QFETCH(QString, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, gone);
        serveBuild("1.7.10", archives);
        QCOMPARE(outcome(makeTask().get()), QString("ok"));
        QCOMPARE(readFile(game(present)), content);
        if (!gone.isEmpty())
            QVERIFY(!QFileInfo::exists(game(gone)));
    }

    // Each archive is laid over what the earlier ones left, so a link that stays inside one could lead a later
    // archive's entry anywhere: links fail the extraction, in the first archive or a later one.
    void linkEntriesFailTheExtraction_data()
    {
        QTest::addColumn<QList<QByteArray>>("archives");
        // Both link targets stay inside the game folder, so a check for targets that lead outside
        // would let them through. The two rows put the link before and after a plain archive,
        // because extraction into an empty folder and over existing files must both refuse it.
        const QByteArray plain = zipBytes({ArchiveFixture::file("config/a.cfg", "a")});
        const QByteArray folderLink = zipBytes({ArchiveFixture::symlink("mods", "config")});
        const QByteArray fileLink = zipBytes({ArchiveFixture::symlink("config/b.cfg", "a.cfg")});
        QTest::newRow("a folder link first") << QList<QByteArray>{folderLink, plain};
        QTest::newRow("a file link after") << QList<QByteArray>{plain, fileLink};
    }
    void linkEntriesFailTheExtraction()
    {
        QFETCH(QList<QByteArray>, archives);
        serveBuild("1.7.10", archives);
        QCOMPARE(outcome(makeTask().get()), QString("Failed to extract modpack"));
        QVERIFY(!QFileInfo(game("mods")).isSymLink());
        QVERIFY(!QFileInfo(game("config/b.cfg")).isSymLink());
        // The failure has to come before the instance is put together, so no component file may
        // have been written.
        QVERIFY(!QFileInfo::exists(m_staging->path() + "/ovx-pack.json"));
    }

    void aWrongDigestFailsWithTheJobsReason()
    {
        serveBuild("1.7.10", {zipBytes({ArchiveFixture::file("a.txt", "a")})}, {md5("something else")});
        // The task is a temporary that lives until the end of this statement, so it is already
        // destroyed when the checks below run. The reason's wording belongs to the download job
        // and is left open here.
        const QString result = outcome(makeTask().get());
        QVERIFY(result != "ok" && !result.isEmpty());
        QVERIFY(!QFileInfo::exists(game("a.txt")));
    }

    void anEmptyDigestIsDownloadedUncheckedWithAWarning()
    {
        serveBuild("1.7.10", {zipBytes({ArchiveFixture::file("a.txt", "a")})}, {QString()});
        auto task = makeTask();
        QStringList warnings;
        connect(task.get(), &Task::warningLogged, this, [&warnings](const QString& line) { warnings << line; });
        QCOMPARE(outcome(task.get()), QString("ok"));
        QCOMPARE(readFile(game("a.txt")), QByteArray("a"));
        // Exactly one warning is expected for the one archive without a digest, and it must name
        // the archive's address so that a reader of the log can tell which download went
        // unchecked.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(server()->url("/files/0.zip").toString()), qPrintable(warnings.first()));
    }

    void unreadableBuildsFailBeforeAnyArchive_data()
    {
        QTest::addColumn<QByteArray>("build");
        QTest::addColumn<QString>("reason");
        // An array is valid JSON but has no keys, so the expected reason is the one for a missing
        // "minecraft" and not the one for unreadable text.
        QTest::newRow("an array")
            << QByteArray("[]")
            << "Could not understand pack manifest:\n'minecraft's parent does not contain 'minecraft'";
        QTest::newRow("not JSON") << QByteArray("{")
                                  << "Could not understand pack manifest:\nTechnic answered with something unreadable.";
        QTest::newRow("an entry without md5")
            << QByteArray("{\"minecraft\":\"1.7.10\",\"mods\":[{\"name\":\"a\",\"url\":\"http://127.0.0.1/a.zip\"}]}")
            << "Could not understand pack manifest:\n'md5's parent does not contain 'md5'";
        // The empty "md5" is acceptable in itself, which leaves the address scheme as the only
        // ground for failing.
        QTest::newRow("an archive that is not http")
            << QByteArray(
                   "{\"minecraft\":\"1.7.10\",\"mods\":[{\"name\":\"a\",\"md5\":\"\",\"url\":\"file:///etc/passwd\"}]}")
            << "The archive address file:///etc/passwd of a is not an http(s) address.";
        // Read off the window's thread: a parse of this size there fails the test.
        QByteArray large = "{\"minecraft\":\"1.7.10\",\"mods\":[";
        // One arg() call fills in every %1 of the entry: for i = 7 it yields mod7, 1.0.7 and
        // /mods/mod7/mod7-1.0.7.zip. Each entry ends in a comma, so the closing text must add one
        // more entry to keep the JSON valid. At roughly 100 bytes an entry, the build comes to
        // about 80 KB.
        for (int i = 0; i < 800; ++i)
            large += QString(
                         "{\"name\":\"mod%1\",\"version\":\"1.0.%1\",\"md5\":\"\",\"url\":\"http://127.0.0.1/"
                         "mods/mod%1/mod%1-1.0.%1.zip\"},")
                         .arg(i)
                         .toUtf8();
        large += "{\"name\":\"last\",\"md5\":\"\",\"url\":\"file:///etc/passwd\"}]}";
        QTest::newRow("hundreds of archives, the last not http")
            << large << "The archive address file:///etc/passwd of last is not an http(s) address.";
    }
    void unreadableBuildsFailBeforeAnyArchive()
    {
        QFETCH(QByteArray, build);
        QFETCH(QString, reason);
        server()->route("GET", "/api/modpack/pack/1.0", Response::ok(build));
        QCOMPARE(outcome(makeTask().get()), reason);
        // The single request is the one for the build: a bad entry stops the install before even
        // the good archives ahead of it are fetched.
        QCOMPARE(server()->requests().size(), 1);
    }

    void abortIsRefusedWhileTheBuildIsResolved()
    {
        serveBuild("1.7.10", {zipBytes({ArchiveFixture::file("a.txt", "a")})});
        // This replaces the build route that serveBuild() has just set. The delay keeps the answer
        // outstanding when abort() is called, and "{}" makes the task end with a manifest error
        // that can be told apart from an abort.
        server()->route("GET", "/api/modpack/pack/1.0", Response::ok("{}").delayed(300));
        auto task = makeTask();
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        // A refused abort must leave the task running: it still has to emit finished, with the
        // reason from the manifest.
        QVERIFY(!task->abort());
        QVERIFY(finished.wait(10000));
        QVERIFY(task->failReason().startsWith("Could not understand pack manifest:\n"));
    }

    void buildReaderTakesOptionalVersionsAndRequiresTheRest()
    {
        QJsonObject build = Json::requireObject(
            Json::requireDocument("{\"minecraft\":\"1.12.2\",\"mods\":[{\"name\":\"a\",\"md5\":\"\",\"url\":\"u\"},{"
                                  "\"name\":\"b\",\"version\":3,\"md5\":\"d\",\"url\":\"v\"}]}"));
        TechnicSolder::PackBuild packBuild;
        TechnicSolder::loadPackBuild(packBuild, build);
        QCOMPARE(packBuild.minecraft, QString("1.12.2"));
        QCOMPARE(packBuild.mods.size(), 2);
        QCOMPARE(packBuild.mods.at(1).name, QString("b"));
        // The number 3 is no string, so the version reads as empty instead of failing the build.
        // The addresses "u" and "v" pass as well: this reader does not check the scheme.
        QCOMPARE(packBuild.mods.at(1).version, QString());
        QCOMPARE(packBuild.mods.at(1).url, QString("v"));

        QJsonObject pack =
            Json::requireObject(Json::requireDocument("{\"recommended\":\"b\",\"latest\":\"c\",\"builds\":[\"a\",1]}"));
        TechnicSolder::Pack solderPack;
        QVERIFY_THROWS_EXCEPTION(Json::JsonException, TechnicSolder::loadPack(solderPack, pack));
        pack = Json::requireObject(
            Json::requireDocument("{\"recommended\":\"b\",\"latest\":\"c\",\"builds\":[\"a\",\"b\",\"c\"]}"));
        TechnicSolder::loadPack(solderPack, pack);
        // The same object is filled again after the failed attempt, whose list began with "a".
        // Exactly three entries show that nothing was left over from it.
        QCOMPARE(solderPack.builds, (QStringList{"a", "b", "c"}));
        QCOMPARE(solderPack.recommended, QString("b"));
    }
};

// The class sits in a .cpp file, so its moc output has to be included after it; otherwise the
// meta-object that Q_OBJECT declares would have no definition.
QUILL_TEST(SolderPackInstallTaskTest)
#include "SolderPackInstallTaskTest.moc"
