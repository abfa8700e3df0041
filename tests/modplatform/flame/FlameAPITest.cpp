#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "CallbackOutcome.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FixtureSettings.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameHostRules.h"
#include "net/ApiDownload.h"
#include "net/NetJob.h"
#include "settings/INISettingsObject.h"

using namespace ModPlatform;
using Response = LoopbackHttpServer::Response;

namespace {
// An address as the client builds it: its path below the base and its query items in order, fully decoded.
struct Address
{
    explicit Address(const std::optional<QString>& text)
    {
        if (!text)
            return;
        const QUrl url(*text, QUrl::TolerantMode);
        // A context that registers no address: the production one.
        path = url.path(QUrl::FullyEncoded).mid(QUrl(Flame::apiBaseUrl(Net::Context())).path().size());
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            query.append(key + "=" + value);
    }
    QString path;
    QStringList query;
};

std::vector<Version> versions(const QStringList& names)
{
    std::vector<Version> result;
    for (const QString& name : names)
        result.emplace_back(name);
    return result;
}

// A second holder of every download job let go while it lives: it keeps them from their deferred deletion, so
// a job that its owner did not stop runs on as it would for another holder. Deletes them when it goes.
class JobKeeper final : public QObject
{
public:
    JobKeeper() { QCoreApplication::instance()->installEventFilter(this); }
    ~JobKeeper() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        qDeleteAll(kept);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* job = qobject_cast<NetJob*>(watched);
        if (!job || event->type() != QEvent::DeferredDelete)
            return false;
        if (!kept.contains(job)) {
            kept.append(job);
            if (job->isRunning())
                ++runningWhenLetGo;
        }
        return true;
    }
    QList<NetJob*> kept;
    int runningWhenLetGo = 0;
};

IndexedPack::Ptr packWithId(const QVariant& id)
{
    auto pack = std::make_shared<IndexedPack>();
    pack->projectId = id;
    pack->name = "Pack " + id.toString();
    return pack;
}

IndexedVersion fileOf(int id, const QString& date, ModLoaderTypes loaders)
{
    IndexedVersion version;
    version.fileId = id;
    version.date = date;
    version.loaders = loaders;
    return version;
}

// The launcher's side of a CurseForge test: a fake API on a loopback server that the client's base address
// and host rule point at, and the key setting the host rule reads.
class CurseForgeTestSetup
{
public:
    CurseForgeTestSetup()
        : m_settings(m_dir.filePath("launcher.cfg"), readFixtureSettings(m_dir.filePath("launcher.cfg")))
        , m_fake(*m_net.server())
    {
        m_settings.registerSetting("FlameKeyOverride", QString());
        m_started = m_net.start();
        if (m_started)
            m_fake.install(*m_net.context(), &m_settings);
    }
    bool started() const { return m_started; }
    FakeCurseForgeApi& fake() { return m_fake; }
    NetTestFixture& net() { return m_net; }
    INISettingsObject& settings() { return m_settings; }

private:
    QTemporaryDir m_dir;
    NetTestFixture m_net;
    INISettingsObject m_settings;
    FakeCurseForgeApi m_fake;
    bool m_started = false;
};
}  // namespace

class FlameAPITest : public QObject
{
    Q_OBJECT

    // Registers no CurseForge address, so the client builds on the production one.
    const Net::Context m_net;

private Q_SLOTS:
    void searchAddress_data()
    {
        QTest::addColumn<ResourceAPI::SearchArgs>("args");
        QTest::addColumn<QStringList>("query");
        {
            ResourceAPI::SearchArgs args;
            args.type = ResourceType::DataPack;
            args.loaders = DataPack | Fabric;
            QTest::newRow("data packs for fabric")
                << args << QStringList{"gameId=432",  "classId=6945",   "index=0",
                                       "pageSize=25", "sortOrder=desc", "modLoaderTypes=[4]"};
        }
        {
            ResourceAPI::SearchArgs args;
            args.type = ResourceType::DataPack;
            args.loaders = ModLoaderTypes(DataPack);
            QTest::newRow("data pack flag alone sends no loaders")
                << args << QStringList{"gameId=432", "classId=6945", "index=0", "pageSize=25", "sortOrder=desc"};
        }
        {
            ResourceAPI::SearchArgs args;
            args.loaders = ModLoaderTypes(Cauldron);
            QTest::newRow("cauldron alone: empty brackets")
                << args << QStringList{"gameId=432",  "classId=6",      "index=0",
                                       "pageSize=25", "sortOrder=desc", "modLoaderTypes=[]"};
        }
        {
            ResourceAPI::SearchArgs args;
            args.type = ResourceType::TexturePack;
            args.offset = 50;
            args.search = "a&b=c #1";
            args.sorting = ResourceAPI::SortingMethod{6, "TotalDownloads", "Sort by Downloads"};
            args.loaders = Quilt | NeoForge | Forge | Fabric;
            args.categoryIds = QStringList{"421", "422"};
            args.versions = versions({"1.20.1", "1.19.2"});
            args.side = Side::Client;
            args.openSource = true;
            QTest::newRow("every filter, first game version only") << args
                                                                   << QStringList{"gameId=432",
                                                                                  "classId=6",
                                                                                  "index=50",
                                                                                  "pageSize=25",
                                                                                  "searchFilter=a&b=c #1",
                                                                                  "sortField=6",
                                                                                  "sortOrder=desc",
                                                                                  "modLoaderTypes=[6,1,4,5]",
                                                                                  "categoryIds=[421,422]",
                                                                                  "gameVersion=1.20.1"};
        }
        {
            ResourceAPI::SearchArgs args;
            args.type = ResourceType::Modpack;
            args.versions = versions({});
            args.categoryIds = QStringList{};
            QTest::newRow("modpacks, empty lists send nothing")
                << args << QStringList{"gameId=432", "classId=4471", "index=0", "pageSize=25", "sortOrder=desc"};
        }
    }
    void searchAddress()
    {
        QFETCH(ResourceAPI::SearchArgs, args);
        QFETCH(QStringList, query);
        const Address address(FlameAPI(m_net).getSearchURL(args));
        QCOMPARE(address.path, QString("/mods/search"));
        QCOMPARE(address.query, query);
    }

    void classIds_data()
    {
        QTest::addColumn<ResourceType>("type");
        QTest::addColumn<int>("classId");
        QTest::newRow("mod") << ResourceType::Mod << 6;
        QTest::newRow("resource pack") << ResourceType::ResourcePack << 12;
        QTest::newRow("shader pack") << ResourceType::ShaderPack << 6552;
        QTest::newRow("modpack") << ResourceType::Modpack << 4471;
        QTest::newRow("data pack") << ResourceType::DataPack << 6945;
        QTest::newRow("texture pack") << ResourceType::TexturePack << 6;
        QTest::newRow("world save") << ResourceType::WorldSave << 6;
    }
    void classIds()
    {
        QFETCH(ResourceType, type);
        QFETCH(int, classId);
        QCOMPARE(FlameAPI::getClassId(type), classId);
    }

    void versionsAddress_data()
    {
        QTest::addColumn<QVariant>("projectId");
        QTest::addColumn<std::optional<ModLoaderTypes>>("loaders");
        QTest::addColumn<QStringList>("gameVersions");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("query");
        QTest::newRow("two loaders send none")
            << QVariant(238222) << std::optional<ModLoaderTypes>(Forge | Fabric) << QStringList{"1.20.1", "1.19"}
            << "/mods/238222/files" << QStringList{"pageSize=10000", "gameVersion=1.20.1"};
        QTest::newRow("quilt alone") << QVariant(1) << std::optional<ModLoaderTypes>(Quilt) << QStringList{}
                                     << "/mods/1/files" << QStringList{"pageSize=10000", "modLoaderType=5"};
        QTest::newRow("data pack alone") << QVariant(1) << std::optional<ModLoaderTypes>(DataPack) << QStringList{}
                                         << "/mods/1/files" << QStringList{"pageSize=10000"};
        QTest::newRow("babric alone is loader 0")
            << QVariant(1) << std::optional<ModLoaderTypes>(Babric) << QStringList{} << "/mods/1/files"
            << QStringList{"pageSize=10000", "modLoaderType=0"};
        QTest::newRow("text id of digits") << QVariant("42") << std::optional<ModLoaderTypes>() << QStringList{}
                                           << "/mods/42/files" << QStringList{"pageSize=10000"};
        QTest::newRow("id that climbs: no address")
            << QVariant("../files") << std::optional<ModLoaderTypes>() << QStringList{} << "" << QStringList{};
        QTest::newRow("negative id: no address")
            << QVariant(-1) << std::optional<ModLoaderTypes>() << QStringList{} << "" << QStringList{};
    }
    void versionsAddress()
    {
        QFETCH(QVariant, projectId);
        QFETCH(std::optional<ModLoaderTypes>, loaders);
        QFETCH(QStringList, gameVersions);
        QFETCH(QString, path);
        QFETCH(QStringList, query);
        ResourceAPI::VersionSearchArgs args;
        args.pack = packWithId(projectId);
        args.loaders = loaders;
        if (!gameVersions.isEmpty())
            args.mcVersions = versions(gameVersions);
        const std::optional<QString> url = FlameAPI(m_net).getVersionsURL(args);
        QCOMPARE(url.has_value(), !path.isEmpty());
        const Address address(url);
        QCOMPARE(address.path, path);
        QCOMPARE(address.query, query);
    }

    void otherAddresses()
    {
        const FlameAPI api(m_net);
        QCOMPARE(Address(api.getInfoURL("238222")).path, QString("/mods/238222"));
        QVERIFY(!api.getInfoURL("1/../../x"));
        QVERIFY(!api.getInfoURL(""));
        QVERIFY(!api.getInfoURL("12345678901"));

        ResourceAPI::DependencySearchArgs dependency;
        dependency.dependency.projectId = 306612;
        dependency.mcVersion = Version("1.20.1");
        dependency.loader = ModLoaderTypes(DataPack);
        const Address single(api.getDependencyURL(dependency));
        QCOMPARE(single.path, QString("/mods/306612/files"));
        QCOMPARE(single.query, (QStringList{"pageSize=10000", "gameVersion=1.20.1", "modLoaderType=0"}));
        dependency.loader = Forge | NeoForge;
        QCOMPARE(Address(api.getDependencyURL(dependency)).query,
                 (QStringList{"pageSize=10000", "gameVersion=1.20.1"}));
        dependency.dependency.projectId = QString("x");
        QVERIFY(!api.getDependencyURL(dependency));

        QVERIFY(!api.getFile("1", "2/../3").first);
        QVERIFY(!api.getFile("a", "2").first);
    }

    void sortingMethods()
    {
        QStringList names;
        for (const ResourceAPI::SortingMethod& method : FlameAPI(m_net).getSortingMethods())
            names.append(QString("%1 %2").arg(method.index).arg(method.name));
        QCOMPARE(names, (QStringList{"1 Featured", "2 Popularity", "3 LastUpdated", "4 Name", "5 Author",
                                     "6 TotalDownloads", "7 Category", "8 GameVersion"}));
    }

    void latestVersion_data()
    {
        QTest::addColumn<QList<IndexedVersion>>("versions");
        QTest::addColumn<QList<ModLoaderType>>("preferred");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<bool>("checkLoaders");
        QTest::addColumn<int>("expected");
        const IndexedVersion a = fileOf(1, "2024-02-01", Fabric);
        const IndexedVersion b = fileOf(2, "2024-03-01", {});
        const IndexedVersion c = fileOf(3, "2024-01-01", Forge);
        const IndexedVersion olderB = fileOf(2, "2024-01-15", {});
        const QList<ModLoaderType> fabric{Fabric};
        QTest::newRow("newer file for no loader beats the only loader entry")
            << QList<IndexedVersion>{a, b} << fabric << 0 << true << 2;
        QTest::newRow("with a third entry the preferred loader wins")
            << QList<IndexedVersion>{a, b, c} << fabric << 0 << true << 1;
        QTest::newRow("older file for no loader") << QList<IndexedVersion>{a, olderB} << fabric << 0 << true << 1;
        QTest::newRow("forge only, forge as fallback")
            << QList<IndexedVersion>{fileOf(4, "2024-01-01", Forge), fileOf(5, "2024-05-01", Forge),
                                     fileOf(6, "2024-03-01", Forge)}
            << fabric << int(Forge) << true << 5;
        QTest::newRow("forge only, no fallback") << QList<IndexedVersion>{c} << fabric << 0 << true << -1;
        QTest::newRow("without loader matching: the newest")
            << QList<IndexedVersion>{c, a, fileOf(7, "2024-03-01", Forge)} << fabric << 0 << false << 7;
        QTest::newRow("equal dates: the first")
            << QList<IndexedVersion>{fileOf(8, "2024", Forge), fileOf(9, "2024", Forge)} << fabric << 0 << false << 8;
        QTest::newRow("nothing") << QList<IndexedVersion>{} << fabric << 0 << false << -1;
    }
    void latestVersion()
    {
        QFETCH(QList<IndexedVersion>, versions);
        QFETCH(QList<ModLoaderType>, preferred);
        QFETCH(int, fallback);
        QFETCH(bool, checkLoaders);
        QFETCH(int, expected);
        const std::optional<IndexedVersion> latest =
            FlameAPI::getLatestVersion(versions, preferred, ModLoaderTypes(fallback), checkLoaders);
        QCOMPARE(latest ? latest->fileId.toInt() : -1, expected);
    }

    void textureFilesOnlyForOldGames_data()
    {
        QTest::addColumn<QJsonArray>("tags");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1.7.10 only") << QJsonArray{"1.7.10"} << false;
        QTest::newRow("1.5.2 and 1.7.10") << QJsonArray{"1.5.2", "1.7.10"} << true;
        QTest::newRow("1.6") << QJsonArray{"1.6"} << true;
    }
    void textureFilesOnlyForOldGames()
    {
        QFETCH(QJsonArray, tags);
        QFETCH(bool, kept);
        const FlameAPI api(m_net);
        QJsonObject object = CurseForgeFixtures::file(1, 2, "2024", tags);
        QCOMPARE(api.loadIndexedPackVersion(object, ResourceType::TexturePack).fileId.isValid(), kept);
        QVERIFY(api.loadIndexedPackVersion(object, ResourceType::ResourcePack).fileId.isValid());
    }

    void categories_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("categories");
        QTest::newRow("all") << CurseForgeFixtures::data(QJsonArray{QJsonObject{{"id", 421}, {"name", "API"}},
                                                                    QJsonObject{{"id", 422}, {"name", "Storage"}}})
                             << QStringList{"421 API", "422 Storage"};
        QTest::newRow("third lacks a name")
            << CurseForgeFixtures::data(QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}},
                                                   QJsonObject{{"id", 2}, {"name", "B"}}, QJsonObject{{"id", 3}}})
            << QStringList{"1 A", "2 B"};
        QTest::newRow("not json") << QByteArray("<html>") << QStringList{};
        QTest::newRow("no data") << QByteArray("{}") << QStringList{};
    }
    void categories()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, categories);
        LogCapture log;
        QStringList read;
        for (const Category& category : FlameAPI::loadModCategories(reply))
            read.append(category.id + " " + category.name);
        QCOMPARE(read, categories);
    }

    // The requests through the fake: method, path, query and body as CurseForge receives them.
    void requestsReachTheApi()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        setup.fake().serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
        setup.fake().serveData("POST", "/mods", QJsonArray{});
        setup.fake().serveData("POST", "/mods/files", QJsonArray{});
        setup.fake().serveData("GET", "/mods/12/files/34", CurseForgeFixtures::file(34, 12, "2024"));
        setup.fake().serveData("GET", "/categories", QJsonArray{});
        const FlameAPI api(*setup.net().context());

        const auto run = [](const FlameAPI::JobAndResponse& job) {
            return job.first && runToEnd(job.first.get()) && job.first->wasSuccessful();
        };
        QVERIFY(run(api.matchFingerprints({4294967295u, 0})));
        FakeCurseForgeApi::Request request = setup.fake().lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QString("/v1/fingerprints"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"fingerprints", QJsonArray{"4294967295", "0"}}}));
        QVERIFY(request.header("Content-Type").startsWith("application/json"));

        QVERIFY(run(api.getProjects({"3", "1", "2"})));
        QCOMPARE(QJsonDocument::fromJson(setup.fake().lastRequest().body).object(),
                 (QJsonObject{{"modIds", QJsonArray{"3", "1", "2"}}}));
        QVERIFY(run(api.getFiles({"9", "8"})));
        QCOMPARE(setup.fake().lastRequest().path, QString("/v1/mods/files"));
        QCOMPARE(QJsonDocument::fromJson(setup.fake().lastRequest().body).object(),
                 (QJsonObject{{"fileIds", QJsonArray{"9", "8"}}}));
        const auto file = api.getFile("12", "34");
        QVERIFY(run(file));
        QVERIFY(file.second->contains("\"modId\":12"));
        QVERIFY(run(FlameAPI::getCategories(*setup.net().context(), ResourceType::ShaderPack)));
        QCOMPARE(setup.fake().lastRequest().query, QString("gameId=432&classId=6552"));
        QCOMPARE(setup.fake().requestCount(), 5);
    }

    void searchThroughTheFake()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        setup.fake().serveSearch({CurseForgeFixtures::project(1, "first", "First"), QJsonObject{{"id", "x"}},
                                  CurseForgeFixtures::project(2, "second", "Second")});
        Outcome<QList<IndexedPack::Ptr>> outcome;
        ResourceAPI::SearchArgs args;
        args.type = ResourceType::DataPack;
        args.loaders = DataPack | Fabric;
        args.search = "50% & more";
        LogCapture log;
        const Task::Ptr job = api.searchProjects(std::move(args), outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.calls(), 1);
        QStringList slugs;
        for (const IndexedPack::Ptr& pack : outcome.result)
            slugs.append(pack->slug);
        QCOMPARE(slugs, (QStringList{"first", "second"}));
        const FakeCurseForgeApi::Request request = setup.fake().lastRequest();
        QCOMPARE(request.path, QString("/v1/mods/search"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "searchFilter"), QString("50% & more"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "modLoaderTypes"), QString("[4]"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "classId"), QString("6945"));
    }

    void versionsThroughTheFake()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const auto client = std::make_shared<const FlameAPI>(*setup.net().context());
        const FlameAPI& api = *client;
        QJsonObject blocked = CurseForgeFixtures::file(2, 10, "2024-03-01");
        blocked.insert("downloadUrl", QJsonValue::Null);
        setup.fake().serveFiles(10, {CurseForgeFixtures::file(1, 10, "2024-01-02"), blocked,
                                     CurseForgeFixtures::file(3, 10, "2024-01-10")});
        Outcome<QList<IndexedVersion>> outcome;
        ResourceAPI::VersionSearchArgs args;
        args.pack = packWithId(10);
        args.loaders = ModLoaderTypes(Fabric);
        const Task::Ptr job = ResourceAPI::getProjectVersions(client, std::move(args), outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.succeeded, 1);
        QStringList ids;
        for (const IndexedVersion& version : outcome.result)
            ids.append(version.fileId.toString());
        // The file without an address cannot be installed from here.
        QCOMPARE(ids, (QStringList{"3", "1"}));
        QCOMPARE(FakeCurseForgeApi::queryValue(setup.fake().lastRequest(), "modLoaderType"), QString("4"));
    }

    void dependencyThroughTheFake()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        setup.fake().serveFiles(20, {CurseForgeFixtures::file(1, 20, "2024-01-01", {"1.20.1", "Fabric"}),
                                     CurseForgeFixtures::file(2, 20, "2024-05-01", {"1.20.1", "Forge"}),
                                     CurseForgeFixtures::file(3, 20, "2024-03-01", {"1.20.1", "Fabric"})});
        Outcome<IndexedVersion> outcome;
        ResourceAPI::DependencySearchArgs args;
        args.dependency.projectId = 20;
        args.dependency.type = DependencyType::REQUIRED;
        args.mcVersion = Version("1.20.1");
        args.loader = ModLoaderTypes(Fabric);
        const Task::Ptr job = api.getDependencyVersion(std::move(args), outcome.callback());
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.succeeded, 1);
        QCOMPARE(outcome.result.fileId, QVariant(3));
        const FakeCurseForgeApi::Request request = setup.fake().lastRequest();
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "gameVersion"), QString("1.20.1"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "modLoaderType"), QString("4"));
    }

    // The project is delivered once its description is stored; a description that cannot be had still
    // delivers the project, whose extra data then count as not loaded.
    void projectInfoWaitsForItsDescription_data()
    {
        QTest::addColumn<Response>("description");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("description") << Response::ok(CurseForgeFixtures::data("<p>Hi</p>")) << "<p>Hi</p>" << true;
        QTest::newRow("data not a text") << Response::ok(CurseForgeFixtures::data(5)) << "" << true;
        QTest::newRow("no description") << Response::withStatus(404) << "" << false;
        QTest::newRow("not json") << Response::ok("<html>") << "" << false;
    }
    void projectInfoWaitsForItsDescription()
    {
        QFETCH(Response, description);
        QFETCH(QString, body);
        QFETCH(bool, loaded);
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        QJsonObject project = CurseForgeFixtures::project(77, "bare", "Bare");
        project.remove("links");
        setup.fake().serveProject(project);
        setup.fake().serve("GET", "/mods/77/description", description.delayed(50));
        IndexedPack::Ptr pack = packWithId(77);
        Outcome<IndexedPack::Ptr> outcome;
        auto callback = outcome.callback();
        QString bodyWhenDelivered = "unset";
        callback.onSucceed = [&, record = callback.onSucceed](IndexedPack::Ptr& delivered) {
            bodyWhenDelivered = delivered->extraData.body;
            record(delivered);
        };
        LogCapture log;
        const Task::Ptr job = api.getProjectInfo({pack}, std::move(callback));
        QVERIFY(job);
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.succeeded, 1);
        QCOMPARE(outcome.result, pack);
        QCOMPARE(bodyWhenDelivered, body);
        QCOMPARE(pack->name, QString("Bare"));
        QCOMPARE(pack->extraDataLoaded, loaded);
        QCOMPARE(setup.fake().lastRequest().path, QString("/v1/mods/77/description"));
    }

    void projectInfoFailures_data()
    {
        QTest::addColumn<Response>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << Response::withStatus(404) << 404;
        QTest::newRow("not json") << Response::ok("<html>") << -1;
    }
    void projectInfoFailures()
    {
        QFETCH(Response, reply);
        QFETCH(int, status);
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        setup.fake().serve("GET", "/mods/5", reply);
        Outcome<IndexedPack::Ptr> outcome;
        LogCapture log;
        const Task::Ptr job = api.getProjectInfo({packWithId(5)}, outcome.callback());
        QVERIFY(runToEnd(job.get()));
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(outcome.calls(), 1);
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(outcome.status, status);
        // Nothing to describe: no description request.
        QCOMPARE(setup.fake().requestCount(), 1);
        QVERIFY(!api.getProjectInfo({packWithId("../5")}, outcome.callback()));
    }

    void abortWhileDescribing()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        setup.fake().serveProject(CurseForgeFixtures::project(8, "p", "P"));
        setup.fake().serve("GET", "/mods/8/description", Response::ok(CurseForgeFixtures::data("x")).delayed(5000));
        Outcome<IndexedPack::Ptr> outcome;
        const Task::Ptr job = api.getProjectInfo({packWithId(8)}, outcome.callback());
        QSignalSpy finished(job.get(), &Task::finished);
        job->start();
        QTRY_COMPARE_WITH_TIMEOUT(setup.fake().requestCount(), 2, 5000);
        QVERIFY(job->abort());
        QVERIFY(!finished.isEmpty() || finished.wait(5000));
        QCOMPARE(outcome.aborted, 1);
        QCOMPARE(outcome.calls(), 1);
    }

    // A task let go while a request runs takes the request with it: nothing reaches the project afterwards.
    void aDroppedTaskStopsItsRequests_data()
    {
        QTest::addColumn<int>("requestsBeforeDrop");
        QTest::newRow("while asking for the project") << 1;
        QTest::newRow("while describing") << 2;
    }
    void aDroppedTaskStopsItsRequests()
    {
        QFETCH(int, requestsBeforeDrop);
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        const int delay = 400;
        QJsonObject project = CurseForgeFixtures::project(9, "p", "P");
        project.remove("links");
        setup.fake().serve(
            "GET", "/mods/9",
            Response::ok(CurseForgeFixtures::data(project)).delayed(requestsBeforeDrop == 1 ? delay : 0));
        setup.fake().serve("GET", "/mods/9/description",
                           Response::ok(CurseForgeFixtures::data("<p>x</p>")).delayed(delay));
        IndexedPack::Ptr pack = packWithId(9);
        Outcome<IndexedPack::Ptr> outcome;
        JobKeeper keeper;
        Task::Ptr job = api.getProjectInfo({pack}, outcome.callback());
        job->start();
        QTRY_COMPARE_WITH_TIMEOUT(setup.fake().requestCount(), requestsBeforeDrop, 5000);
        job.reset();
        QTest::qWait(2 * delay);
        QCOMPARE(setup.fake().requestCount(), requestsBeforeDrop);
        // The running request's job was stopped, not only let go.
        QVERIFY(!keeper.kept.isEmpty());
        QCOMPARE(keeper.runningWhenLetGo, 0);
        // The project's own reply may have landed before the drop; the description never does after it.
        QCOMPARE(pack->name, requestsBeforeDrop == 1 ? QString("Pack 9") : QString("P"));
        QCOMPARE(pack->extraData.body, QString());
        QCOMPARE(outcome.calls(), 0);
    }

    void changelogJob()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        // The client must outlive its jobs.
        const FlameAPI api(*setup.net().context());
        setup.fake().serveData("GET", "/mods/3/files/4/changelog", QString("<ul><li>Fix</li></ul>"));
        Outcome<QString> outcome;
        const Task::Ptr job = api.getModFileChangelog(3, 4, outcome.callback());
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(outcome.succeeded, 1);
        QCOMPARE(outcome.result, QString("<ul><li>Fix</li></ul>"));

        Outcome<QString> missing;
        const Task::Ptr failing = api.getModFileChangelog(3, 5, missing.callback());
        QVERIFY(runToEnd(failing.get()));
        QCOMPARE(missing.failed, 1);
        QCOMPARE(missing.status, 404);
    }

    // The key goes with every request to the fake that stands for CurseForge, only when there is one, and to
    // nothing else: not to another port of this machine, not where the fake redirects, never into the log.
    void keyReachesOnlyCurseForge()
    {
        CurseForgeTestSetup setup;
        QVERIFY(setup.started());
        LoopbackHttpServer other;
        QVERIFY(other.start());
        other.route("GET", "/v1/mods/1",
                    Response::ok(CurseForgeFixtures::data(CurseForgeFixtures::project(1, "p", "P"))));
        setup.fake().serve("GET", "/mods/1",
                           Response::withStatus(302).header("Location", other.url("/v1/mods/1").toString().toUtf8()));
        setup.fake().serveDescription(1, "d");
        setup.fake().serveData("POST", "/fingerprints", QJsonObject{});
        const FlameAPI api(*setup.net().context());

        auto withoutKey = api.matchFingerprints({1});
        QVERIFY(runToEnd(withoutKey.first.get()));
        QVERIFY(!setup.fake().lastRequest().hasHeader("x-api-key"));

        const QString key = "$2a$10$s3cretCurseForgeKey";
        setup.settings().set("FlameKeyOverride", key);
        LogCapture log(true);
        auto withKey = api.matchFingerprints({1});
        QVERIFY(runToEnd(withKey.first.get()));
        QCOMPARE(setup.fake().lastRequest().header("x-api-key"), key.toUtf8());

        Outcome<IndexedPack::Ptr> outcome;
        const Task::Ptr info = api.getProjectInfo({packWithId(1)}, outcome.callback());
        QVERIFY(runToEnd(info.get()));
        QCOMPARE(outcome.succeeded, 1);
        QCOMPARE(other.requestCount("/v1/mods/1"), 1);
        QVERIFY(!other.requests().last().hasHeader("x-api-key"));
        QCOMPARE(setup.fake().lastRequest().path, QString("/v1/mods/1/description"));
        QCOMPARE(setup.fake().lastRequest().header("x-api-key"), key.toUtf8());

        auto [direct, output] = Net::ApiDownload::makeByteArray(other.url("/v1/mods/1"));
        direct->setContext(*setup.net().context());
        direct->setNetwork(setup.net().network());
        QVERIFY(runToEnd(direct.get()));
        QVERIFY(!other.requests().last().hasHeader("x-api-key"));

        QVERIFY(!log.contains(key));
    }
};

QUILL_TEST(FlameAPITest)
#include "FlameAPITest.moc"
