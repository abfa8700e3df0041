/*
 * Runs ResourceFolderModel::installResourceWithMetadata with project data from a loopback HTTP
 * server and checks two results: the jar in the mods folder and the Packwiz record in the model's
 * index folder. The model is given its platforms and a client lookup before the install starts;
 * the client supplies the project URL and picks slug and name out of the reply. The record is
 * optional to the install, so a failed or impossible project lookup still lands the file. The
 * reverse does not hold: when the copy fails, no record may stay behind.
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
// A platform client on the loopback server that reads only what the install needs of a project.
class FakeClient final : public ResourceAPI
{
public:
    FakeClient(const Net::Context& net, QString base) : ResourceAPI(net), m_base(std::move(base)) {}

    QList<SortingMethod> getSortingMethods() const override { return {}; }
    std::pair<Task::Ptr, QByteArray*> getProjects(QStringList) const override { return {nullptr, nullptr}; }
    std::optional<QString> getSearchURL(const SearchArgs&) const override { return {}; }
    // Both platforms share this path, so project id 123 asks for /v1/mods/123, the one route the
    // tests register.
    std::optional<QString> getInfoURL(const QString& id) const override { return m_base + "/v1/mods/" + id; }
    std::optional<QString> getVersionsURL(const VersionSearchArgs&) const override { return {}; }
    std::optional<QString> getDependencyURL(const DependencySearchArgs&) const override { return {}; }
    // An absent key gives an empty string here, not an error.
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

// The hash is far too short to be a real SHA-1 digest, yet installs with it are expected to
// succeed, so these tests do not cover hash checking. The project id is a QVariant so that a test
// can pass an invalid one for "no project".
ModPlatform::IndexedVersion platformFile(const QVariant& projectId)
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

class ResourceMetadataInstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Replacing the directory deletes the previous one, so each data row starts without files
        // or records from the row before.
        QVERIFY(m_dir.emplace().isValid());
        m_folder = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_folder.path());
        // The source lies in a sibling of the mods folder, so finding flame.jar in m_folder proves
        // that it was installed there.
        writeFile(m_dir->filePath("in/flame.jar"), "jar");
    }

    // CurseForge wraps its project in "data", Modrinth does not; each install asks the client of its own
    // platform and writes that platform's record.
    void theProjectNamesTheMetadata_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("metadata");
        // The provider travels through the table as an int and is cast back in the test, so the
        // enum itself needs no metatype.
        const int flame = int(ModPlatform::ResourceProvider::FLAME);
        const int modrinth = int(ModPlatform::ResourceProvider::MODRINTH);
        const QByteArray wrapped = R"({"data":{"slug":"flame-mod","name":"Flame Mod"}})";
        const QByteArray plain = R"({"slug":"flame-mod","name":"Flame Mod"})";
        QTest::newRow("CurseForge project found") << flame << wrapped << 200 << true;
        // The body is a valid project on purpose: the 404 alone has to keep the record from being
        // written.
        QTest::newRow("CurseForge project request fails") << flame << wrapped << 404 << false;
        QTest::newRow("Modrinth project found") << modrinth << plain << 200 << true;
        // The request succeeds, but the reply has no "data" object to unwrap, so the file lands
        // without a record.
        QTest::newRow("Modrinth reply read as CurseForge's") << flame << plain << 200 << false;
    }
    void theProjectNamesTheMetadata()
    {
        QFETCH(int, provider);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, metadata);
        const auto platform = ModPlatform::ResourceProvider(provider);
        NetTestFixture net;
        QVERIFY(net.start());
        net.server()->route("GET", "/v1/mods/123", Response::withStatus(status, body));
        // Locals go in reverse order, so the model is destroyed before the client it points to,
        // and the client before the network context it uses.
        FakeClient client(*net.context(), net.server()->url("").toString());
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QList<ModPlatform::ResourceProvider> asked;
        // Noting each call lets the comparison below prove that one client was asked for, once,
        // and for the right platform.
        model.setClients([&](ModPlatform::ResourceProvider wanted) -> const ResourceAPI* {
            asked.append(wanted);
            return &client;
        });
        LogCapture log;
        model.installResourceWithMetadata(m_dir->filePath("in/flame.jar"), platform, platformFile(123));
        // Nothing lands before the request ended.
        QVERIFY(!QFileInfo::exists(m_folder.filePath("flame.jar")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder.filePath("flame.jar")), 10000);
        QCOMPARE(asked, QList<ModPlatform::ResourceProvider>{platform});
        // The record can be looked up as soon as the jar is visible because it is written before
        // the copy. Its key is the slug from the reply; without a record the result is an invalid
        // Mod.
        const Packwiz::V1::Mod written =
            Packwiz::V1::getIndexForMod(model.indexDir(), QString("flame-mod"), m_platforms);
        QCOMPARE(written.isValid(), metadata);
        if (metadata) {
            QCOMPARE(written.provider, platform);
            QCOMPARE(written.projectId.toString(), QString("123"));
            QCOMPARE(written.filename, QString("flame.jar"));
        }
    }

    // A copy that does not land takes back the record written for it, which would show as a row without a file,
    // or as the new version's record for an old file that only has the same size.
    void aCopyThatDoesNotLandLeavesNoRecord_data()
    {
        QTest::addColumn<QByteArray>("oldFile");
        QTest::newRow("no file of the name") << QByteArray();
        // "old" and the new content "jar" are both three bytes long, so size alone cannot tell the
        // two files apart.
        QTest::newRow("an old file of the same size") << QByteArray("old");
    }
    void aCopyThatDoesNotLandLeavesNoRecord()
    {
        QFETCH(QByteArray, oldFile);
        // Has to happen before the folder becomes immutable, since no file can be added after
        // that.
        if (!oldFile.isEmpty())
            writeFile(m_folder.filePath("flame.jar"), oldFile);
        NetTestFixture net;
        QVERIFY(net.start());
        net.server()->route("GET", "/v1/mods/123", Response::ok(R"({"data":{"slug":"flame-mod","name":"Flame Mod"}})"));
        FakeClient client(*net.context(), net.server()->url("").toString());
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        model.setClients([&client](ModPlatform::ResourceProvider) -> const ResourceAPI* { return &client; });
        // Created ahead of the lock below, so that writing the record can succeed and only the
        // copy into m_folder fails.
        QVERIFY(QDir().mkpath(model.indexDir().path()));
        ImmutableFolder immutable(m_folder.path());
        // In a folder that stayed writable the copy would land, and the checks below would fail
        // for a reason unrelated to the model.
        if (!immutable.isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        // Attached before the install starts, so the signal cannot be missed.
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        LogCapture log;
        model.installResourceWithMetadata(m_dir->filePath("in/flame.jar"), ModPlatform::ResourceProvider::FLAME,
                                          platformFile(123));
        QVERIFY(installed.wait(10000));
        // The second signal argument tells whether the install succeeded. The record check after
        // it polls, which allows for a removal that completes only after the signal.
        QCOMPARE(installed.first().at(1).toBool(), false);
        // The record was written before the copy was tried.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(model.indexDir().path()).entryList(QDir::Files), QStringList(), 5000);
        // The failed copy must neither add flame.jar nor remove an old one; the old file's content
        // is not compared.
        QCOMPARE(QFileInfo::exists(m_folder.filePath("flame.jar")), !oldFile.isEmpty());
    }

    void withoutAProjectOrClientTheFileStillInstalls_data()
    {
        QTest::addColumn<QVariant>("projectId");
        // An invalid QVariant stands for the missing project id, while the other row has an id but
        // gets no client for it.
        QTest::newRow("no project id") << QVariant();
        QTest::newRow("no client of the platform") << QVariant(123);
    }
    void withoutAProjectOrClientTheFileStillInstalls()
    {
        QFETCH(QVariant, projectId);
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        LogCapture log;
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        // Used for both rows, so neither can reach a server and no NetTestFixture is needed.
        model.setClients([](ModPlatform::ResourceProvider) { return nullptr; });
        model.installResourceWithMetadata(m_dir->filePath("in/flame.jar"), ModPlatform::ResourceProvider::FLAME,
                                          platformFile(projectId));
        QVERIFY(installed.wait(10000));
        QCOMPARE(readFile(m_folder.filePath("flame.jar")), QByteArray("jar"));
        // entryList also returns an empty list for a folder that does not exist, so this holds
        // whether or not the index folder was created.
        QCOMPARE(QDir(model.indexDir()).entryList(QDir::Files), QStringList());
    }

private:
    // The models receive a pointer to this registry; as a member it outlives the model local to
    // each test.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::optional<QTemporaryDir> m_dir;
    QDir m_folder;
};

QUILL_TEST(ResourceMetadataInstallTest)
#include "ResourceMetadataInstallTest.moc"
