#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "ArchiveFixture.h"
#include "DiskQueuesSettled.h"
#include "FakeFileHost.h"
#include "FixtureModIndex.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "ImmutableFolder.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/LocalResourceUpdateTask.h"
#include "resources/ResourceDownloadTask.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "settings/INISettingsObject.h"
#include "tasks/SerialPoolQueue.h"
#include "versionmodel/PackProfile.h"

using namespace ModPlatform;

namespace {
const QByteArray s_newBytes = "new jar bytes";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds a change on a pool thread until opened, at most ten seconds.
class Gate
{
public:
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        return m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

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
    // Shader packs keep their metadata beside them instead of in an index folder.
    enum class Folder { Mods, ShaderPacks };

    explicit DownloadSetup(const QString& oldFileName = "old.jar",
                           BaseInstance* instance = nullptr,
                           Folder kind = Folder::Mods)
        : m_settings(m_dir.filePath("launcher.cfg"), readFixtureSettings(m_dir.filePath("launcher.cfg")))
        , m_files(*m_net.server())
    {
        m_settings.registerSetting("ModrinthToken", QString());
        m_started = m_net.start();
        m_files.installAsModrinthFiles(*m_net.context(), &m_settings);
        const bool shaders = kind == Folder::ShaderPacks;
        QDir(m_dir.path()).mkpath(shaders ? "shaderpacks" : "mods/.index");
        folder = QDir(m_dir.filePath(shaders ? "shaderpacks" : "mods"));
        m_indexDir = shaders ? folder : QDir(folder.filePath(".index"));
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
            // A shader pack needs its shaders folder to stay listed, and only a listed file is replaced.
            const bool written =
                shaders ? ArchiveFixture::write(folder.filePath(oldFileName), {ArchiveFixture::folder("shaders/")})
                        : writeFile(folder.filePath(oldFileName), "old jar bytes");
            m_ready =
                written && writeFixtureModIndex(indexDir(),
                                                Packwiz::V1::createModFormat(indexDir(), *pack, old,
                                                                             ModPlatform::PlatformRegistry::builtIn()),
                                                ModPlatform::PlatformRegistry::builtIn());
            oldRecord = readAll(indexDir().filePath("abc.pw.toml"));
        } else {
            m_ready = true;
        }
        if (shaders)
            model = std::make_unique<ShaderPackFolderModel>(folder, instance, true, false);
        else
            model = std::make_unique<ResourceFolderModel>(folder, instance, true, false);
        model->setPlatforms(&platforms);
    }
    bool ready()
    {
        if (!m_started || !m_ready)
            return false;
        QSignalSpy loaded(model.get(), &ResourceFolderModel::updateFinished);
        return model->update() && loaded.wait(5000);
    }
    QDir indexDir() const { return m_indexDir; }
    FakeFileHost& files() { return m_files; }
    const Net::Context& net() { return *m_net.context(); }
    bool run(ResourceDownloadTask& task) { return runToEnd(&task); }

    QDir folder;
    IndexedPack::Ptr pack;
    IndexedVersion version;
    QByteArray oldRecord;
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<ResourceFolderModel> model;

private:
    QTemporaryDir m_dir;
    QDir m_indexDir;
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
        const Packwiz::V1::Mod record =
            Packwiz::V1::getIndexForMod(setup.indexDir(), QString("abc"), ModPlatform::PlatformRegistry::builtIn());
        QCOMPARE(record.filename, QString("new.jar"));
        QCOMPARE(record.fileId, QVariant(QString("v2")));
        // A folder of no game instance tells the file host nothing, the caller's reason included.
        QCOMPARE(setup.files().requestCount(), 1);
        QVERIFY(!setup.files().lastRequest().hasHeader("modrinth-download-meta"));
    }

    // The version that is replaced but cannot be removed stays beside the new one, so the game would load both:
    // the update fails, naming it, instead of saying it is done.
    void anOldVersionThatStaysFailsTheUpdate()
    {
        DownloadSetup setup("old.jar");
        // An old version that is a folder with a part nothing can remove.
        const QString old = setup.folder.filePath("old.jar");
        QVERIFY(QFile::remove(old));
        QVERIFY(QDir().mkpath(old + "/locked"));
        QVERIFY(writeFile(old + "/locked/part", "old"));
        ImmutableFolder locked(old + "/locked");
        if (!locked.isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        QVERIFY(setup.ready());
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), true, "update");
        QVERIFY(setup.run(task));
        locked.release();
        QVERIFY(!task.wasSuccessful());
        QVERIFY2(task.failReason().contains("old.jar"), qPrintable(task.failReason()));
        QCOMPARE(readAll(setup.folder.filePath("new.jar")), s_newBytes);
        QVERIFY(QFileInfo::exists(old + "/locked/part"));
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

    // A shader pack's settings follow it to the new file name, unless the new version has settings already.
    void shaderSettingsFollowTheUpdate_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("moved") << QStringList{"old.zip.txt"} << QStringList{"new.zip.txt"};
        QTest::newRow("the new one is kept, the old one stays")
            << QStringList{"old.zip.txt", "new.zip.txt"} << QStringList{"new.zip.txt", "old.zip.txt"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void shaderSettingsFollowTheUpdate()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        DownloadSetup setup("old.zip", nullptr, DownloadSetup::Folder::ShaderPacks);
        for (const QString& name : before)
            QVERIFY(writeFile(setup.folder.filePath(name), name.toUtf8()));
        setup.version.fileName = "new.zip";
        QVERIFY(setup.ready());
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get());
        QVERIFY(setup.run(task));
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        QVERIFY(!QFile::exists(setup.folder.filePath("old.zip")));
        QCOMPARE(setup.folder.entryList({"*.txt"}, QDir::Files, QDir::Name), after);
        // The settings keep what they held.
        if (before.size() == 1)
            QCOMPARE(readAll(setup.folder.filePath("new.zip.txt")), QByteArray("old.zip.txt"));
        if (before.size() == 2)
            QCOMPARE(readAll(setup.folder.filePath("new.zip.txt")), QByteArray("new.zip.txt"));
        QVERIFY(task.warnings().isEmpty());
    }

    // A failed download or metadata write leaves the old file and its record as they were.
    void failuresKeepTheOldRecord_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("oldFileName");
        QTest::newRow("wrong digest") << "digest"
                                      << "old.jar";
        QTest::newRow("download fails") << "404"
                                        << "old.jar";
        QTest::newRow("metadata refused") << "metadata"
                                          << "old.jar";
        // The new file would take the old one's place: it does so only once its record is written.
        QTest::newRow("metadata refused, same name") << "metadata"
                                                     << "new.jar";
        QTest::newRow("wrong digest, same name") << "digest"
                                                 << "new.jar";
    }
    void failuresKeepTheOldRecord()
    {
        QFETCH(QString, failure);
        QFETCH(QString, oldFileName);
        DownloadSetup setup(oldFileName);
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
        QCOMPARE(readAll(setup.folder.filePath(oldFileName)), QByteArray("old jar bytes"));
        // Nothing of the download is left, not even hidden, once the folder's queue has removed it.
        QVERIFY(diskQueuesSettled());
        QCOMPARE(setup.folder.entryList(QDir::Files | QDir::Hidden), QStringList{oldFileName});
        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
        if (failure == "metadata")
            QVERIFY(log.contains("Did not write file abc.pw.toml because missing information!"));
    }

    // Once the old record is kept and the new one is being written, the new file does not take its place: the
    // folder refuses it, the run is stopped, or the file the update replaces changed meanwhile. The old file and
    // its record stay byte for byte, no record of the new file is left, and neither is the downloaded file.
    void aFileThatDoesNotTakeItsPlaceLeavesTheOldRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("slug");
        QTest::newRow("the folder refuses the new file") << "immutable"
                                                         << "abc";
        QTest::newRow("the folder refuses it, the record under a new slug") << "immutable"
                                                                            << "abc-two";
        QTest::newRow("stopped") << "abort"
                                 << "abc";
        QTest::newRow("the replaced file changed") << "changed"
                                                   << "abc-two";
    }
    void aFileThatDoesNotTakeItsPlaceLeavesTheOldRecord()
    {
        QFETCH(QString, how);
        QFETCH(QString, slug);
        DownloadSetup setup("old.jar");
        QVERIFY(setup.ready());
        setup.pack->slug = slug;
        const QString oldPath = setup.folder.filePath("old.jar");
        const QByteArray changedBytes = "the player's own old jar, rewritten";
        LogCapture log;
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), true, "update");
        task.setReplaced(setup.model->find("old.jar"));
        QVERIFY(setup.model->find("old.jar"));
        std::optional<ImmutableFolder> immutable;
        bool reached = false;
        // The record step says so as it begins, with the new file downloaded beside the target.
        connect(&task, &Task::stepProgress, this, [&](const TaskStepProgress& step) {
            if (!step.status.startsWith("Updating index for resource") || reached)
                return;
            reached = true;
            if (how == "immutable") {
                immutable.emplace(setup.folder.path());
            } else if (how == "abort") {
                task.abort();
            } else {
                QVERIFY(writeFile(oldPath, changedBytes));
                QFile rewritten(oldPath);
                QVERIFY(rewritten.open(QIODevice::ReadWrite));
                rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
            }
        });
        QVERIFY(setup.run(task));
        QVERIFY(reached);
        if (how == "immutable" && !immutable->isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        const bool refused = how == "immutable";
        if (immutable)
            immutable->release();

        QVERIFY(!task.wasSuccessful());
        if (how == "changed")
            QVERIFY2(task.failReason().contains("old.jar changed on disk"), qPrintable(task.failReason()));
        QCOMPARE(readAll(oldPath), how == "changed" ? changedBytes : QByteArray("old jar bytes"));
        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
        QCOMPARE(setup.indexDir().entryList(QDir::Files | QDir::Hidden), QStringList{"abc.pw.toml"});
        QVERIFY(diskQueuesSettled());
        QStringList left = setup.folder.entryList(QDir::Files | QDir::Hidden);
        // A folder that refuses every change keeps the downloaded file too; nothing else does.
        if (refused)
            left.removeAll(".new.jar.download");
        QCOMPARE(left, QStringList{"old.jar"});
    }

    // A stop that comes while the new record is on its way puts the kept record back behind it, on the folder's
    // queue: a write that lands after the stop never leaves a record of a file that is not there, nor the old file
    // without its own. The folder's queue is held twice by changes of the test's own: first so that the old record
    // is read after them, then, once it is kept, in the write's place, for a write that lands late.
    void aStopWhileTheRecordIsWrittenPutsTheOldOneBackAfterIt_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::newRow("the same slug") << "abc";
        QTest::newRow("a new slug") << "abc-two";
    }
    void aStopWhileTheRecordIsWrittenPutsTheOldOneBackAfterIt()
    {
        QFETCH(QString, slug);
        DownloadSetup setup("old.jar");
        QVERIFY(setup.ready());
        setup.pack->slug = slug;
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, setup.model.get(), true, "update");
        task.setReplaced(setup.model->find("old.jar"));
        Gate beforeRead;
        Gate lateWrite;
        std::atomic<bool> writing = false;
        bool reached = false;
        SerialPoolQueue queue = setup.model->diskChanges();
        connect(&task, &Task::stepProgress, this, [&](const TaskStepProgress& step) {
            if (!step.status.startsWith("Updating index for resource") || reached)
                return;
            reached = true;
            queue.run(nullptr, [&beforeRead] { return beforeRead.pass(); });
            // Asked for once the step has asked for its read.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    queue.run(nullptr, [&, index = setup.indexDir(), pack = *setup.pack, version = setup.version,
                                        platforms = setup.platforms] {
                        writing = true;
                        return lateWrite.pass() && LocalResourceUpdateTask::writeNow(index, pack, version, platforms);
                    });
                    beforeRead.open();
                },
                Qt::QueuedConnection);
        });
        QSignalSpy aborted(&task, &Task::aborted);
        task.start();
        QTRY_VERIFY_WITH_TIMEOUT(writing, 10000);
        // The task's read of the record it keeps was handed back before this write began: it lands first, as it
        // does before any write of the task's own can start.
        QCoreApplication::sendPostedEvents();
        QVERIFY(task.abort());
        QTRY_VERIFY(!aborted.isEmpty());
        // Time for an undo that would not wait for the write to land first.
        QTest::qWait(200);
        lateWrite.open();
        bool drained = false;
        queue.run(
            this, [] { return true; }, [&drained](bool) { drained = true; });
        QTRY_VERIFY_WITH_TIMEOUT(drained, 10000);

        QCOMPARE(readAll(setup.indexDir().filePath("abc.pw.toml")), setup.oldRecord);
        QCOMPARE(setup.indexDir().entryList(QDir::Files | QDir::Hidden), QStringList{"abc.pw.toml"});
        QCOMPARE(setup.folder.entryList(QDir::Files | QDir::Hidden), QStringList{"old.jar"});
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

    void withoutAFolderNothingIsAsked()
    {
        DownloadSetup setup;
        QVERIFY(setup.ready());
        ResourceDownloadTask task(setup.net(), setup.pack, setup.version, nullptr);
        QVERIFY(setup.run(task));
        QVERIFY(!task.wasSuccessful());
        QCOMPARE(task.failReason(), QString("There is no resource folder to download new.jar into."));
        QCOMPARE(setup.files().requestCount(), 0);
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
