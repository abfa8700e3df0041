/*
 * Installs a jar through ResourceFolderModel with CurseForge metadata and checks both the file in
 * the mods folder and the record in the index folder. The model asks the fake client for the
 * project's address, a loopback server answers, and the slug in the answer names the record. The
 * work ends later than the call that starts it, so the tests run the event loop until the file
 * appears or installFinished arrives. The cases cover a project that is found, a failed request, a
 * copy that cannot land, and an install without a project id or client.
 */
#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ImmutableFolder.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/ResourceAPI.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ResourceFolderModel.h"

using Response = LoopbackHttpServer::Response;

namespace {
// A CurseForge-like client on the loopback server that reads only what the install needs of a project.
class FakeFlameClient final : public ResourceAPI
{
public:
    // The base must have no slash at its end, since getInfoURL() appends a path that starts with
    // one.
    FakeFlameClient(const Net::Context& net, QString base) : ResourceAPI(net), m_base(std::move(base)) {}

    QList<SortingMethod> getSortingMethods() const override { return {}; }
    std::pair<Task::Ptr, QByteArray*> getProjects(QStringList) const override { return {nullptr, nullptr}; }
    std::optional<QString> getSearchURL(const SearchArgs&) const override { return {}; }
    // Id "123" gives "/v1/mods/123" after the base, which has to match the route the tests set on
    // the server.
    std::optional<QString> getInfoURL(const QString& id) const override { return m_base + "/v1/mods/" + id; }
    std::optional<QString> getVersionsURL(const VersionSearchArgs&) const override { return {}; }
    std::optional<QString> getDependencyURL(const DependencySearchArgs&) const override { return {}; }
    // Takes the inner object, the value of "data" in the server's answer, because the slug and
    // name are looked up at its top level.
    void loadIndexedPack(ModPlatform::IndexedPack& pack, QJsonObject& object) const override
    {
        pack.slug = object.value("slug").toString();
        pack.name = object.value("name").toString();
    }
    ModPlatform::IndexedVersion loadIndexedPackVersion(QJsonObject&, ModPlatform::ResourceType) const override
    {
        return {};
    }
    QJsonArray documentToArray(QJsonDocument&) const override { return {}; }
    void loadExtraPackInfo(ModPlatform::IndexedPack&, QJsonObject&) const override {}

private:
    QString m_base;
};

// The project id is a QVariant so that a case can pass an invalid one, meaning "no project". The
// hash is no real SHA-1, which has 40 hex digits, so these cases hold only while the install does
// not compare it with the file.
ModPlatform::IndexedVersion curseforgeFile(const QVariant& projectId)
{
    ModPlatform::IndexedVersion version;
    version.projectId = projectId;
    version.fileId = 456;
    version.fileName = "flame.jar";
    version.hashAlgorithm = "sha1";
    version.hash = "ab";
    return version;
}
}  // namespace

class FlameMetadataInstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each table row. Replacing the optional
    // deletes the previous temporary folder, so no row sees files of another.
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_folder = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_folder.path());
        // The source lies outside the mods folder, so a jar found in there can only have come from
        // the install.
        writeFile(m_dir->filePath("in/flame.jar"), "jar");
    }

    void theProjectNamesTheMetadata_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("metadata");
        QTest::newRow("project found") << 200 << true;
        // A failed request costs only the record: the jar must land all the same.
        QTest::newRow("project request fails") << 404 << false;
    }
    void theProjectNamesTheMetadata()
    {
        QFETCH(int, status);
        QFETCH(bool, metadata);
        // Declared before the client and the model, so it is destroyed after them and the network
        // context outlives its users.
        NetTestFixture net;
        QVERIFY(net.start());
        // Both rows serve the same valid body, so with 404 it is the status alone that must keep
        // the record from being written.
        net.server()->route("GET", "/v1/mods/123",
                            Response::withStatus(status, R"({"data":{"slug":"flame-mod","name":"Flame Mod"}})"));
        FakeFlameClient client(*net.context(), net.server()->url("").toString());
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        model.setFlameApi(&client);
        LogCapture log;
        model.installResourceWithFlameMetadata(m_dir->filePath("in/flame.jar"), curseforgeFile(123));
        // Nothing lands before the request ended.
        QVERIFY(!QFileInfo::exists(m_folder.filePath("flame.jar")));
        // Runs the event loop while it waits, which lets the answer come in and the copy take
        // place.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder.filePath("flame.jar")), 10000);
        // The record is looked up by the slug, which only the server's answer contains. If there
        // is none, the result is not valid.
        const Packwiz::V1::Mod written =
            Packwiz::V1::getIndexForMod(model.indexDir(), QString("flame-mod"), m_platforms);
        QCOMPARE(written.isValid(), metadata);
        if (metadata) {
            QCOMPARE(written.provider, ModPlatform::ResourceProvider::FLAME);
            QCOMPARE(written.projectId, QVariant(123));
            QCOMPARE(written.filename, QString("flame.jar"));
            QCOMPARE(written.mode, QString("metadata:curseforge"));
        }
    }

    // A copy that does not land takes back the record written for it, which would show as a row without a file.
    void aCopyThatDoesNotLandLeavesNoRecord()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.server()->route("GET", "/v1/mods/123", Response::ok(R"({"data":{"slug":"flame-mod","name":"Flame Mod"}})"));
        FakeFlameClient client(*net.context(), net.server()->url("").toString());
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        model.setFlameApi(&client);
        // Created ahead, so that writing the record does not depend on making a folder once the
        // mods folder is immutable.
        QVERIFY(QDir().mkpath(model.indexDir().path()));
        ImmutableFolder immutable(m_folder.path());
        if (!immutable.isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        // Connected before the install starts, so that the signal cannot be missed.
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        LogCapture log;
        model.installResourceWithFlameMetadata(m_dir->filePath("in/flame.jar"), curseforgeFile(123));
        QVERIFY(installed.wait(10000));
        // The second argument of the signal tells whether the install succeeded.
        QCOMPARE(installed.first().at(1).toBool(), false);
        // The record was written before the copy was tried.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(model.indexDir().path()).entryList(QDir::Files), QStringList(), 5000);
        QVERIFY(!QFileInfo::exists(m_folder.filePath("flame.jar")));
    }

    void withoutAProjectOrClientTheFileStillInstalls_data()
    {
        QTest::addColumn<QVariant>("projectId");
        QTest::newRow("no project id") << QVariant();
        QTest::newRow("no CurseForge client") << QVariant(123);
    }
    void withoutAProjectOrClientTheFileStillInstalls()
    {
        QFETCH(QVariant, projectId);
        // No client is set in either row, so the first row lacks both the id and the client, the
        // second only the client.
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        LogCapture log;
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        model.installResourceWithFlameMetadata(m_dir->filePath("in/flame.jar"), curseforgeFile(projectId));
        QVERIFY(installed.wait(10000));
        QCOMPARE(readFile(m_folder.filePath("flame.jar")), QByteArray("jar"));
        // The list is also empty if the index folder was never created, so both outcomes pass.
        QCOMPARE(QDir(model.indexDir()).entryList(QDir::Files), QStringList());
    }

private:
    // The models get a pointer to this, so it has to outlive them; they are locals of the test
    // functions.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::optional<QTemporaryDir> m_dir;
    QDir m_folder;
};

QUILL_TEST(FlameMetadataInstallTest)
#include "FlameMetadataInstallTest.moc"
