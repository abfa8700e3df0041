#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeFileHost.h"
#include "GameInstanceFixture.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ResourceDownloadTask.h"
#include "resources/ResourceFolderModel.h"
#include "settings/INISettingsObject.h"
#include "versionmodel/PackProfile.h"

using namespace ModPlatform;

namespace {
const QByteArray s_newBytes = "new jar bytes";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A mod folder with one installed version of project "abc" (its file and its metadata), a file host on the
// loopback server named as Modrinth's, and the new version served there.
class DownloadSetup
{
public:
    explicit DownloadSetup(const QString& oldFileName = "old.jar", BaseInstance* instance = nullptr)
        : m_settings(m_dir.filePath("launcher.cfg")), m_files(*m_net.server())
    {
        m_settings.registerSetting("ModrinthToken", QString());
        m_started = m_net.start();
        m_files.installAsModrinthFiles(*m_net.context(), &m_settings);
        QDir(m_dir.path()).mkpath("mods/.index");
        folder = QDir(m_dir.filePath("mods"));
        pack = std::make_shared<IndexedPack>();
        pack->projectId = QString("AABBCC");
        pack->provider = ResourceProvider::MODRINTH;
        pack->name = "Abc";
        pack->slug = "abc";
        version.projectId = QString("AABBCC");
        version.fileId = QString("v2");
        version.versionNumber = "2.0";
        version.fileName = "new.jar";
        version.gameVersions = {"1.20.1"};
        version.loaders = Fabric;
        version.downloadUrl = m_files.serveFile("/data/new.jar", s_newBytes);
        version.hashAlgorithm = "sha1";
        version.hash = QCryptographicHash::hash(s_newBytes, QCryptographicHash::Sha1).toHex();
        if (!oldFileName.isEmpty()) {
            IndexedVersion old = version;
            old.fileId = QString("v1");
            old.fileName = oldFileName.endsWith(".disabled") ? oldFileName.chopped(9) : oldFileName;
            m_ready = writeFile(folder.filePath(oldFileName), "old jar bytes") &&
                      Packwiz::V1::updateModIndex(indexDir(), Packwiz::V1::createModFormat(indexDir(), *pack, old));
            oldRecord = readAll(indexDir().filePath("abc.pw.toml"));
        } else {
            m_ready = true;
        }
        model = std::make_unique<ResourceFolderModel>(folder, instance, true, false);
    }
    bool ready()
    {
        if (!m_started || !m_ready)
            return false;
        QSignalSpy loaded(model.get(), &ResourceFolderModel::updateFinished);
        return model->update() && loaded.wait(5000);
    }
    QDir indexDir() const { return QDir(folder.filePath(".index")); }
    FakeFileHost& files() { return m_files; }
    const Net::Context& net() { return *m_net.context(); }
    bool run(ResourceDownloadTask& task) { return runToEnd(&task); }

    QDir folder;
    IndexedPack::Ptr pack;
    IndexedVersion version;
    QByteArray oldRecord;
    std::unique_ptr<ResourceFolderModel> model;

private:
    QTemporaryDir m_dir;
    NetTestFixture m_net;
    INISettingsObject m_settings;
    FakeFileHost m_files;
    bool m_started = false;
    bool m_ready = false;
};
}  // namespace

class ResourceDownloadTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The new file lands verified, its metadata is written, then the file it replaces goes.
    void installsAndReplaces_data()
    {
        QTest::addColumn<QString>("oldFileName");
        QTest::addColumn<bool>("oldRemains");
        QTest::newRow("other name") << "old.jar" << false;
        QTest::newRow("disabled old file") << "old.jar.disabled" << false;
        QTest::newRow("same name: replaced in place") << "new.jar" << true;
    }
    void installsAndReplaces()
    {
        QFETCH(QString, oldFileName);
        QFETCH(bool, oldRemains);
        DownloadSetup setup(oldFileName);
        QVERIFY(setup.ready());
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), true, "update");
        QVERIFY(setup.run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(readAll(setup.folder.filePath("new.jar")), s_newBytes);
        QCOMPARE(QFile::exists(setup.folder.filePath(oldFileName)), oldRemains);
        const Packwiz::V1::Mod record = Packwiz::V1::getIndexForMod(setup.indexDir(), QString("abc"));
        QCOMPARE(record.filename, QString("new.jar"));
        QCOMPARE(record.fileId, QVariant(QString("v2")));
        // A folder of no game instance tells the file host nothing, the caller's reason included.
        QCOMPARE(setup.files().requestCount(), 1);
        QVERIFY(!setup.files().lastRequest().hasHeader("modrinth-download-meta"));
    }

    // The Modrinth file host learns why, and for which game and loader of the instance, a file is fetched.
    void toldTheInstancesGameAndLoader()
    {
        GameFixture game;
        const std::unique_ptr<MinecraftInstance> instance = game.open("fabric");
        GameFixture::useVersionFile(*instance, GameFixture::gameVersion("net.minecraft.client.main.Main", "", {}));
        auto loader = std::make_shared<VersionFile>();
        loader->uid = "net.fabricmc.fabric-loader";
        loader->version = "0.15.11";
        PackProfile* components = instance->getPackProfile();
        components->appendComponent(makeShared<Component>(components, loader->uid, loader));
        DownloadSetup setup("old.jar", instance.get());
        QVERIFY(setup.ready());
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), true, "update");
        QVERIFY(setup.run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(setup.files().lastRequest().header("modrinth-download-meta"),
                 QByteArray(R"({"game_version":"1.20.1","loader":"fabric","reason":"update"})"));
    }

    // A failed download or metadata write leaves the old file and its record as they were.
    void failuresKeepTheOldRecord_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong digest") << "digest";
        QTest::newRow("download fails") << "404";
        QTest::newRow("metadata refused") << "metadata";
    }
    void failuresKeepTheOldRecord()
    {
        QFETCH(QString, failure);
        DownloadSetup setup;
        QVERIFY(setup.ready());
        if (failure == "digest")
            setup.version.hash = QString(40, 'a');
        if (failure == "404") {
            setup.files().serveStatus("/data/missing.jar", 404);
            setup.version.downloadUrl.replace("new.jar", "missing.jar");
        }
        if (failure == "metadata")
            setup.version.fileId = QString();
        LogCapture log;
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get());
        QVERIFY(setup.run(task));
        QVERIFY(!task.wasSuccessful());
        QVERIFY(!task.failReason().isEmpty());
        QVERIFY(!QFile::exists(setup.folder.filePath("new.jar")));
        QCOMPARE(readAll(setup.folder.filePath("old.jar")), QByteArray("old jar bytes"));
        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
        if (failure == "metadata")
            QVERIFY(log.contains("Did not write file abc.pw.toml because missing information!"));
    }

    // A name that is not one plain file name, or an address that is not http(s), fails before any request.
    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("url");
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("separator") << "../evil.jar"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("local file") << "new.jar"
                                    << "file:///etc/passwd";
        QTest::newRow("ftp") << "new.jar"
                             << "ftp://127.0.0.1/new.jar";
    }
    void refusedBeforeAnyRequest()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, url);
        DownloadSetup setup;
        QVERIFY(setup.ready());
        setup.version.fileName = fileName;
        if (!url.isEmpty())
            setup.version.downloadUrl = url;
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get());
        QVERIFY(setup.run(task));
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(setup.files().requestCount(), 0);
        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
    }

    void withoutMetadataNothingIsRemoved()
    {
        DownloadSetup setup;
        QVERIFY(setup.ready());
        setup.version.hash.clear();
        LogCapture log;
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), false);
        QVERIFY(setup.run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QCOMPARE(readAll(setup.folder.filePath("new.jar")), s_newBytes);
        QVERIFY(QFile::exists(setup.folder.filePath("old.jar")));
        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
        // Without a digest the file is taken unchecked, and the log says which one.
        QVERIFY(log.contains("new.jar", QtWarningMsg));
    }
};

QUILL_TEST(ResourceDownloadTaskTest)
#include "ResourceDownloadTaskTest.moc"
