/*
 * Drives the Modrinth client against a fake API on a loopback server and checks the requests it
 * sends, the callbacks it makes and what it reads from the replies. A typical test registers
 * replies with the fake, gets an unstarted job from the client, runs it to its end, then compares
 * the recorded outcome and the last request the fake saw. The setup is created before the client
 * because the client works on the setup's network context. Table-driven tests put several request
 * kinds or reply shapes through the same steps. One test skips the network and hands documents
 * straight to the reply reader.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include "CallbackOutcome.h"
#include "CountingRetryPrompt.h"
#include "FakeModrinthApi.h"
#include "FixtureSettings.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/PlatformReplyReader.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "net/ApiDownload.h"
#include "net/NetJob.h"
#include "settings/INISettingsObject.h"

using namespace ModPlatform;
using Response = LoopbackHttpServer::Response;

namespace {
// The launcher's side of a Modrinth test: a fake API on a loopback server that the client's base address
// and host rules point at, and the token setting the host rules read.
class ModrinthTestSetup
{
public:
    // Members are built in the order of their declaration, not of this list: the directory comes
    // first because the settings path lies in it, and the network fixture comes before the fake
    // that takes its server. The token setting is registered before install(), whose host rules
    // read it.
    ModrinthTestSetup()
        : m_settings(m_dir.filePath("launcher.cfg"), readFixtureSettings(m_dir.filePath("launcher.cfg")))
        , m_fake(*m_net.server())
    {
        m_settings.registerSetting("ModrinthToken", QString());
        m_started = m_net.start();
        if (m_started)
            m_fake.install(*m_net.context(), &m_settings);
    }
    // Tests check this first, because the fake is installed only if the server started.
    bool started() const { return m_started; }
    FakeModrinthApi& fake() { return m_fake; }
    NetTestFixture& net() { return m_net; }
    INISettingsObject& settings() { return m_settings; }

private:
    // Declared first so that it is destroyed last: the settings object still has its file's
    // directory for its whole life.
    QTemporaryDir m_dir;
    NetTestFixture m_net;
    INISettingsObject m_settings;
    FakeModrinthApi m_fake;
    bool m_started = false;
};

// The made-up name, such as "Pack p1", lets a test see whether a reply overwrote it; it also shows
// up in the name of the versions job.
IndexedPack::Ptr packWithId(const QString& id)
{
    auto pack = std::make_shared<IndexedPack>();
    pack->projectId = id;
    pack->name = "Pack " + id;
    return pack;
}

// Only the pack is set; a test that cares about loaders adds them itself.
ResourceAPI::VersionSearchArgs versionsOf(const QString& projectId)
{
    ResourceAPI::VersionSearchArgs args;
    args.pack = packWithId(projectId);
    return args;
}

// With an empty `versionId` the client asks for the project's version list and picks from it;
// otherwise it asks for the named version alone.
ResourceAPI::DependencySearchArgs dependencyOn(const QString& projectId,
                                               const QString& versionId,
                                               ModLoaderTypes loader = Forge)
{
    ResourceAPI::DependencySearchArgs args;
    args.dependency.projectId = projectId;
    args.dependency.versionId = versionId;
    args.dependency.type = DependencyType::REQUIRED;
    args.mcVersion = Version("1.20.1");
    args.loader = loader;
    return args;
}

// A port nothing listens on.
quint16 closedPort()
{
    // The port number is read while the server runs, and the server is destroyed on return. If it
    // cannot start, port 1 is used instead.
    LoopbackHttpServer server;
    return server.start() ? server.port() : 1;
}

// Keeps the order of the list, so that a comparison of ids also checks the sorting. A version
// without an id gives an empty string.
QStringList fileIds(const QList<IndexedVersion>& versions)
{
    QStringList ids;
    for (const IndexedVersion& version : versions)
        ids.append(version.fileId.toString());
    return ids;
}
}  // namespace

class ResourceAPITest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchReadsHitsInOrder()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // Of the five hits only two are usable: one has nothing but an id, one has a slug that
        // climbs out of its directory and one is no object at all. The bad ones sit between and
        // after the good ones, which shows that a bad hit is skipped and does not end the walk.
        setup.fake().serveSearch({ModrinthFixtures::project("p1", "first", "First"), QJsonObject{{"id", "untitled"}},
                                  ModrinthFixtures::project("p2", "second", "Second"),
                                  ModrinthFixtures::project("p3", "../x", "Climber"), "not an object"});
        ModrinthAPI api(*setup.net().context());
        Outcome<QList<IndexedPack::Ptr>> outcome;
        ResourceAPI::SearchArgs args;
        args.offset = 25;
        // An unescaped "&" would start a new query parameter and "#" would cut the rest off, so
        // this text only arrives whole if it is percent-encoded.
        args.search = "a&b #1";
        // Has to exist before the job runs, or the warning about the skipped hits would be missed.
        LogCapture log;
        Task::Ptr job = api.searchProjects(std::move(args), outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.succeeded, 1);
        QStringList slugs;
        for (const IndexedPack::Ptr& pack : outcome.result)
            slugs.append(pack->slug);
        QCOMPARE(slugs, (QStringList{"first", "second"}));
        // A search hit is only a summary; the extra data comes with a separate project request.
        QVERIFY(!outcome.result.first()->extraDataLoaded);
        QVERIFY(log.contains("Error while loading resource from External resource API"));
        const auto request = setup.fake().lastRequest();
        QCOMPARE(request.path, QString("/v2/search"));
        QCOMPARE(FakeModrinthApi::queryValue(request, "query"), QString("a&b #1"));
        QCOMPARE(FakeModrinthApi::queryValue(request, "offset"), QString("25"));
        QCOMPARE(job->objectName(), QString("External resource API::Search"));
    }

    void searchWithoutAddressFailsAtOnce()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        Outcome<QList<IndexedPack::Ptr>> outcome;
        ResourceAPI::SearchArgs args;
        // With Cauldron as the only loader the client can build no search address, so it returns
        // no job.
        args.loaders = ModLoaderTypes(Cauldron);
        const Task::Ptr job = ModrinthAPI(*setup.net().context()).searchProjects(std::move(args), outcome.callback());
        QVERIFY(!job);
        // There is no job to run, so the failure callback must already have been called when
        // searchProjects() returns.
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.reason, QString("Failed to create search URL"));
        // -1 means that the failure has no HTTP status behind it, here because no request was
        // made.
        QCOMPARE(outcome.status, -1);
        QCOMPARE(setup.fake().requestCount(), 0);
    }

    void versionsNewestFirstAndUsableOnly()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // This version has the latest date but its only file has no address. If it were not
        // dropped it would head the list.
        QJsonObject noUrl = ModrinthFixtures::version("v3", "p1", "2024-06-01");
        noUrl.insert("files",
                     QJsonArray{QJsonObject{{"filename", "x.jar"}, {"primary", true}, {"hashes", QJsonObject{}}}});
        setup.fake().serveProjectVersions("p1", {ModrinthFixtures::version("v1", "p1", "2024-01-02"), noUrl,
                                                 ModrinthFixtures::version("v2", "p1", "2024-01-10")});
        const auto client = std::make_shared<const ModrinthAPI>(*setup.net().context());
        const ModrinthAPI& api = *client;
        Outcome<QList<IndexedVersion>> outcome;
        auto args = versionsOf("p1");
        args.loaders = ModLoaderTypes(Fabric);
        auto callback = outcome.callback();
        // The reply is read on the pool; the caller hears of it on its own thread, before the job ends.
        QThread* deliveredOn = nullptr;
        // The capture copies the old callback before the assignment replaces it. Capturing
        // `callback` by reference alone and calling its onSucceed would make the lambda call
        // itself without end.
        callback.onSucceed = [&, record = callback.onSucceed](QList<IndexedVersion>& versions) {
            deliveredOn = QThread::currentThread();
            record(versions);
        };
        Task::Ptr job = ResourceAPI::getProjectVersions(client, std::move(args), std::move(callback));
        QVERIFY(job);
        QSignalSpy succeeded(job.get(), &Task::succeeded);
        // Runs while the signal is being emitted, so it checks the order: the result must have
        // been recorded before the job reports success.
        QObject::connect(job.get(), &Task::succeeded, job.get(), [&] { QCOMPARE(outcome.succeeded, 1); });
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.succeeded, 1);
        // 2024-01-10 comes before 2024-01-02, although the reply lists them the other way round.
        QCOMPARE(fileIds(outcome.result), (QStringList{"v2", "v1"}));
        // The loaders travel as a JSON array inside one query value.
        QCOMPARE(FakeModrinthApi::queryValue(setup.fake().lastRequest(), "loaders"), QString(R"(["fabric"])"));
        QCOMPARE(job->objectName(), QString("Pack p1::Versions"));
    }

    // Whatever goes wrong, the caller hears of it once, with the status of the failed request.
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<int>("status");
        // Four requests times three kinds of failure. A `replyStatus` of 0 marks the row with the
        // closed port and is also the status expected there, as no HTTP reply arrives. A reply of
        // 200 that is not JSON fails in the reading, so it is reported as -1.
        for (const QString request : {"search", "versions", "project", "dependency"}) {
            QTest::addRow("%s: 404", qPrintable(request)) << request << 404 << 404;
            QTest::addRow("%s: closed port", qPrintable(request)) << request << 0 << 0;
            QTest::addRow("%s: not json", qPrintable(request)) << request << 200 << -1;
        }
    }
    void failuresReachTheCaller()
    {
        QFETCH(QString, request);
        QFETCH(int, replyStatus);
        QFETCH(int, status);
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // 0 is no HTTP status, so that row gets 200 here; the route is not reached anyway, since
        // the base address is moved to a closed port below.
        const Response reply = Response::withStatus(replyStatus == 0 ? 200 : replyStatus, "<html>not json</html>");
        for (const QString& path : QStringList{"/search", "/project/p1/version", "/project/p1", "/version/ver1"})
            setup.fake().serve("GET", path, reply);
        if (replyStatus == 0)
            setup.net().context()->apiHosts().setBase("modrinth", QString("http://127.0.0.1:%1/v2").arg(closedPort()));

        const auto client = std::make_shared<const ModrinthAPI>(*setup.net().context());
        const ModrinthAPI& api = *client;
        Task::Ptr job;
        int calls = 0;
        int failed = 0;
        // No row expects -2, so a callback that was never made cannot pass for a match.
        int gotStatus = -2;
        QString reason;
        // Generic because the four outcomes have different result types; it copies out the parts
        // they share, so the checks at the end are written once.
        auto note = [&](const auto& outcome) {
            calls = outcome.calls();
            failed = outcome.failed;
            gotStatus = outcome.status;
            reason = outcome.reason;
        };
        Outcome<QList<IndexedPack::Ptr>> search;
        Outcome<QList<IndexedVersion>> versions;
        Outcome<IndexedPack::Ptr> project;
        Outcome<IndexedVersion> dependency;
        if (request == "search")
            job = api.searchProjects({}, search.callback());
        else if (request == "versions")
            job = ResourceAPI::getProjectVersions(client, versionsOf("p1"), versions.callback());
        else if (request == "project")
            job = api.getProjectInfo({packWithId("p1")}, project.callback());
        else
            job = api.getDependencyVersion(dependencyOn("p1", "ver1"), dependency.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get(), 20000));
        if (request == "search")
            note(search);
        else if (request == "versions")
            note(versions);
        else if (request == "project")
            note(project);
        else
            note(dependency);
        QCOMPARE(calls, 1);
        QCOMPARE(failed, 1);
        QCOMPARE(gotStatus, status);
        QVERIFY(!reason.isEmpty());
    }

    // Each request is run with and without an abort handler; without one the caller must hear
    // nothing at all, neither a failure nor a success.
    void abortReachesOnAbort_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("withAbort");
        for (const QString request : {"search", "versions", "project", "dependency"}) {
            QTest::addRow("%s", qPrintable(request)) << request << true;
            QTest::addRow("%s without onAbort", qPrintable(request)) << request << false;
        }
    }
    void abortReachesOnAbort()
    {
        QFETCH(QString, request);
        QFETCH(bool, withAbort);
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // The delay of 3000 ms keeps the reply outstanding, so the abort meets a running request
        // and not a finished one.
        const Response slow = Response::ok("[]").delayed(3000);
        for (const QString& path : QStringList{"/search", "/project/p1/version", "/project/p1", "/version/ver1"})
            setup.fake().serve("GET", path, slow);
        const auto client = std::make_shared<const ModrinthAPI>(*setup.net().context());
        const ModrinthAPI& api = *client;
        Outcome<QList<IndexedPack::Ptr>> search;
        Outcome<QList<IndexedVersion>> versions;
        Outcome<IndexedPack::Ptr> project;
        Outcome<IndexedVersion> dependency;
        Task::Ptr job;
        if (request == "search")
            job = api.searchProjects({}, search.callback(withAbort));
        else if (request == "versions")
            job = ResourceAPI::getProjectVersions(client, versionsOf("p1"), versions.callback(withAbort));
        else if (request == "project")
            job = api.getProjectInfo({packWithId("p1")}, project.callback(withAbort));
        else
            job = api.getDependencyVersion(dependencyOn("p1", "ver1"), dependency.callback(withAbort));
        QVERIFY(job);
        QSignalSpy finished(job.get(), &Task::finished);
        job->start();
        // Waits until the request has reached the server; an abort before that would only stop a
        // job that had not sent anything.
        QTRY_VERIFY_WITH_TIMEOUT(setup.fake().requestCount() == 1, 5000);
        job->abort();
        // abort() may emit the signal before it returns, in which case wait() would sit out its
        // whole time and fail.
        QVERIFY(!finished.isEmpty() || finished.wait(5000));
        // A row uses just one of the four outcomes and the others stay at zero, so the sums give
        // its counts without another branch.
        const int aborted = search.aborted + versions.aborted + project.aborted + dependency.aborted;
        const int calls = search.calls() + versions.calls() + project.calls() + dependency.calls();
        QCOMPARE(aborted, withAbort ? 1 : 0);
        // Rules out any callback besides the abort: 1 equals 1 with a handler, 0 equals 0 without.
        QCOMPARE(calls, aborted);
    }

    void projectInfoFillsTheCallersRecord_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");
        // True in every row, even where the reply could not be used; whether extra data was really
        // read shows in the body instead.
        QTest::addColumn<bool>("extraLoaded");
        const QJsonObject project = ModrinthFixtures::project("p1", "my-mod", "My Mod");
        QTest::newRow("plain project") << ModrinthFixtures::bytes(project) << "My Mod" << true;
        QTest::newRow("wrapped in data") << ModrinthFixtures::bytes(QJsonObject{{"data", project}}) << "My Mod" << true;
        // A reply of the wrong shape still ends in success, and the record keeps the name that
        // packWithId() gave it.
        QTest::newRow("array: record unchanged") << QByteArray("[1]") << "Pack p1" << true;
        QTest::newRow("data a string: record unchanged") << QByteArray(R"({"data":"x"})") << "Pack p1" << true;
        // The missing title stops the reading early, so the body in the same reply is not taken
        // over either.
        QTest::newRow("no title: id read, extra data not")
            << ModrinthFixtures::bytes(QJsonObject{{"id", "p1"}, {"body", "b"}}) << "Pack p1" << true;
        // The title is read before the slug is refused, so the name changes to "T" while the body
        // stays empty.
        QTest::newRow("bad slug: name read, extra data not")
            << ModrinthFixtures::bytes(QJsonObject{{"id", "p1"}, {"title", "T"}, {"slug", "a/b"}, {"body", "b"}}) << "T"
            << true;
    }
    void projectInfoFillsTheCallersRecord()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QFETCH(bool, extraLoaded);
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        setup.fake().serveJson("GET", "/project/p1", reply);
        const IndexedPack::Ptr pack = packWithId("p1");
        Outcome<IndexedPack::Ptr> outcome;
        // The client must outlive its jobs.
        ModrinthAPI api(*setup.net().context());
        Task::Ptr job = api.getProjectInfo({pack}, outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.succeeded, 1);
        // Compares the pointers: the client must fill the caller's own record and hand that back,
        // not a copy.
        QCOMPARE(outcome.result.get(), pack.get());
        QCOMPARE(pack->name, name);
        QCOMPARE(pack->extraDataLoaded, extraLoaded);
        // Only the two rows that end with the name "My Mod" have a fully read project, so only
        // they may have a body. In the row that ends with "T" the body must be empty.
        QCOMPARE(pack->extraData.body.isEmpty(), name != "My Mod");
    }

    void dependencyVersion_data()
    {
        QTest::addColumn<QString>("versionId");
        // The loader flags pass through the table as a plain int and are turned back by fromInt()
        // in the test.
        QTest::addColumn<int>("loader");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("chosen");
        // This date is one second before 2024, and `forgeNew` is months later, so the newest Forge
        // version is never in doubt.
        const QJsonObject forgeOld = ModrinthFixtures::version("old", "p2", "2023-12-31T23:59:59Z", {}, {"forge"});
        const QJsonObject forgeNew = ModrinthFixtures::version("new", "p2", "2024-05-01T10:00:00Z", {}, {"forge"});
        // Newer than both Forge versions: a choice by date alone, without a look at the loader,
        // would pick "fab".
        const QJsonObject fabricOnly = ModrinthFixtures::version("fab", "p2", "2025-01-01", {}, {"fabric"});
        const QJsonObject noLoaders = ModrinthFixtures::version("any", "p2", "2022-01-01", {}, {});
        // Has the latest date of all, so it would win if the missing name did not make it
        // unreadable.
        QJsonObject unreadable = ModrinthFixtures::version("bad", "p2", "2026-01-01", {}, {"forge"});
        unreadable.remove("name");
        QTest::newRow("named version") << "ver1" << int(Forge) << "/v2/version/ver1"
                                       << ModrinthFixtures::bytes(forgeNew) << "new";
        // Even for a named version the reply may be a list; the newest suitable entry is then
        // taken.
        QTest::newRow("named version, array reply") << "ver1" << int(Forge) << "/v2/version/ver1"
                                                    << ModrinthFixtures::bytes(QJsonArray{forgeOld, forgeNew}) << "new";
        QTest::newRow("newest of the project")
            << "" << int(Forge) << "/v2/project/p2/version"
            << ModrinthFixtures::bytes(QJsonArray{forgeOld, fabricOnly, forgeNew}) << "new";
        // When nothing suits the loader, the caller gets a success with an empty version, not a
        // failure.
        QTest::newRow("another loader only: fresh version")
            << "" << int(Forge) << "/v2/project/p2/version" << ModrinthFixtures::bytes(QJsonArray{fabricOnly}) << "";
        // Quilt is not Fabric, so the newer "fab" is passed over for the older version that names
        // no loader.
        QTest::newRow("no loaders listed suits any")
            << "" << int(Quilt) << "/v2/project/p2/version"
            << ModrinthFixtures::bytes(QJsonArray{noLoaders, fabricOnly}) << "any";
        QTest::newRow("unreadable candidate skipped")
            << "" << int(Forge) << "/v2/project/p2/version" << ModrinthFixtures::bytes(QJsonArray{unreadable, forgeOld})
            << "old";
        // The list is only looked for at the top level or under "data", so a version under "hits"
        // is not found.
        QTest::newRow("object without data")
            << "" << int(Forge) << "/v2/project/p2/version"
            << ModrinthFixtures::bytes(QJsonObject{{"hits", QJsonArray{forgeNew}}}) << "";
    }
    void dependencyVersion()
    {
        QFETCH(QString, versionId);
        QFETCH(int, loader);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, chosen);
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // Routes are registered without the "/v2" prefix but recorded requests carry it, so mid(3)
        // turns "/v2/version/ver1" into "/version/ver1".
        setup.fake().serveJson("GET", path.mid(3), reply);
        Outcome<IndexedVersion> outcome;
        // The client must outlive its jobs.
        ModrinthAPI api(*setup.net().context());
        Task::Ptr job = api.getDependencyVersion(dependencyOn("p2", versionId, ModLoaderTypes::fromInt(loader)),
                                                 outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.succeeded, 1);
        QCOMPARE(setup.fake().lastRequest().path, path);
        QCOMPARE(outcome.result.fileId.toString(), chosen);
        // The id of an empty version must be an invalid QVariant, which toString() alone could not
        // tell from an empty string.
        QCOMPARE(outcome.result.fileId.isValid(), !chosen.isEmpty());
        // Only the request for a list can be narrowed; a named version needs no game version
        // filter.
        if (versionId.isEmpty()) {
            const auto request = setup.fake().lastRequest();
            QCOMPARE(FakeModrinthApi::queryValue(request, "game_versions"), QString(R"(["1.20.1"])"));
            QCOMPARE(FakeModrinthApi::queryValue(request, "include_changelog"), QString("false"));
        }
    }

    // The reply shapes a platform may send for a version list.
    void versionListShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("ids");
        // `a` is older than `b`, so a sorted list reads b, a and an unsorted one a, b.
        const QJsonObject a = ModrinthFixtures::version("a", "p1", "2024-01-01");
        const QJsonObject b = ModrinthFixtures::version("b", "p1", "2024-02-01");
        QJsonObject broken = ModrinthFixtures::version("c", "p1", "2024-03-01");
        // Without "loaders" the version cannot be read.
        broken.remove("loaders");
        QTest::newRow("array") << ModrinthFixtures::bytes(QJsonArray{a, b}) << QStringList{"b", "a"};
        QTest::newRow("data member") << ModrinthFixtures::bytes(QJsonObject{{"data", QJsonArray{a, b}}})
                                     << QStringList{"b", "a"};
        QTest::newRow("object without data") << ModrinthFixtures::bytes(QJsonObject{{"x", 1}}) << QStringList{};
        // A single version under "data" is not treated as a list of one; the result is empty.
        QTest::newRow("data not an array") << ModrinthFixtures::bytes(QJsonObject{{"data", a}}) << QStringList{};
        // The walk stops at the broken third entry, so the last `a` is not read. The two versions
        // read before it are kept but not sorted: the result is a, b and not b, a.
        QTest::newRow("unreadable version ends the walk, unsorted")
            << ModrinthFixtures::bytes(QJsonArray{a, b, broken, a}) << QStringList{"a", "b"};
    }
    void versionListShapes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        // No server is needed, as the document goes straight to the reader and no request is made.
        const Net::Context net;
        ModrinthAPI api(net);
        LogCapture log;
        const QJsonDocument document = QJsonDocument::fromJson(reply);
        QCOMPARE(fileIds(PlatformReplyReader(api).versions(document, QString("p1"), ResourceType::Mod)), ids);
    }

    void currentVersionsPostsTheDigestsWithoutRetryQuestion()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        CountingRetryPrompt prompt;
        // Installed before any job is created, so that every retry question in this test is
        // counted.
        setup.net().context()->prompt = &prompt;
        // Both look-ups meet the same error, so a difference in the count comes from the look-up
        // and not from the reply.
        setup.fake().serve("POST", "/version_files", Response::withStatus(500, "down"));
        setup.fake().serve("GET", "/projects", Response::withStatus(500, "down"));
        ModrinthAPI api(*setup.net().context());

        // The pair holds the unstarted job and the buffer that its reply will be written to.
        auto [job, response] = api.currentVersions({"ab12"}, "sha512");
        QVERIFY(job && response);
        QCOMPARE(job->objectName(), QString("Modrinth::GetCurrentVersions"));
        QVERIFY(runToEnd(job.get(), 20000));
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(prompt.asked, 0);
        const auto request = setup.fake().lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QString("/v2/version_files"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared as parsed objects, so neither the order of the keys nor the spacing of the body
        // matters.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"algorithm", "sha512"}, {"hashes", QJsonArray{"ab12"}}}));

        // The other look-ups keep the question.
        auto [projects, projectsResponse] = api.getProjects({"p1", "p2"});
        QVERIFY(runToEnd(projects.get(), 20000));
        // The counter was 0 after the first look-up, so this one question belongs to
        // getProjects().
        QCOMPARE(prompt.asked, 1);
        QCOMPARE(setup.fake().lastRequest().path, QString("/v2/projects"));
        QCOMPARE(FakeModrinthApi::queryValue(setup.fake().lastRequest(), "ids"), QString(R"(["p1","p2"])"));
    }

    void categoriesAndProjectRequests()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        CountingRetryPrompt prompt;
        setup.net().context()->prompt = &prompt;
        // Only one of the two categories is for mods, which shows that loadModCategories() filters
        // by project type.
        setup.fake().serveJson(
            "GET", "/tag/category",
            R"([{"name":"magic","project_type":"mod"},{"name":"decoration","project_type":"shader"}])");
        setup.fake().serve("GET", "/project/p1", Response::withStatus(500, "down"));

        // Needs no client object, only a network context.
        auto [categories, categoriesResponse] = ModrinthAPI::getModCategories(*setup.net().context());
        QCOMPARE(categories->objectName(), QString("Modrinth::GetCategories"));
        QVERIFY(runToEnd(categories.get()));
        QCOMPARE(setup.fake().lastRequest().path, QString("/v2/tag/category"));
        const QList<Category> mods = ModrinthAPI::loadModCategories(*categoriesResponse);
        QCOMPARE(mods.size(), 1);
        QCOMPARE(mods.first().name, QString("magic"));

        // The project request leaves its reply to the caller and asks again only when told to.
        auto [quiet, quietResponse] = ModrinthAPI(*setup.net().context()).getProject("p1", false);
        QCOMPARE(quiet->objectName(), QString("p1::GetProject"));
        QVERIFY(runToEnd(quiet.get(), 20000));
        QVERIFY(!quiet->wasSuccessful());
        // The same failing route is asked twice: with `false` the counter stays at 0, and with
        // `true` it rises to 1.
        QCOMPARE(prompt.asked, 0);
        auto [asking, askingResponse] = ModrinthAPI(*setup.net().context()).getProject("p1", true);
        QVERIFY(runToEnd(asking.get(), 20000));
        QCOMPARE(prompt.asked, 1);
        // The id becomes a path segment, and ".." would lead out of "/project/", so no job is
        // created for it.
        QVERIFY(!ModrinthAPI(*setup.net().context()).getProject("..", true).first);
    }

    void lookupBodies_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // With no hashes given the key is left out of the body, not sent as an empty array.
        QTest::newRow("current versions, no hashes") << "currentVersions"
                                                     << "/v2/version_files" << QJsonObject{{"algorithm", "sha1"}};
        // The game version "1.14 Pre-Release 5" has to go out in the short form "1.14-pre5", while
        // "1.20.1" goes out as it is.
        QTest::newRow("latest versions") << "latestVersions"
                                         << "/v2/version_files/update"
                                         << QJsonObject{{"hashes", QJsonArray{"ab", "cd"}},
                                                        {"algorithm", "sha512"},
                                                        {"loaders", QJsonArray{"fabric"}},
                                                        {"game_versions", QJsonArray{"1.20.1", "1.14-pre5"}}};
        // An empty list of game versions and a loader set of just Cauldron both lead to a missing
        // key, so the body holds only the hashes and the algorithm.
        QTest::newRow("latest versions, cauldron and no game versions")
            << "latestVersionsCauldron"
            << "/v2/version_files/update" << QJsonObject{{"hashes", QJsonArray{"ab"}}, {"algorithm", "sha512"}};
        // The hash is part of the path and the algorithm goes into the query, so nothing is left
        // for the body but an empty object.
        QTest::newRow("latest version, nothing given") << "latestVersion"
                                                       << "/v2/version_file/ab/update" << QJsonObject{};
    }
    void lookupBodies()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        // The fake answers only the expected path, so mid(3) strips "/v2" here as well.
        setup.fake().serveJson("POST", path.mid(3), "{}");
        ModrinthAPI api(*setup.net().context());
        ModrinthAPI::JobAndResponse job;
        if (operation == "currentVersions")
            job = api.currentVersions({}, "sha1");
        else if (operation == "latestVersions")
            job = api.latestVersions({"ab", "cd"}, "sha512",
                                     std::vector<Version>{Version("1.20.1"), Version("1.14 Pre-Release 5")},
                                     ModLoaderTypes(Fabric));
        else if (operation == "latestVersionsCauldron")
            job = api.latestVersions({"ab"}, "sha512", std::vector<Version>{}, ModLoaderTypes(Cauldron));
        else
            job = api.latestVersion("ab", "sha512", std::nullopt, std::nullopt);
        QVERIFY(job.first);
        QVERIFY(runToEnd(job.first.get()));
        QVERIFY(job.first->wasSuccessful());
        // The look-ups do not interpret the reply; the caller finds its bytes unchanged in the
        // buffer.
        QCOMPARE(*job.second, QByteArray("{}"));
        const auto request = setup.fake().lastRequest();
        QCOMPARE(request.path, path);
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), body);
        if (operation == "latestVersion")
            QCOMPARE(FakeModrinthApi::queryValue(request, "algorithm"), QString("sha512"));
    }

    // The token goes to the fake that stands for Modrinth and nowhere else: not to another port of this
    // machine, not to where the fake redirects, and never into the log.
    void tokenReachesOnlyModrinth()
    {
        ModrinthTestSetup setup;
        QVERIFY(setup.started());
        const QString token = "mrp_s3cret-token";
        // Set before any request is made, so that each of the requests below could carry it.
        setup.settings().set("ModrinthToken", token);
        // Runs on the same machine but on another port, so a rule that compared only the host name
        // would give it the token.
        LoopbackHttpServer other;
        QVERIFY(other.start());
        other.route("GET", "/v2/project/p1",
                    Response::ok(ModrinthFixtures::bytes(ModrinthFixtures::project("p1", "s", "T"))));
        // Sends the client from the fake to the other server: the first request must carry the
        // token and the one that follows the redirect must not.
        setup.fake().serve(
            "GET", "/project/p1",
            Response::withStatus(302).header("Location", other.url("/v2/project/p1").toString().toUtf8()));
        setup.fake().serveProjectVersions("p1", {ModrinthFixtures::version("v1", "p1", "2024")});
        // Starts before the first request, so the check at the end covers the log of all three
        // jobs.
        LogCapture log(true);

        const auto client = std::make_shared<const ModrinthAPI>(*setup.net().context());
        const ModrinthAPI& api = *client;
        Outcome<QList<IndexedVersion>> versions;
        Task::Ptr versionsJob = ResourceAPI::getProjectVersions(client, versionsOf("p1"), versions.callback());
        QVERIFY(runToEnd(versionsJob.get()));
        QCOMPARE(versions.succeeded, 1);
        QCOMPARE(setup.fake().lastRequest().header("Authorization"), token.toUtf8());

        Outcome<IndexedPack::Ptr> project;
        Task::Ptr projectJob = api.getProjectInfo({packWithId("p1")}, project.callback());
        QVERIFY(runToEnd(projectJob.get()));
        QCOMPARE(project.succeeded, 1);
        QCOMPARE(setup.fake().lastRequest().header("Authorization"), token.toUtf8());
        // Shows that the redirect was really followed; without it the header check on the last
        // request would have nothing to look at.
        QCOMPARE(other.requestCount("/v2/project/p1"), 1);
        QVERIFY(!other.requests().last().hasHeader("Authorization"));

        // Goes to the other server directly but with the same context, which shows that the token
        // depends on the address asked and is not merely dropped on a redirect.
        auto [direct, output] = Net::ApiDownload::makeByteArray(other.url("/v2/project/p1"));
        direct->setContext(*setup.net().context());
        QVERIFY(runToEnd(direct.get()));
        // The count has gone from 1 to 2, so last() is the direct request and not the redirected
        // one from before.
        QCOMPARE(other.requestCount("/v2/project/p1"), 2);
        QVERIFY(!other.requests().last().hasHeader("Authorization"));

        QVERIFY(!log.contains(token));
    }
};

QUILL_TEST(ResourceAPITest)
#include "ResourceAPITest.moc"
