/*
 * Runs Flame::FileResolvingTask against a loopback HTTP server on which a fake CurseForge and a
 * fake Modrinth are installed, then checks both the requests sent and the manifest handed back. A
 * test queues canned replies, builds a small manifest of project and file ids, runs the task to
 * its end and compares the result. File records and project records are asked for side by side;
 * files that come back without an address lead to a further lookup by SHA-1 on Modrinth. Replies
 * must be in place before the task starts, and server and fakes are built anew for each test and
 * each data row.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modpacks/curseforge/FlameFileResolvingTask.h"

using Response = LoopbackHttpServer::Response;
// Lets a Response travel in a QVariant, which QTest::addColumn and QFETCH need for the tables
// below that carry whole replies. The macro has to stay at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {
const QString blockedSha1 = "1111111111111111111111111111111111111111";

// Takes pairs in the order project id, file id. Entries carry only these two ids, so whatever else
// a resolved file shows was filled in by the task.
Flame::Manifest manifestOf(const QList<std::pair<int, int>>& projectAndFileIds)
{
    Flame::Manifest manifest;
    for (const auto& [projectId, fileId] : projectAndFileIds) {
        Flame::File file;
        file.projectId = projectId;
        file.fileId = fileId;
        // The key is the file id, not the project id: {2, 20} and {2, 40} stay two entries, while
        // a repeated file id would collapse into one.
        manifest.files.insert(fileId, file);
    }
    return manifest;
}

// The class id decides the resource type the tests expect: 17 gives WorldSave, 6 gives Mod, and 12
// gives Unknown.
QJsonObject projectOfClass(int id, const QString& slug, int classId)
{
    QJsonObject project = CurseForgeFixtures::project(id, slug, slug.toUpper());
    project.insert("classId", classId);
    return project;
}

// A file CurseForge will not serve: no address, a SHA-1 to find it by.
QJsonObject blockedFile(int id, int projectId)
{
    QJsonObject file = CurseForgeFixtures::file(id, projectId, "2024-01-10");
    // Inserting under an existing key replaces its value, so any address from the fixture becomes
    // an explicit JSON null.
    file.insert("downloadUrl", QJsonValue::Null);
    file.insert("hashes", QJsonArray{QJsonObject{{"value", blockedSha1}, {"algo", 1}}});
    return file;
}

// A body that is not a JSON object yields an empty object, so a malformed request shows up as a
// failed comparison in the calling test.
QJsonObject bodyOf(const LoopbackHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}
}  // namespace

// The private slots are the test functions, and a slot ending in _data fills the rows for its
// namesake. Since Q_OBJECT stands in a .cpp file, the .moc include at the end is needed for the
// class to link.
class FlameFileResolvingTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Both fakes are built on the server that m_net owns, so they are declared after it and also
    // go before it if the members are destroyed without cleanup().
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<FakeModrinthApi> m_modrinth;

    // In the order they came; the projects request runs beside the others, so it comes anywhere among them.
    QStringList pathsRequested() const
    {
        // Entries look like "POST /v1/mods/files". The log is the server's own, so requests to
        // either service appear in one list.
        QStringList paths;
        for (const auto& request : m_net->server()->requests())
            paths << QString(request.method) + ' ' + request.path;
        return paths;
    }
    QStringList pathsRequestedBesideProjects() const
    {
        QStringList paths = pathsRequested();
        // Removes a single entry only: a second projects request would stay in the list and fail
        // the comparison.
        paths.removeOne("POST /v1/mods");
        return paths;
    }
    QJsonObject bodyOfRequestTo(const QString& path) const
    {
        // Gives the body of the first request whose path ends this way, or an empty object if
        // there is none. "/mods" does not match "/v1/mods/files", so the two CurseForge requests
        // are told apart by their endings.
        for (const auto& request : m_curseForge->requests()) {
            if (request.path.endsWith(path))
                return bodyOf(request);
        }
        return {};
    }

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so request logs start empty
    // and no canned reply leaks into the next case. If the server does not start, the QVERIFY
    // keeps the test body from running.
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_modrinth = std::make_unique<FakeModrinthApi>(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
    }
    void cleanup()
    {
        // Reverse order of init(): the fakes were given a reference to the server and must be gone
        // before it is.
        m_modrinth.reset();
        m_curseForge.reset();
        m_net.reset();
    }

    void resolvesFilesAndProjectsInTwoRequests()
    {
        // Records come back in the order 30, 10, 20, 40, unlike the request, so the checks below
        // pass only if records are matched by id and not by position.
        m_curseForge->serveData("POST", "/mods/files",
                                QJsonArray{CurseForgeFixtures::file(30, 3, "2024-01-30"),
                                           CurseForgeFixtures::file(10, 1, "2024-01-10", {}, "world.zip"),
                                           CurseForgeFixtures::file(20, 2, "2024-01-20"),
                                           CurseForgeFixtures::file(40, 2, "2024-01-20", {}, "second.jar")});
        m_curseForge->serveData("POST", "/mods",
                                QJsonArray{projectOfClass(1, "a-world", 17), projectOfClass(2, "two-files", 6),
                                           projectOfClass(3, "a-pack", 12)});
        const Flame::Manifest manifest = manifestOf({{3, 30}, {1, 10}, {2, 20}, {2, 40}});
        Flame::FileResolvingTask task(*m_net->context(), manifest);
        QSignalSpy progress(&task, &Task::progress);
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        QStringList paths = pathsRequested();
        // The two requests run side by side and may arrive either way round; sorting makes the
        // comparison independent of that.
        paths.sort();
        QCOMPARE(paths, (QStringList{"POST /v1/mods", "POST /v1/mods/files"}));
        // Ids are sent as strings, in ascending order. Project 2 owns files 20 and 40 but is named
        // just once in the modIds that follow.
        QCOMPARE(bodyOfRequestTo("/mods/files"), (QJsonObject{{"fileIds", QJsonArray{"10", "20", "30", "40"}}}));
        QCOMPARE(bodyOfRequestTo("/mods"), (QJsonObject{{"modIds", QJsonArray{"1", "2", "3"}}}));
        // With no blocked file, progress goes 0, 1, 2 out of 3, and no signal for 3 of 3 is
        // expected.
        QCOMPARE(progress.size(), 3);
        QCOMPARE(progress.at(0), (QList<QVariant>{0, 3}));
        QCOMPARE(progress.at(1), (QList<QVariant>{1, 3}));
        QCOMPARE(progress.at(2), (QList<QVariant>{2, 3}));

        const Flame::Manifest resolved = task.resolvedManifest();
        QCOMPARE(resolved.files.keys(), (QList<qint32>{10, 20, 30, 40}));
        const Flame::File world = resolved.files.value(10);
        QCOMPARE(world.version.fileName, QString("world.zip"));
        QCOMPARE(world.resourceType, ModPlatform::ResourceType::WorldSave);
        QCOMPARE(world.targetFolder, QString("saves"));
        QCOMPARE(world.pack.slug, QString("a-world"));
        // Both files of one project carry its record.
        for (const int id : {20, 40}) {
            QCOMPARE(resolved.files.value(id).pack.slug, QString("two-files"));
            QCOMPARE(resolved.files.value(id).resourceType, ModPlatform::ResourceType::Mod);
            QCOMPARE(resolved.files.value(id).targetFolder, QString("mods"));
        }
        QCOMPARE(resolved.files.value(40).version.fileName, QString("second.jar"));
        // A class without a known type is no failure: the file stays in the manifest as Unknown
        // and keeps its address.
        QCOMPARE(resolved.files.value(30).resourceType, ModPlatform::ResourceType::Unknown);
        QCOMPARE(resolved.files.value(30).version.downloadUrl,
                 QString("https://edge.forgecdn.invalid/files/30/file-30.jar"));
        // The caller's copy stays as it was.
        QVERIFY(manifest.files.value(10).version.fileName.isEmpty());
    }

    // A large pack's replies run to megabytes: they are read on the pool, where the main-thread check is quiet.
    void aLargePacksRepliesAreReadOffTheMainThread()
    {
        constexpr int files = 400;
        QJsonArray records;
        QJsonArray projects;
        QList<std::pair<int, int>> ids;
        // Project i owns file 1000 + i, so i = 7 gives project 7 with slug "project-7" and file
        // 1007. Distinct ranges make a mix-up of the two ids visible.
        for (int i = 1; i <= files; ++i) {
            records.append(CurseForgeFixtures::file(1000 + i, i, "2024-01-10"));
            projects.append(projectOfClass(i, QString("project-%1").arg(i), 6));
            ids.append({i, 1000 + i});
        }
        // Guards the premise of the test: should the fixture records shrink to 65,536 bytes or
        // less, it would no longer stand for a large reply, and this line says so.
        QVERIFY(QJsonDocument(QJsonObject{{"data", records}}).toJson(QJsonDocument::Compact).size() > 64 * 1024);
        m_curseForge->serveData("POST", "/mods/files", records);
        m_curseForge->serveData("POST", "/mods", projects);
        Flame::FileResolvingTask task(*m_net->context(), manifestOf(ids));
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        const Flame::Manifest resolved = task.resolvedManifest();
        QCOMPARE(resolved.files.size(), files);
        for (const Flame::File& file : resolved.files) {
            // Compares the id in the record with the id the manifest asked for, which shows that
            // none of the 400 records landed on another file's entry.
            QCOMPARE(file.version.fileId.toInt(), file.fileId);
            QCOMPARE(file.pack.slug, QString("project-%1").arg(file.projectId));
        }
    }

    void aBlockedFileIsLookedUpOnModrinth_data()
    {
        // The address column is also the expected blocked state: an empty address means the file
        // must still count as blocked after the run.
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("address");
        // Versions of other hashes beside the one asked about.
        QTest::addColumn<int>("others");
        QTest::newRow("fallback on: the file of that hash") << true << "https://cdn.modrinth.invalid/b.jar" << 0;
        QTest::newRow("fallback off: still asked, not used") << false << "" << 0;
        // Read off the window's thread: a parse of this size there fails the test.
        QTest::newRow("fallback on: a long answer") << true << "https://cdn.modrinth.invalid/b.jar" << 300;
    }
    void aBlockedFileIsLookedUpOnModrinth()
    {
        QFETCH(bool, fallback);
        QFETCH(QString, address);
        QFETCH(int, others);
        // File 20 has an ordinary record beside the blocked one, so the lookup must pick out file
        // 10 alone.
        m_curseForge->serveData("POST", "/mods/files",
                                QJsonArray{blockedFile(10, 1), CurseForgeFixtures::file(20, 2, "2024-01-20")});
        m_curseForge->serveData("POST", "/mods", QJsonArray{projectOfClass(1, "one", 6), projectOfClass(2, "two", 6)});
        // The primary file is another one than CurseForge withholds.
        QJsonObject primary = ModrinthFixtures::file("a.jar", true, "https://cdn.modrinth.invalid/a.jar");
        // The match is marked as not primary. Choosing by that flag instead of by hash would give
        // a.jar, and the address check would fail.
        QJsonObject matching = ModrinthFixtures::file("b.jar", false, "https://cdn.modrinth.invalid/b.jar");
        matching.insert("hashes", QJsonObject{{"sha1", blockedSha1.toUpper()}, {"sha512", "cc"}});
        QJsonObject answer{
            {blockedSha1, ModrinthFixtures::version("v1", "p1", "2024-01-10", QJsonArray{primary, matching})}};
        for (int i = 0; i < others; ++i) {
            // Pads the counter to 40 hex digits: i = 299 becomes 37 zeros followed by "12b". With
            // i below 300 at most three digits differ from zero, so none of these keys can equal
            // blockedSha1.
            const QString other = QString("%1").arg(i, 40, 16, QChar('0'));
            answer.insert(other,
                          ModrinthFixtures::version(QString("o%1").arg(i), "p9", "2024-01-10", QJsonArray{primary}));
        }
        // Only the row with extra versions has to exceed 64 KiB; the short rows are exempt.
        QVERIFY(others == 0 || ModrinthFixtures::bytes(answer).size() > 64 * 1024);
        m_modrinth->serveJson("POST", "/version_files", ModrinthFixtures::bytes(answer));

        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}, {2, 20}}), fallback);
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        // The order matters here: the hash to ask about comes from the file records, so the
        // Modrinth request can only follow the files request.
        QCOMPARE(pathsRequestedBesideProjects(), (QStringList{"POST /v1/mods/files", "POST /v2/version_files"}));
        QVERIFY(pathsRequested().contains("POST /v1/mods"));
        QCOMPARE(bodyOf(m_modrinth->lastRequest()),
                 (QJsonObject{{"hashes", QJsonArray{blockedSha1}}, {"algorithm", "sha1"}}));
        const Flame::File file = task.resolvedManifest().files.value(10);
        QCOMPARE(file.version.downloadUrl, address);
        // Name and digest stay CurseForge's.
        QCOMPARE(file.version.fileName, QString("file-10.jar"));
        QCOMPARE(file.version.hash, blockedSha1);
        QCOMPARE(Flame::FileResolvingTask::isBlocked(file), address.isEmpty());
    }

    void modrinthTroubleLeavesTheFileBlocked_data()
    {
        // Each row breaks the answer one step later: the HTTP status, the JSON parse, the
        // top-level type, and last the lookup of the hash in a well-formed object.
        QTest::addColumn<Response>("reply");
        QTest::newRow("server error") << Response::withStatus(500, "down");
        QTest::newRow("not JSON") << Response::ok("{");
        QTest::newRow("not an object") << Response::ok("[]");
        QTest::newRow("hash missing") << Response::ok("{}");
    }
    void modrinthTroubleLeavesTheFileBlocked()
    {
        QFETCH(Response, reply);
        m_curseForge->serveData("POST", "/mods/files", QJsonArray{blockedFile(10, 1)});
        m_curseForge->serveData("POST", "/mods", QJsonArray{projectOfClass(1, "one", 6)});
        m_modrinth->serve("POST", "/version_files", reply);
        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}}));
        QVERIFY(runToEnd(&task));
        // The Modrinth lookup is optional for the outcome: when it fails, the task still succeeds,
        // and the project record is merged into the blocked file all the same.
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        const Flame::File file = task.resolvedManifest().files.value(10);
        QVERIFY(Flame::FileResolvingTask::isBlocked(file));
        QCOMPARE(file.pack.slug, QString("one"));
    }

    // The projects' reply is read as soon as it is in, while the file records are still on their way: the slower
    // request alone sets the wait.
    void theProjectsAreReadWhileTheFileRecordsAreAwaited()
    {
        // Holding the file records back for 1000 ms lets the projects reply arrive first, which is
        // the situation under test.
        m_curseForge->serve(
            "POST", "/mods/files",
            Response::ok(CurseForgeFixtures::data(QJsonArray{CurseForgeFixtures::file(10, 1, "d")})).delayed(1000));
        m_curseForge->serveData("POST", "/mods", QJsonArray{projectOfClass(1, "one", 6)});
        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}}));
        // Both signals write into one list because their relative order is what counts; two
        // separate spies would lose it.
        QStringList events;
        connect(&task, &Task::status, this, [&events](const QString& text) { events << text; });
        connect(&task, &Task::progress, this,
                [&events](qint64 current, qint64) { events << QString("progress %1").arg(current); });
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        // Yields the index of the first parse message, or the list's size if there is none. Both
        // gaps fail the check below: in a list of three with "progress 1" at 2, a missing message
        // gives 3 < 2, and a missing "progress 1" makes indexOf return -1, which no index is
        // below.
        const auto projectRead = std::find_if(events.cbegin(), events.cend(),
                                              [](const QString& event) {
                                                  return event.startsWith("Parsing API response from CurseForge");
                                              }) -
                                 events.cbegin();
        QVERIFY2(projectRead < events.indexOf("progress 1"), qPrintable(events.join(", ")));
        const Flame::File file = task.resolvedManifest().files.value(10);
        QCOMPARE(file.version.fileName, QString("file-10.jar"));
        QCOMPARE(file.pack.slug, QString("one"));
        QCOMPARE(file.resourceType, ModPlatform::ResourceType::Mod);
    }

    void failures_data()
    {
        QTest::addColumn<Response>("files");
        QTest::addColumn<Response>("projects");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("reason");
        // Each row pairs one faulty reply with a good one, so the outcome can be put down to a
        // single cause.
        const Response goodFiles =
            Response::ok(CurseForgeFixtures::data(QJsonArray{CurseForgeFixtures::file(10, 1, "d")}));
        const Response goodProjects = Response::ok(CurseForgeFixtures::data(QJsonArray{projectOfClass(1, "one", 6)}));
        QTest::newRow("files reply not JSON")
            << Response::ok("<html>") << goodProjects << false << "Invalid data returned from the API.";
        QTest::newRow("files reply without data")
            << Response::ok("{}") << goodProjects << false << "Invalid data returned from the API.";
        // One incomplete record fails the whole task; it is not skipped.
        QTest::newRow("a file record lacks a key")
            << Response::ok(CurseForgeFixtures::data(QJsonArray{QJsonObject{{"id", 10}}})) << goodProjects << false
            << "Invalid data returned from the API.";
        // An empty reason in a failing row means the text is not compared, only that the task
        // fails.
        QTest::newRow("files request fails") << Response::withStatus(404, "gone") << goodProjects << false << "";
        QTest::newRow("projects request fails") << goodFiles << Response::withStatus(404, "gone") << false << "";
        // Contrast with the row above: a projects request that fails ends the task in failure, but
        // one that is answered with an unreadable body is tolerated.
        QTest::newRow("projects reply not JSON: resolved without projects")
            << goodFiles << Response::ok("{") << true << "";
        QTest::newRow("project without class id: resolved without it")
            << goodFiles << Response::ok(CurseForgeFixtures::data(QJsonArray{CurseForgeFixtures::project(1, "o", "O")}))
            << true << "";
    }
    void failures()
    {
        QFETCH(Response, files);
        QFETCH(Response, projects);
        QFETCH(bool, succeeds);
        QFETCH(QString, reason);
        m_curseForge->serve("POST", "/mods/files", files);
        m_curseForge->serve("POST", "/mods", projects);
        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}}));
        QVERIFY(runToEnd(&task));
        QCOMPARE(task.wasSuccessful(), succeeds);
        if (!succeeds && !reason.isEmpty())
            QCOMPARE(task.failReason(), reason);
        if (succeeds) {
            QCOMPARE(task.resolvedManifest().files.value(10).version.fileName, QString("file-10.jar"));
            // Holds for every succeeding row, because in each of them no class id could be read
            // for the project.
            QCOMPARE(task.resolvedManifest().files.value(10).resourceType, ModPlatform::ResourceType::Unknown);
        }
    }

    void aFileWithoutARecordIsHandedBackEmpty()
    {
        // The reply holds only file 99, which was not asked for, and nothing for file 10. The task
        // succeeds anyway, so a caller has to check for an empty address itself.
        m_curseForge->serveData("POST", "/mods/files", QJsonArray{CurseForgeFixtures::file(99, 9, "d")});
        m_curseForge->serveData("POST", "/mods", QJsonArray{projectOfClass(1, "one", 6)});
        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}}));
        QVERIFY(runToEnd(&task));
        QVERIFY(task.wasSuccessful());
        // No entry appears for a record the pack does not list.
        QCOMPARE(task.resolvedManifest().files.keys(), QList<qint32>{10});
        QVERIFY(task.resolvedManifest().files.value(10).version.downloadUrl.isEmpty());
        // Without a record there is no hash to look up, so the missing address alone does not lead
        // to a Modrinth request.
        QCOMPARE(m_modrinth->requestCount(), 0);
    }

    void anEmptyManifestAsksNothing()
    {
        Flame::FileResolvingTask task(*m_net->context(), Flame::Manifest{});
        QSignalSpy status(&task, &Task::status);
        QVERIFY(runToEnd(&task));
        QVERIFY(task.wasSuccessful());
        // Counts at the server, so it covers both services at once.
        QCOMPARE(m_net->server()->requests().size(), 0);
        QVERIFY(status.isEmpty());
    }

    void anAbortEndsTheRunningRequest()
    {
        // The 5000 ms delay keeps the files request open while the abort takes place.
        m_curseForge->serve("POST", "/mods/files", Response::ok(CurseForgeFixtures::data(QJsonArray{})).delayed(5000));
        Flame::FileResolvingTask task(*m_net->context(), manifestOf({{1, 10}}));
        QSignalSpy aborted(&task, &Task::aborted);
        QSignalSpy failed(&task, &Task::failed);
        // Started directly rather than through runToEnd, because the test has to act while the
        // task is still running.
        task.start();
        // Spins the event loop until the request has reached the server; aborting earlier would
        // not exercise a request under way.
        QTRY_VERIFY(pathsRequested().contains("POST /v1/mods/files"));
        QVERIFY(task.abort());
        // No event loop runs between abort() and these checks, so the aborted signal must come out
        // during the call itself, once, with no failed signal beside it.
        QCOMPARE(aborted.size(), 1);
        QVERIFY(failed.isEmpty());
        QVERIFY(!task.isRunning());
    }
};

QUILL_TEST(FlameFileResolvingTaskTest)
#include "FlameFileResolvingTaskTest.moc"
