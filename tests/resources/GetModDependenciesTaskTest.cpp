#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeModrinthApi.h"
#include "FixtureModIndex.h"
#include "GameInstanceFixture.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/GetModDependenciesTask.h"
#include "resources/ModFolderModel.h"

using PackDependency = GetModDependenciesTask::PackDependency;

namespace {
QJsonObject requiring(QJsonObject version, const QList<std::pair<QString, QString>>& dependencies)
{
    QJsonArray list;
    for (const auto& [projectId, type] : dependencies)
        list.append(QJsonObject{{"project_id", projectId}, {"dependency_type", type}});
    version.insert("dependencies", list);
    return version;
}

QStringList idsOf(const QList<std::shared_ptr<PackDependency>>& found)
{
    QStringList ids;
    for (const auto& entry : found)
        ids.append(entry->pack->projectId.toString());
    return ids;
}

ModPlatform::Dependency required(const QString& projectId, const QString& versionId = {})
{
    return {projectId.isEmpty() ? QVariant() : QVariant(projectId), ModPlatform::DependencyType::REQUIRED, versionId};
}

// The caller's own choice: a Modrinth project at a version for the instance's game and Fabric.
std::shared_ptr<PackDependency> chosen(const QString& projectId,
                                       const QString& name,
                                       const QList<ModPlatform::Dependency>& dependencies,
                                       const QString& fileName = {})
{
    auto pack = std::make_shared<ModPlatform::IndexedPack>();
    pack->projectId = projectId;
    pack->name = name;
    pack->provider = ModPlatform::ResourceProvider::MODRINTH;
    ModPlatform::IndexedVersion version;
    version.projectId = projectId;
    version.fileId = "v-" + projectId;
    version.fileName = fileName.isEmpty() ? projectId + ".jar" : fileName;
    version.gameVersions = {"1.20.1"};
    version.loaders = ModPlatform::Fabric;
    version.dependencies = dependencies;
    return std::make_shared<PackDependency>(pack, version);
}
}  // namespace

class GetModDependenciesTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_meta.emplace(*m_net->context());
        m_fixture.emplace();
        m_fixture->useContexts(*m_net->context(), *m_meta);
    }
    void cleanup()
    {
        m_fixture.reset();
        m_meta.reset();
        m_modrinth.reset();
        m_net.reset();
    }

    void requiredDependenciesAreFollowedLevelByLevel()
    {
        auto instance = gameInstance("net.fabricmc.fabric-loader");
        serve("P", "Project P", requiring(version("vP", "P"), {{"Q", "required"}}));
        serve("Q", "Project Q", version("vQ", "Q"));
        for (const char* other : {"O", "E", "I"})
            serve(other, other, version(QString("v") + other, other));
        auto mine = chosen("C", "Chosen",
                           {required("P"),
                            {QVariant("O"), ModPlatform::DependencyType::OPTIONAL, {}},
                            {QVariant("E"), ModPlatform::DependencyType::EMBEDDED, {}},
                            {QVariant("I"), ModPlatform::DependencyType::INCOMPATIBLE, {}}});

        GetModDependenciesTask task(instance.get(), nullptr, {mine}, m_platforms);
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));

        const auto found = task.getFoundDependencies();
        QCOMPARE(idsOf(found), (QStringList{"P", "Q"}));
        for (const auto& entry : found) {
            QVERIFY(entry->version.selected);
            QVERIFY(entry->pack->versionsLoaded);
            QCOMPARE(entry->pack->name, "Project " + entry->pack->projectId.toString());
        }
        for (const auto& request : m_modrinth->requests())
            QVERIFY2(!request.path.contains("/O") && !request.path.contains("/E") && !request.path.contains("/I"),
                     qPrintable(request.path));
        const auto extra = task.getExtraInfo();
        QCOMPARE(extra.value("P").requiredBy, QStringList{"Chosen"});
        QCOMPARE(extra.value("Q").requiredBy, QStringList{"Project P"});
    }

    void aChainDeeperThanTheLimitKeepsTwentyLevels()
    {
        auto instance = gameInstance("net.fabricmc.fabric-loader");
        for (int level = 1; level <= 21; ++level) {
            const QString id = QString("d%1").arg(level);
            QJsonObject v = version("v" + id, id);
            if (level < 21)
                v = requiring(v, {{QString("d%1").arg(level + 1), "required"}});
            serve(id, id, v);
        }
        GetModDependenciesTask task(instance.get(), nullptr, {chosen("C", "Chosen", {required("d1")})}, m_platforms);
        LogCapture log;
        QVERIFY(runToEnd(&task, 20000));
        QVERIFY(task.wasSuccessful());
        QStringList expected;
        for (int level = 1; level <= 20; ++level)
            expected.append(QString("d%1").arg(level));
        QCOMPARE(idsOf(task.getFoundDependencies()), expected);
        QCOMPARE(log.text().count("Dependency cycle exceeded"), 1);
    }

    void fabricAndQuiltLibrariesAreSwapped_data()
    {
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("dependency");
        QTest::addColumn<bool>("quiltHasVersion");
        QTest::addColumn<QString>("versionLoader");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quilt takes the quilt library") << "org.quiltmc.quilt-loader"
                                                       << "P7dR8mSH" << true << "quilt" << QStringList{"qvIfYCYJ"};
        QTest::newRow("quilt falls back to the fabric one")
            << "org.quiltmc.quilt-loader"
            << "P7dR8mSH" << false << "fabric" << QStringList{"P7dR8mSH"};
        QTest::newRow("fabric takes the fabric library") << "net.fabricmc.fabric-loader"
                                                         << "qvIfYCYJ" << true << "fabric" << QStringList{"P7dR8mSH"};
        QTest::newRow("forge swaps nothing") << "net.minecraftforge"
                                             << "P7dR8mSH" << true << "forge" << QStringList{"P7dR8mSH"};
    }
    void fabricAndQuiltLibrariesAreSwapped()
    {
        QFETCH(QString, loader);
        QFETCH(QString, dependency);
        QFETCH(bool, quiltHasVersion);
        QFETCH(QString, versionLoader);
        QFETCH(QStringList, found);
        auto instance = gameInstance(loader);
        serve("P7dR8mSH", "Fabric API", version("vF", "P7dR8mSH", versionLoader));
        if (quiltHasVersion)
            serve("qvIfYCYJ", "Quilted Fabric API", version("vQ", "qvIfYCYJ", versionLoader));
        else
            serve("qvIfYCYJ", "Quilted Fabric API", std::nullopt);
        auto mine = chosen("C", "Chosen", {required(dependency)});
        mine->version.loaders = {};

        GetModDependenciesTask task(instance.get(), nullptr, {mine}, m_platforms);
        QVERIFY(runToEnd(&task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(idsOf(task.getFoundDependencies()), found);
    }

    void whatIsChosenInstalledOrUnreachableIsNotAsked_data()
    {
        QTest::addColumn<QString>("dependencyProject");
        QTest::addColumn<QString>("dependencyVersion");
        QTest::newRow("a chosen project") << "K" << QString();
        QTest::newRow("a chosen version, named by version only") << QString() << "v-K";
        QTest::newRow("a project with installed metadata") << "M" << QString();
        QTest::newRow("a project the client cannot ask about") << ".." << QString();
    }
    void whatIsChosenInstalledOrUnreachableIsNotAsked()
    {
        QFETCH(QString, dependencyProject);
        QFETCH(QString, dependencyVersion);
        auto instance = gameInstance("net.fabricmc.fabric-loader");
        QTemporaryDir dir;
        ModFolderModel folder(QDir(dir.filePath("mods")), instance.get(), true, true);
        folder.setPlatforms(&m_platforms);
        writeFile(dir.filePath("mods/m.jar"), "mod");
        Packwiz::V1::Mod installed;
        installed.slug = "m";
        installed.name = "M";
        installed.filename = "m.jar";
        installed.mode = "url";
        installed.url = QUrl("https://cdn.modrinth.invalid/data/M/m.jar");
        installed.hashFormat = "sha512";
        installed.hash = "ab";
        installed.provider = ModPlatform::ResourceProvider::MODRINTH;
        installed.projectId = "M";
        installed.fileId = "vM";
        QDir().mkpath(folder.indexDir().path());
        QVERIFY(writeFixtureModIndex(folder.indexDir(), installed, ModPlatform::PlatformRegistry::builtIn()));
        QVERIFY(load(folder));

        GetModDependenciesTask task(
            instance.get(), &folder,
            {chosen("K", "Kept", {}), chosen("C", "Chosen", {required(dependencyProject, dependencyVersion)})},
            m_platforms);
        LogCapture log;
        QVERIFY(runToEnd(&task));
        QVERIFY(task.wasSuccessful());
        QCOMPARE(task.getFoundDependencies().size(), 0);
        QCOMPARE(m_modrinth->requestCount(), 0);
    }

    void installedFilesDropOrFlagADependency_data()
    {
        QTest::addColumn<QString>("dependencyFile");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("maybeInstalled");
        QTest::newRow("same file, other separators") << "mod-1.2.jar" << QStringList() << false;
        QTest::newRow("another version of the file") << "mod-1.3.jar" << QStringList{"P"} << true;
        QTest::newRow("another mod") << "other-1.2.jar" << QStringList{"P"} << false;
    }
    void installedFilesDropOrFlagADependency()
    {
        QFETCH(QString, dependencyFile);
        QFETCH(QStringList, found);
        QFETCH(bool, maybeInstalled);
        auto instance = gameInstance("net.fabricmc.fabric-loader");
        QTemporaryDir dir;
        ModFolderModel folder(QDir(dir.filePath("mods")), instance.get(), true, true);
        folder.setPlatforms(&m_platforms);
        writeFile(dir.filePath("mods/mod_1_2.jar"), "mod");
        QVERIFY(load(folder));
        serve("P", "Project P", version("vP", "P", "fabric", dependencyFile));

        GetModDependenciesTask task(instance.get(), &folder, {chosen("C", "Chosen", {required("P")})}, m_platforms);
        QVERIFY(runToEnd(&task));
        QVERIFY(task.wasSuccessful());
        QCOMPARE(idsOf(task.getFoundDependencies()), found);
        const auto extra = task.getExtraInfo();
        if (!found.isEmpty()) {
            QCOMPARE(extra.value("P").maybeInstalled, maybeInstalled);
            QCOMPARE(extra.value("P").requiredBy, QStringList{"Chosen"});
        }
        QVERIFY(!extra.value("C").maybeInstalled);
    }

    void failuresEndTheResolution()
    {
        auto instance = gameInstance("net.fabricmc.fabric-loader");
        m_modrinth->serveProject(ModrinthFixtures::project("P", "p", "Project P"));
        m_modrinth->serve("GET", "/project/P/version", LoopbackHttpServer::Response::withStatus(500, "down"));
        GetModDependenciesTask task(instance.get(), nullptr, {chosen("C", "Chosen", {required("P")})}, m_platforms);
        LogCapture log;
        QVERIFY(runToEnd(&task));
        QVERIFY(task.isFinished());
        QVERIFY(!task.wasSuccessful());
        QVERIFY(log.contains("A network error occurred. Could not load project dependencies:"));
    }

    void anInstanceWithoutTheGameFailsClearly()
    {
        auto instance = m_fixture->open("bare");
        GetModDependenciesTask task(instance.get(), nullptr, {chosen("C", "Chosen", {required("P")})}, m_platforms);
        QVERIFY(runToEnd(&task));
        QVERIFY(!task.wasSuccessful());
        QVERIFY(!task.failReason().isEmpty());
        QCOMPARE(m_modrinth->requestCount(), 0);

        GetModDependenciesTask noInstance(nullptr, nullptr, {chosen("C", "Chosen", {required("P")})}, m_platforms);
        QVERIFY(runToEnd(&noInstance));
        QVERIFY(!noInstance.wasSuccessful());
    }

    void fileNamesMatch_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("ignoreDigits");
        QTest::addColumn<bool>("match");
        QTest::newRow("separators") << "mod-1.2.jar"
                                    << "MOD_1_2.jar" << false << true;
        QTest::newRow("plus and runs") << "mod+1..2.jar"
                                       << "mod 1 2 jar" << false << true;
        QTest::newRow("other digits") << "mod-1.2.jar"
                                      << "mod-1.3.jar" << false << false;
        QTest::newRow("other digits ignored") << "mod-1.2.jar"
                                              << "mod-1.3.jar" << true << true;
        QTest::newRow("disabled stays apart") << "mod-1.2.jar.disabled"
                                              << "mod-1.2.jar" << false << false;
    }
    void fileNamesMatch()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, ignoreDigits);
        QFETCH(bool, match);
        QCOMPARE(GetModDependenciesTask::fileNamesMatch(a, b, ignoreDigits), match);
    }

private:
    std::unique_ptr<MinecraftInstance> gameInstance(const QString& loaderUid)
    {
        auto instance = m_fixture->open("inst");
        GameFixture::useVersionFile(*instance, GameFixture::gameVersion("Main", "", {}));
        auto loader = std::make_shared<VersionFile>();
        loader->uid = loaderUid;
        loader->name = "Loader";
        loader->version = "1.0";
        PackProfile* components = instance->getPackProfile();
        components->appendComponent(makeShared<Component>(components, loaderUid, loader));
        return instance;
    }

    static QJsonObject version(const QString& id,
                               const QString& projectId,
                               const QString& loader = "fabric",
                               const QString& fileName = {})
    {
        return ModrinthFixtures::version(id, projectId, "2024-01-10",
                                         {ModrinthFixtures::file(fileName.isEmpty() ? id + ".jar" : fileName, true)},
                                         {loader});
    }

    // The project and its one version; without a version the project has none.
    void serve(const QString& id, const QString& title, const std::optional<QJsonObject>& projectVersion)
    {
        m_modrinth->serveProject(ModrinthFixtures::project(id, id.toLower(), title));
        m_modrinth->serveProjectVersions(id, projectVersion ? QJsonArray{*projectVersion} : QJsonArray{});
    }

    static bool load(ResourceFolderModel& model)
    {
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        return model.update() && (finished.size() > 0 || finished.wait(10000));
    }

    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<Meta::Context> m_meta;
    std::optional<GameFixture> m_fixture;
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
};

QUILL_TEST(GetModDependenciesTaskTest)
#include "GetModDependenciesTaskTest.moc"
