/*
 * Drives MinecraftInstance through fixtures and checks what it answers and what it leaves on disk:
 * settings over the global ones, folder paths, the component list, the launch check, update steps
 * and resource folder models. Tests open the instance through GameFixture, or construct it by hand
 * where the fake metadata server's contexts are to be used. Those tests publish the metadata,
 * restart the fake, hand its contexts to the fixture and only then construct the instance. Disk
 * work goes to a pool, so results are awaited through signals, timed retries or a settling of the
 * queues. Delayed responses hold a resolution open so that it can be looked at halfway.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

#include "ComponentTestData.h"
#include "CurseForgeFixtures.h"
#include "DiskQueuesSettled.h"
#include "FakeCurseForgeApi.h"
#include "FakeMetaFixture.h"
#include "FakePlatform.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "NetTestFixture.h"
#include "PackRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "WatchOwnerGoing.h"
#include "WorldFixture.h"
#include "filesystem/PathUtils.h"
#include "gamefiles/AssetIndexPrefetch.h"
#include "gamefiles/AssetUpdateTask.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/launch/MinecraftLoadAndCheck.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceKind.h"
#include "resources/ResourceKinds.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"
#include "versionmodel/Component.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "worlds/WorldList.h"

namespace {
// The component holds no more than a name. A test that needs more, such as an asset index, inserts
// it into the entry's component before passing the entry to addVersion.
FakeMetaServer::VersionEntry gameRelease(const QString& version)
{
    FakeMetaServer::VersionEntry entry;
    entry.version = version;
    entry.recommended = true;
    entry.component = {{"name", "Minecraft"}};
    return entry;
}

// Asks an instance for its component list on a thread of its own; a subclass rather than QThread::create,
// whose body the thread sanitizer leaves unchecked.
class ComponentListAsker final : public QThread
{
public:
    explicit ComponentListAsker(MinecraftInstance* game) : m_game(game) {}
    // Published with release: a wait for the thread orders nothing the sanitizer sees.
    std::atomic<PackProfile*> answer = nullptr;

protected:
    // The release store pairs with the acquire loads in the test: whoever reads the pointer there
    // also sees what this thread wrote before storing it.
    void run() override { answer.store(m_game->getPackProfile(), std::memory_order_release); }

private:
    // Not owned. The instance must outlive the thread's run, so the test waits for both askers
    // before it lets the instance go.
    MinecraftInstance* m_game;
};
}  // namespace

// The game instance: its settings over the global ones, its folders and its component list.
class MinecraftInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gameRootPrefersTheVisibleFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected");
        // With both folders there the visible one wins. With neither, the visible name is still
        // the answer, although no such folder exists.
        QTest::newRow("both") << QStringList{"minecraft", ".minecraft"} << "minecraft";
        QTest::newRow("only hidden") << QStringList{".minecraft"} << ".minecraft";
        QTest::newRow("neither") << QStringList{} << "minecraft";
    }
    void gameRootPrefersTheVisibleFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        GameFixture fixture;
        {
            // The test makes its folders on the main thread, where the check would otherwise fail
            // it. The guard's scope closes before the instance is opened, so the instance's own
            // disk access is not covered by it. In the row without folders the loop does nothing,
            // and open alone lays the instance out.
            const MainThreadCheck::AllowedHere allowed;
            for (const QString& folder : folders)
                QVERIFY(QDir(fixture.makeInstance("game")).mkpath(folder));
        }
        // The look is taken when the instance is read, as the list does.
        auto instance = fixture.open("game");
        // Mods and saves move with the game folder's name, while the jar mods stay beside it in
        // the instance folder. For "only hidden" the mods are expected in .minecraft/mods, but the
        // jar mods in jarmods directly under the instance.
        const QString root = FS::PathCombine(instance->instanceRoot(), expected);
        QCOMPARE(instance->gameRoot(), root);
        QCOMPARE(instance->modsRoot(), FS::PathCombine(root, "mods"));
        QCOMPARE(instance->worldDir(), FS::PathCombine(root, "saves"));
        QCOMPARE(instance->jarModsDir(), QDir(instance->instanceRoot()).absoluteFilePath("jarmods"));
        // Asking never makes a folder.
        QCOMPARE(QFileInfo::exists(root), !folders.isEmpty());
    }

    // The jar mods, natives and local libraries lie in the instance folder under either game folder name: naming
    // them never looks at the game folder, which on this thread fails the test.
    void theInstancesOwnFoldersNeedNoLook_data()
    {
        QTest::addColumn<QString>("gameFolder");
        QTest::newRow("visible") << "minecraft";
        QTest::newRow("hidden") << ".minecraft";
    }
    void theInstancesOwnFoldersNeedNoLook()
    {
        QFETCH(QString, gameFolder);
        GameFixture fixture;
        const QString root = fixture.makeInstance("game");
        {
            // Allowed only while the test lays out the folder. The path questions below run
            // without the guard, so a look at the game folder from one of them would be caught.
            const MainThreadCheck::AllowedHere allowed;
            QVERIFY(QDir(root).mkpath(gameFolder));
        }
        // Not looked at yet, as a creation's staged instance is before its game files come.
        MinecraftInstance instance(fixture.globalSettings(), fixtureSettings(FS::PathCombine(root, "instance.cfg")),
                                   root, fixture.net(), fixture.metadata(), &fixture.platforms());
        const QDir folder(root);
        QCOMPARE(instance.jarModsDir(), folder.absoluteFilePath("jarmods"));
        QCOMPARE(instance.getNativePath(), folder.absoluteFilePath("natives"));
        QCOMPARE(instance.getLocalLibraryPath(), folder.absoluteFilePath("libraries"));
    }

    void dataPackFolder_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("relative");
        QTest::newRow("empty") << ""
                               << "datapacks";
        QTest::newRow("relative") << "packs/data"
                                  << "packs/data";
        // The null relative path marks the row in which the setting must come back unchanged.
        QTest::newRow("absolute") << "/srv/datapacks" << QString();
    }
    void dataPackFolder()
    {
        QFETCH(QString, setting);
        QFETCH(QString, relative);
        GameFixture fixture;
        auto instance = fixture.open("game");
        instance->settings()->set("GlobalDataPacksPath", setting);
        // A relative setting is joined to the game folder, so "packs/data" becomes packs/data
        // under gameRoot. The empty setting falls back to datapacks there, and the absolute path
        // is compared as it was set.
        QCOMPARE(instance->dataPacksDir(),
                 relative.isEmpty() ? setting : QDir(instance->gameRoot()).filePath(relative));
    }

    void overridesFollowTheirGate()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        SettingsObject* settings = instance->settings();
        // The instance's value is stored while its gate is off, so reading still gives the global
        // 4096. Turning OverrideMemory on brings out the stored 2048 without another set, and the
        // global value stays 4096.
        settings->set("MaxMemAlloc", 2048);
        QCOMPARE(settings->get("MaxMemAlloc").toInt(), 4096);
        settings->set("OverrideMemory", true);
        QCOMPARE(settings->get("MaxMemAlloc").toInt(), 2048);
        QCOMPARE(fixture.globalSettings()->get("MaxMemAlloc").toInt(), 4096);

        // A probe result recorded while the location is not overridden reaches the global setting.
        settings->set("JavaVersion", "17.0.2");
        // The value was set on the instance's settings, yet it is the global object that must hold
        // it. The instance then reads the same 17.0.2 back through its own accessor.
        QCOMPARE(fixture.globalSettings()->get("JavaVersion").toString(), "17.0.2");
        QCOMPARE(instance->getJavaVersion().toString(), "17.0.2");
        QCOMPARE(settings->get("ExportVersion").toString(), "1.0.0");
        QCOMPARE(settings->get("ModDownloadLoaders").toString(), "[]");
    }

    void instanceTypeIsRewrittenOnlyWithGlobals_data()
    {
        QTest::addColumn<bool>("withGlobals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with globals") << true << "OneSix";
        QTest::newRow("without globals") << false << "onesix";
    }
    void instanceTypeIsRewrittenOnlyWithGlobals()
    {
        QFETCH(bool, withGlobals);
        QFETCH(QString, expected);
        GameFixture fixture;
        auto instance = fixture.open("game", {{"InstanceType", "onesix"}}, withGlobals);
        // Asking twice must end as asking once does. With globals the stored "onesix" reads
        // "OneSix" and MaxMemAlloc is known; without them the type stays as written and
        // MaxMemAlloc is absent, while JoinWorldOnLaunch, which needs no global counterpart, is
        // there in both rows.
        instance->settings();
        instance->settings();
        QCOMPARE(instance->instanceType(), expected);
        QCOMPARE(instance->settings()->contains("MaxMemAlloc"), withGlobals);
        QVERIFY(instance->settings()->contains("JoinWorldOnLaunch"));
    }

    void gameFolderWithItsComponentsOpensAsGameInstance()
    {
        GameFixture fixture;
        const QString root = fixture.makeInstance("pack", {{"InstanceType", "OneSix"}, {"name", "Pack"}});
        // The components file must be in place before the instance is loaded. The version and the
        // loader's name asserted below are the ones written here, so no metadata server is needed.
        QFile pack(FS::PathCombine(root, "ovx-pack.json"));
        QVERIFY(pack.open(QIODevice::WriteOnly));
        pack.write(R"({"formatVersion": 1, "components": [
            {"uid": "net.minecraft", "version": "1.20.1", "cachedVersion": "1.20.1", "important": true},
            {"uid": "net.fabricmc.fabric-loader", "version": "0.15.0", "cachedName": "Fabric Loader"}]})");
        pack.close();

        // The loader supplies the settings and the root, and the factory adds the fixture's
        // contexts and platforms. The settings pass into the instance, which owns them from then
        // on.
        const std::unique_ptr<BaseInstance> loaded = fixture.loadInstance(
            "pack", [&fixture](SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root) {
                return std::make_unique<MinecraftInstance>(global, std::move(settings), root, fixture.net(),
                                                           fixture.metadata(), &fixture.platforms());
            });
        // The loader returns the base type. A null result would mean that another kind of instance
        // came back.
        auto* game = qobject_cast<MinecraftInstance*>(loaded.get());
        QVERIFY(game);
        QVERIFY(game->canEdit());
        // The list is read on the pool; the description follows once it was.
        QSignalSpy changed(game, &BaseInstance::propertiesChanged);
        // The first ask starts the reading and its answer is ignored. The spy has to exist before
        // it, or the change signal could pass unseen and the wait would run out.
        game->getStatusbarDescription();
        QVERIFY(changed.wait(10000));
        QCOMPARE(game->getStatusbarDescription(), "Minecraft 1.20.1");
        PackProfile* components = game->getPackProfile();
        QCOMPARE(components->rowCount(), 2);
        QCOMPARE(components->data(components->index(1, 0), Qt::DisplayRole), QVariant("Fabric Loader"));
        // The components were read from the file but not resolved against metadata, and this
        // single trait is how the instance says so.
        QCOMPARE(game->traits(), QSet<QString>{"version-incomplete"});
    }

    void runningGameLocksTheComponentList()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        PackProfile* components = instance->getPackProfile();
        // Starts a list in memory, so the test needs no components file and no resolution to get a
        // row whose flags can be asked.
        components->buildingFromScratch();
        components->appendComponent(makeShared<Component>(components, "org.example"));
        // The check box flag stands for an editable row. It must be there while the game is
        // stopped and gone while it runs, on the same row of the same list.
        QVERIFY(components->flags(components->index(0, 0)) & Qt::ItemIsUserCheckable);
        instance->setRunning(true);
        QVERIFY(!(components->flags(components->index(0, 0)) & Qt::ItemIsUserCheckable));
        instance->setRunning(false);
        // Closing the instance writes the pending list, on the pool.
        instance.reset();
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QFile::exists(FS::PathCombine(fixture.instancesPath(), "game", "ovx-pack.json")));
    }

    // The component list is made when first asked for: made late, it still follows the running state.
    void componentListMadeWhileRunningFollowsTheGame()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        // The running state is set before the list exists, so no later change can tell the list
        // about it. The locked row below shows that the state was taken over when the list was
        // made; the unlocked one shows that later changes arrive too.
        instance->setRunning(true);
        PackProfile* components = instance->getPackProfile();
        components->buildingFromScratch();
        components->appendComponent(makeShared<Component>(components, "org.example"));
        QVERIFY(!(components->flags(components->index(0, 0)) & Qt::ItemIsUserCheckable));
        instance->setRunning(false);
        QVERIFY(components->flags(components->index(0, 0)) & Qt::ItemIsUserCheckable);
    }

    void componentListFirstAskedForOnAnotherThreadLivesWithItsInstance()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        // Two threads ask at once, and the instance's own thread reads what is made meanwhile: one list.
        ComponentListAsker first(instance.get());
        ComponentListAsker second(instance.get());
        first.start();
        second.start();
        // Asked without waiting for either thread, so this call may meet the list unmade, half
        // asked for or ready. Each case must give a usable answer.
        QVERIFY(instance->traits().contains("version-incomplete"));
        // The wait blocks this thread without running its event loop. An asker that needed the
        // instance's thread to handle an event first would therefore use up the ten seconds and
        // fail here.
        QVERIFY(first.wait(10000));
        QVERIFY(second.wait(10000));
        PackProfile* components = first.answer.load(std::memory_order_acquire);
        QVERIFY(components);
        QCOMPARE(second.answer.load(std::memory_order_acquire), components);
        // A QObject belongs to the thread that creates it unless it is moved. A list left with an
        // asker would belong to a thread that has ended, and its timers and queued calls would no
        // longer run.
        QCOMPARE(components->thread(), instance->thread());
        QCOMPARE(instance->getPackProfile(), components);
        // Its delayed save runs on the instance's thread, with no one asking for it.
        components->buildingFromScratch();
        components->appendComponent(makeShared<Component>(components, "org.example"));
        // The retry runs the event loop, which a delayed save needs. Only the file's appearance is
        // checked, since no call here asks for a save.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(FS::PathCombine(instance->instanceRoot(), "ovx-pack.json")), 15000);
    }

    // In a new launcher run the launch asks for the asset index that the game version's local copy names
    // while the component list still resolves, not after it; the asset step then asks nothing more.
    void launchAsksTheAssetIndexWhileTheListResolves()
    {
        FakeMetaFixture fake;
        QVERIFY(fake.startServer());
        // Serves an index "8" with one asset, a.txt, whose content is "a". The returned address
        // and checksum go into the version's component, so the version leads the launch to this
        // index.
        const auto assets = fake.meta()->serveAssetIndex("8", {{"a.txt", "a"}});
        FakeMetaServer::VersionEntry release = gameRelease("1.20.1");
        release.component.insert(
            "assetIndex",
            QJsonObject{
                {"id", "8"}, {"url", assets.url.toString()}, {"sha1", assets.sha1}, {"size", 1}, {"totalSize", 1}});
        fake.meta()->addPackage("net.minecraft", "Minecraft");
        fake.meta()->addVersion("net.minecraft", release);
        fake.meta()->publish();

        GameFixture fixture;
        const QString root = fixture.makeInstance("game");
        {
            QFile pack(FS::PathCombine(root, "ovx-pack.json"));
            QVERIFY(pack.open(QIODevice::WriteOnly));
            pack.write(packOf({QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}}}));
        }
        // Plays one launcher run: the fake environment is restarted and its contexts are handed to
        // the fixture before fixture.net() and fixture.metadata() are read for the constructor.
        // The folder stays the same, so what an earlier run left on disk is found by the next.
        const auto openInstance = [&] {
            fake.restart();
            fixture.useContexts(fake.env()->netContext(), *fake.env()->context());
            return std::make_unique<MinecraftInstance>(fixture.globalSettings(),
                                                       fixtureSettings(FS::PathCombine(root, "instance.cfg")), root,
                                                       fixture.net(), fixture.metadata(), &fixture.platforms());
        };
        // The first run resolves and leaves the version's local copy.
        {
            // This block ends before the second call of openInstance. The check goes first and the
            // instance after it, so neither still uses the environment when it is restarted.
            const auto instance = openInstance();
            MinecraftLoadAndCheck load(instance.get(), Net::Mode::Online);
            QVERIFY(runToEnd(&load));
            QVERIFY2(load.wasSuccessful(), qPrintable(load.failReason()));
        }
        // The base for the last check, which allows one request more for the second launch and the
        // asset step together.
        const int askedInTheFirstRun = fake.meta()->storeRequestCount("indexes/8.json");

        const auto instance = openInstance();
        // assetIndexAsked looks through the whole request log, so an entry left from the first run
        // would make it true before the second launch has asked for anything.
        fake.http()->clearLog();
        const QByteArray index = fake.meta()->file("index.json");
        // Sends the same index as before, but 3000 ms late. The asset index must be asked for
        // within 2500 ms, so a launch that waited for this answer first would miss that limit.
        fake.http()->route("GET", "/v1/index.json", [index](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response::ok(index).delayed(3000);
        });
        const auto assetIndexAsked = [&] {
            for (const auto& request : fake.http()->requests()) {
                if (request.path == "/store/indexes/8.json")
                    return true;
            }
            return false;
        };
        MinecraftLoadAndCheck load(instance.get(), Net::Mode::Online);
        QSignalSpy loaded(&load, &Task::finished);
        load.start();
        // Asked while the metadata index is still held back.
        QTRY_VERIFY_WITH_TIMEOUT(assetIndexAsked(), 2500);
        // The check must still be going when the request is seen. Had it ended already, the
        // request would say nothing about the two running side by side.
        QVERIFY(load.isRunning());
        QVERIFY(loaded.wait(10000));
        QVERIFY2(load.wasSuccessful(), qPrintable(load.failReason()));

        // The prefetch may be null when none was started, so the pointer is tested before its
        // result.
        QVERIFY(instance->assetIndexPrefetch() && instance->assetIndexPrefetch()->wasSuccessful());
        // Points the download of asset objects at the fake store, where the object with content
        // "a" is served. Both must be set up before the step starts, as it has to fetch what the
        // index lists.
        fixture.globalSettings()->registerSetting("ResourceURLOverride", QString());
        fixture.globalSettings()->set("ResourceURLOverride", fake.meta()->storeUrl("objects/").toString());
        fake.meta()->serveAssetObject("a");
        AssetUpdateTask step(instance.get());
        QVERIFY(runToEnd(&step));
        QVERIFY2(step.wasSuccessful(), qPrintable(step.failReason()));
        // If the step fetched the index again, the count would be two above the base. One above
        // means that it used what the launch had already brought.
        QCOMPARE(fake.meta()->storeRequestCount("indexes/8.json"), askedInTheFirstRun + 1);
    }

    // A launch reads the components file again, on the pool, and resolves what the file holds now.
    void theLaunchCheckReadsTheComponentsFileAgain()
    {
        FakeMetaFixture fake;
        QVERIFY(fake.startServer());
        fake.meta()->addPackage("net.minecraft", "Minecraft");
        fake.meta()->addVersion("net.minecraft", gameRelease("1.20.1"));
        fake.meta()->publish();
        fake.restart();
        GameFixture fixture;
        const QString root = fixture.makeInstance("game");
        const QString packPath = FS::PathCombine(root, "ovx-pack.json");
        const QJsonObject game{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}};
        // The first state of the file: the game alone. The reading below must succeed without the
        // extra component, so that its later presence can only come from a second reading.
        writeFixtureFile(packPath, packOf({game}));
        fixture.useContexts(fake.env()->netContext(), *fake.env()->context());
        MinecraftInstance instance(fixture.globalSettings(), fixtureSettings(FS::PathCombine(root, "instance.cfg")),
                                   root, fixture.net(), fixture.metadata(), &fixture.platforms());
        PackProfile* components = instance.getPackProfile();
        QVERIFY(readPack(*components).success);
        QVERIFY(!components->getComponent("org.example.extra"));

        QVERIFY(QDir().mkpath(FS::PathCombine(root, "patches")));
        // The new component gets its content from this local patch, as the fake server has no
        // package of that name. The patch is written before the components file refers to it, and
        // the entry there needs no more than the uid.
        writeFixtureFile(
            FS::PathCombine(root, "patches/org.example.extra.json"),
            QJsonDocument(
                QJsonObject{{"formatVersion", 1}, {"uid", "org.example.extra"}, {"name", "Extra"}, {"version", "1"}})
                .toJson());
        writeFixtureFile(packPath, packOf({game, QJsonObject{{"uid", "org.example.extra"}}}));
        MinecraftLoadAndCheck load(&instance, Net::Mode::Online);
        QVERIFY(runToEnd(&load));
        QVERIFY2(load.wasSuccessful(), qPrintable(load.failReason()));
        // The pointer was taken before the files changed. Finding the component through it shows
        // that the launch updated the existing list and did not put another in its place.
        const auto extra = components->getComponent("org.example.extra");
        QVERIFY(extra);
        QVERIFY(extra->isCustom());
        QVERIFY(components->getProfile());
    }

    // Stopping the check while the component list waits for metadata stops that resolution, and the check
    // ends once, not as a success.
    void theCheckStopsTheResolutionOnlyWhenAborted_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("aborted: the resolution stops and its reason ends the check") << true;
        QTest::newRow("destroyed: the component list's resolution goes on") << false;
    }
    void theCheckStopsTheResolutionOnlyWhenAborted()
    {
        QFETCH(bool, abort);
        FakeMetaFixture fake;
        QVERIFY(fake.startServer());
        fake.meta()->addPackage("net.minecraft", "Minecraft");
        fake.meta()->addVersion("net.minecraft", gameRelease("1.20.1"));
        fake.meta()->publish();
        fake.restart();
        // The metadata index is held back for 5000 ms, which leaves the resolution waiting while
        // the check is aborted or destroyed.
        fake.http()->route("GET", "/v1/index.json",
                           LoopbackHttpServer::Response::ok(fake.meta()->file("index.json")).delayed(5000));
        GameFixture fixture;
        const QString root = fixture.makeInstance("game");
        {
            QFile pack(FS::PathCombine(root, "ovx-pack.json"));
            QVERIFY(pack.open(QIODevice::WriteOnly));
            pack.write(packOf({QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}}}));
        }
        fixture.useContexts(fake.env()->netContext(), *fake.env()->context());
        MinecraftInstance instance(fixture.globalSettings(), fixtureSettings(FS::PathCombine(root, "instance.cfg")),
                                   root, fixture.net(), fixture.metadata(), &fixture.platforms());
        auto check = std::make_unique<MinecraftLoadAndCheck>(&instance, Net::Mode::Online);
        // Resetting check leaves this reference dangling. The destroyed row therefore uses only
        // resolution after the reset and returns before the lines that ask load.
        MinecraftLoadAndCheck& load = *check;
        QSignalSpy finished(&load, &Task::finished);
        load.start();
        // Both conditions are needed: the check must have reached a point where it can be stopped,
        // and the request must be out, so that the resolution really waits for the server.
        QTRY_VERIFY_WITH_TIMEOUT(load.canAbort() && fake.http()->requestCount("/v1/index.json") == 1, 5000);
        // This shared pointer keeps the task alive beyond the check, so its state can still be
        // asked after the check is gone.
        const Task::Ptr resolution = instance.getPackProfile()->getCurrentTask();
        QVERIFY(resolution && resolution->isRunning());
        if (!abort) {
            check.reset();
            // Gives calls queued by the destruction a chance to run first. A stop that came only
            // through the event loop would otherwise be missed.
            QCoreApplication::processEvents();
            QVERIFY(resolution->isRunning());
            return;
        }
        QVERIFY(load.abort());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        // A second end signal might still be queued when the first is counted. The loop is run
        // once more and the count must stay at 1.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!load.wasSuccessful());
        QVERIFY(resolution->isFinished());
        // The resolution tells why it stopped; the check passes that on.
        QCOMPARE(load.failReason(), resolution->failReason());
    }

    // Deleting the instance takes its component list along while a version change waits for metadata: the
    // change must end once and touch nothing of either afterwards (the address sanitizer build checks the
    // second part).
    void deletedInstanceEndsItsResolution()
    {
        FakeMetaFixture fake;
        QVERIFY(fake.startServer());
        fake.meta()->addPackage("net.minecraft", "Minecraft");
        fake.meta()->addVersion("net.minecraft", gameRelease("1.20.1"));
        fake.meta()->addVersion("net.minecraft", gameRelease("1.20.4"));
        fake.meta()->publish();
        fake.restart();

        GameFixture fixture;
        fixture.useContexts(fake.env()->netContext(), *fake.env()->context());
        const QString root = fixture.makeInstance("game");
        {
            QFile pack(FS::PathCombine(root, "ovx-pack.json"));
            QVERIFY(pack.open(QIODevice::WriteOnly));
            pack.write(packOf({QJsonObject{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}}}));
        }
        auto instance = std::make_unique<MinecraftInstance>(
            fixture.globalSettings(), fixtureSettings(FS::PathCombine(root, "instance.cfg")), root, fixture.net(),
            fixture.metadata(), &fixture.platforms());
        PackProfile* components = instance->getPackProfile();
        // Success here speaks for the reading of the file. The resolution it starts is a task of
        // its own, which the block below awaits, so that the version change starts from a settled
        // list.
        QVERIFY(components->reload(Net::Mode::Online).success);
        {
            const auto first = components->getCurrentTask();
            QVERIFY(first);
            QSignalSpy firstEnded(first.get(), &Task::finished);
            // The task may have ended before the spy was attached. Waiting alone would then run
            // into the timeout, so the finished state is asked first.
            QVERIFY(first->isFinished() || firstEnded.wait(10000));
            QVERIFY2(first->wasSuccessful(), qPrintable(first->failReason()));
        }

        const QString awaited = "net.minecraft/1.20.4.json";
        const QByteArray file = fake.meta()->file(awaited);
        // The arrival of the request triggers the deletion, so the change is certain to be waiting
        // for its file. The deletion is queued to this object's event loop and not done inside the
        // handler, and the 300 ms delay keeps the answer back meanwhile. The instance pointer is
        // captured by reference and may be reset from there because the test function is still
        // waiting.
        fake.http()->route("GET", "/v1/" + awaited, [this, &instance, file](const LoopbackHttpServer::Request&) {
            QMetaObject::invokeMethod(
                this, [&instance] { instance.reset(); }, Qt::QueuedConnection);
            return LoopbackHttpServer::Response::ok(file).delayed(300);
        });
        QVERIFY(components->setComponentVersion("net.minecraft", "1.20.4", true));
        // Held the way a launch step holds it, so the task outlives the instance.
        const auto task = components->getCurrentTask();
        QVERIFY(task);
        QSignalSpy finished(task.get(), &Task::finished);
        // The retry runs the event loop in which the queued deletion happens. From here on the
        // components pointer must not be used, as the list went with the instance; only the held
        // task may be asked.
        QTRY_VERIFY_WITH_TIMEOUT(!instance, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QVERIFY(!task->wasSuccessful());
        // One request in all: the ended change did not try the file a second time.
        QCOMPARE(fake.meta()->requestCount(awaited), 1);

        // The held file arrives and comes to nothing.
        QTest::qWait(600);
        // The wait of 600 ms is twice the response's delay of 300 ms, which gives the late file
        // time to arrive. A task that took it up again would show as a second end signal or as an
        // access to the deleted list.
        QCOMPARE(finished.count(), 1);
    }

    // The game folder first, then the libraries, the side libraries that old Forge copies out of them, and
    // the assets.
    void updateStepsRunInOrder()
    {
        GameFixture fixture;
        auto instance = fixture.open("game", {{"name", "Shown name"}});
        QStringList steps;
        // The class name from the meta object tells the steps apart without their types being
        // known here. The comparison covers the order and the number of steps, so an added step
        // must be entered in this list as well.
        for (const Task::Ptr& task : instance->createUpdateTask())
            steps.append(task->metaObject()->className());
        QCOMPARE(steps, QStringList({"FoldersTask", "LibrariesTask", "LegacyFMLLibrariesTask", "AssetUpdateTask"}));
        QCOMPARE(instance->gameFilesName(), QString("Shown name"));
        QCOMPARE(instance->gameFilesSettings(), fixture.globalSettings());
    }

    // The update's folder step looks for the game folder again on the pool, with the folder it makes: a folder
    // renamed since the instance was read is the one the game files go into.
    void theFolderStepLooksForTheGameFolderAgain_data()
    {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only the hidden one now") << ".minecraft"
                                                 << ".minecraft";
        QTest::newRow("none yet") << QString() << "minecraft";
    }
    void theFolderStepLooksForTheGameFolderAgain()
    {
        QFETCH(QString, present);
        QFETCH(QString, expected);
        GameFixture fixture;
        // Opened while there is no game folder, so the first look settles on the visible name. In
        // the hidden row the folder made afterwards contradicts that answer until the step looks
        // again.
        auto instance = fixture.open("game");
        if (!present.isEmpty())
            QVERIFY(QDir(instance->instanceRoot()).mkpath(present));
        const QList<Task::Ptr> steps = instance->createUpdateTask();
        QVERIFY(!steps.isEmpty());
        const Task::Ptr folders = steps.first();
        QCOMPARE(folders->metaObject()->className(), "FoldersTask");
        // The step is started alone, without the later ones of the update. The spy comes before
        // the start so that a quick end is not missed.
        QSignalSpy finished(folders.get(), &Task::finished);
        folders->start();
        QVERIFY(finished.wait(10000));
        QVERIFY(folders->wasSuccessful());
        QCOMPARE(instance->gameRoot(), FS::PathCombine(instance->instanceRoot(), expected));
        QVERIFY(QFileInfo(instance->gameRoot()).isDir());
        // In the hidden row the step must not make a visible folder beside the one it found, since
        // that folder would win at the next look.
        QCOMPARE(QFileInfo::exists(FS::PathCombine(instance->instanceRoot(), "minecraft")), expected == "minecraft");
    }

    // An instance whose window closed goes right after its folder models stopped watching: their descriptors
    // close once the kernel settled those removals.
    void anInstanceThatGoesClosesItsFolderModelsWatchesLater_data()
    {
        QTest::addColumn<bool>("stoppedFirst");
        QTest::newRow("watching when it goes") << false;
        QTest::newRow("its window closed first") << true;
    }
    void anInstanceThatGoesClosesItsFolderModelsWatchesLater()
    {
        QFETCH(bool, stoppedFirst);
        GameFixture fixture;
        auto instance = fixture.open("game");
        // Owners that went in earlier tests must have closed their watches before this one is
        // observed. The observer is then made before any model starts watching.
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        const WatchOwnerGoing going;
        const QList<ResourceFolderModel*> models{instance->loaderModList(), instance->resourcePackList(),
                                                 instance->shaderPackList()};
        // The load that watching starts adds each model's watches on the pool, before it lists.
        std::vector<std::unique_ptr<QSignalSpy>> loads;
        for (ResourceFolderModel* model : models) {
            // A spy is a QObject and cannot be copied or moved, hence the pointers. Each is
            // attached before its model starts, so the first load cannot end unnoticed.
            loads.push_back(std::make_unique<QSignalSpy>(model, &ResourceFolderModel::updateFinished));
            model->startWatching();
        }
        // A spy that already caught the signal would wait for another one that need not come, so
        // its content is looked at first.
        for (const auto& loaded : loads)
            QVERIFY(!loaded->isEmpty() || loaded->wait(10000));
        QVERIFY(going.watching());
        // Only this row stops the models itself. In the other one they are still watching when the
        // instance is reset, and both must pass the same check.
        if (stoppedFirst) {
            for (ResourceFolderModel* model : models)
                model->stopWatching();
        }
        // The models go with the instance, so the pointers in the list above must not be used
        // after this.
        instance.reset();
        going.checkWentWithoutClosing();
    }

    void resourceFolderModelsAreMadeOnce()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        const QString game = instance->gameRoot();
        QCOMPARE(instance->loaderModList(), instance->loaderModList());
        QCOMPARE(instance->loaderModList()->dir().absolutePath(), QDir(game).absoluteFilePath("mods"));
        QCOMPARE(instance->shaderPackList()->dir().absolutePath(), QDir(game).absoluteFilePath("shaderpacks"));
        // The folder is not there until its model is asked for. The two lists asked before this
        // line concern other folders and must not make it.
        QVERIFY(!QFileInfo::exists(QDir(game).filePath("resourcepacks")));
        QVERIFY(instance->resourcePackList());
        // Made on the pool.
        QVERIFY(diskQueuesSettled());
        QVERIFY(QFileInfo(QDir(game).filePath("resourcepacks")).isDir());
        // Making this model must leave the disk alone: an absent nilmods folder stays absent.
        instance->nilModList();
        QVERIFY(!QFileInfo::exists(QDir(game).filePath("nilmods")));

        // Every row with a model, and only those: the data packs are off.
        QCOMPARE(instance->resourceLists().size(), 6);
        QVERIFY(!instance->resourceLists().contains(nullptr));
        QVERIFY(instance->resourceLists().contains(instance->shaderPackList()));
        // Turning the data packs on adds a seventh list to the six. It is the same object that
        // dataPackList answers, so both ways lead to one model.
        instance->settings()->set("GlobalDataPacksEnabled", true);
        ResourceFolderModel* first = instance->dataPackList();
        QVERIFY(first);
        QCOMPARE(instance->resourceLists().size(), 7);
        QVERIFY(instance->resourceLists().contains(first));
        QCOMPARE(first->dir().absolutePath(), QDir(game).absoluteFilePath("datapacks"));
        // The path is followed at the next ask: the model then answered is for packs instead of
        // datapacks. The pointer held from before is not used again.
        instance->settings()->set("GlobalDataPacksPath", "packs");
        QCOMPARE(instance->dataPackList()->dir().absolutePath(), QDir(game).absoluteFilePath("packs"));
        // With the setting off the answer is null even though models were made earlier, so callers
        // must expect null here.
        instance->settings()->set("GlobalDataPacksEnabled", false);
        QCOMPARE(instance->dataPackList(), nullptr);
    }

    // The index folders come from the layout alone, and are those of the models the rows get.
    void indexFoldersFollowTheRowsWithoutMakingAModel()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        const QString game = instance->gameRoot();
        instance->settings()->set("GlobalDataPacksEnabled", true);
        instance->settings()->set("GlobalDataPacksPath", "packs");
        // Must be asked before resourceLists below, which makes the models. The missing
        // resourcepacks folder on the next line shows that no model was made, because making that
        // one would create it.
        const QStringList folders = instance->resourceIndexFolders();
        QVERIFY(!QFileInfo::exists(QDir(game).filePath("resourcepacks")));
        QVERIFY(folders.contains(QDir(game).absoluteFilePath("packs/.index")));
        // Shader packs have no index folder of their own, so their row must add nothing.
        QVERIFY(!folders.contains(QDir(game).absoluteFilePath("shaderpacks/.index")));
        QStringList expected;
        // Builds the expected list from the real models. One whose index folder equals its own
        // folder keeps no separate index and is passed over. The comparison then also covers the
        // order, so the layout has to go through the rows as resourceLists does.
        for (ResourceFolderModel* model : instance->resourceLists())
            if (model->indexDir() != model->dir())
                expected << QDir::cleanPath(model->indexDir().absolutePath());
        QCOMPARE(folders, expected);
        instance->settings()->set("GlobalDataPacksEnabled", false);
        QVERIFY(!instance->resourceIndexFolders().contains(QDir(game).absoluteFilePath("packs/.index")));
    }

    // A kind that is only a row gets its folder model from the instance, laid out by the row.
    void kindFolderModelsFollowTheirRow_data()
    {
        QTest::addColumn<bool>("ownList");
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<QString>("folderSetting");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain kind") << false << true << QString() << "plugins";
        QTest::newRow("switched off by its setting") << false << false << QString() << QString();
        QTest::newRow("folder named by a setting") << false << true << "elsewhere"
                                                   << "elsewhere";
        // The kind is switched on, yet no folder model is expected, because its list is provided
        // elsewhere. The empty folder column marks the rows that must give null.
        QTest::newRow("listed by a model of its own") << true << true << QString() << QString();
    }
    void kindFolderModelsFollowTheirRow()
    {
        QFETCH(bool, ownList);
        QFETCH(bool, switchedOn);
        QFETCH(QString, folderSetting);
        QFETCH(QString, folder);
        GameFixture fixture;
        auto instance = fixture.open("game");
        ResourceKind kind;
        kind.id = "plugins";
        kind.folder = "plugins";
        kind.ownList = ownList;
        kind.createResource = [](const QFileInfo& file) { return new Resource(file); };
        kind.columns.shown = {ResourceKind::Column::Enable, ResourceKind::Column::Name};
        kind.enabledSetting = "PluginsEnabled";
        // The kind only names its settings; they have to be registered with the instance before
        // the model is asked for. An empty PluginsPath leaves the kind's own folder, plugins, in
        // force, while "elsewhere" replaces it.
        instance->settings()->registerSetting("PluginsEnabled", switchedOn);
        kind.folderSetting = "PluginsPath";
        instance->settings()->registerSetting("PluginsPath", folderSetting);

        ResourceFolderModel* model = instance->folderModel(kind);
        if (folder.isEmpty()) {
            QCOMPARE(model, nullptr);
            return;
        }
        QVERIFY(model);
        // A second ask for the same kind must give the same model and not another one over the
        // same folder.
        QCOMPARE(instance->folderModel(kind), model);
        QCOMPARE(model->id(), QString("plugins"));
        QCOMPARE(model->dir().absolutePath(), QDir(instance->gameRoot()).absoluteFilePath(folder));
        // The folder is made on the pool.
        QVERIFY(diskQueuesSettled());
        QVERIFY(QFileInfo(model->dir().absolutePath()).isDir());
        // The kind shows two columns, and the model must have just these, in the order the row
        // gives them.
        QCOMPARE(model->columnNames(), QStringList({"Enable", "Name"}));
    }

    // A fresh instance's window makes its kinds' models on the GUI thread: each folder is made on the pool (the
    // check fails the test otherwise), watched once it is there, and told to the page as found.
    void aFreshInstancesFoldersAreMadeOffTheGuiThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("made");
        // The rows come from the kinds themselves, so a changed id or folder name is followed
        // without an edit here.
        for (const ResourceKind* kind :
             {&ResourceKinds::mods(), &ResourceKinds::coreMods(), &ResourceKinds::resourcePacks(),
              &ResourceKinds::texturePacks(), &ResourceKinds::shaderPacks()})
            QTest::newRow(qPrintable(kind->id)) << kind->id << true;
        QTest::newRow("nilmods, which is never made") << ResourceKinds::nilMods().id << false;
    }
    void aFreshInstancesFoldersAreMadeOffTheGuiThread()
    {
        QFETCH(QString, kind);
        QFETCH(bool, made);
        GameFixture fixture;
        auto instance = fixture.open("fresh");
        const ResourceKind* found = nullptr;
        // The test data carries only the id, so the kind is looked up among the built-in ones. The
        // loop keeps the match while it runs on, and an unknown id leaves the null that is checked
        // next.
        for (const ResourceKind* each : ResourceKinds::builtIn())
            found = each->id == kind ? each : found;
        QVERIFY(found);
        const QString folder = QDir(instance->gameRoot()).absoluteFilePath(found->folder);
        QVERIFY(!QFileInfo::exists(folder));
        ResourceFolderModel* model = instance->folderModel(*found);
        QVERIFY(model);
        QCOMPARE(model->dir().absolutePath(), folder);
        // Attached before watching starts, since the load that brings the answer begins with it.
        QSignalSpy loaded(model, &ResourceFolderModel::updateFinished);
        QVERIFY(model->startWatching());
        QVERIFY(loaded.wait(10000));
        QVERIFY(diskQueuesSettled());
        QCOMPARE(QFileInfo(folder).isDir(), made);
        // For nilmods the load still ends and reports, but the folder is neither made nor reported
        // as found. For the other kinds both must be true.
        QCOMPARE(model->folderFound(), made);
        if (made) {
            // Watched from the first load on: a file put there brings a load without another ask.
            const qsizetype loads = loaded.size();
            writeFile(FS::PathCombine(folder, "new.zip"), "new");
            QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > loads, 10000);
        }
        QVERIFY(model->stopWatching());
        // A load begun by the new file may still be running after the watching stops. Waiting for
        // its end keeps the model and its folder from going in the middle of it.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isUpdating(), 10000);
    }

    // The saves folder of a fresh instance is made by the list's first scan and watched once it is there.
    void aFreshInstancesSavesFolderIsMadeAndWatched()
    {
        GameFixture fixture;
        auto instance = fixture.open("fresh");
        WorldList* worlds = instance->worldList();
        QVERIFY(worlds);
        const QString folder = instance->worldDir();
        worlds->startWatching();
        // The watch cannot be set on a folder that is not there, so this becomes true only after
        // the scan has made it. That is why the folder can be checked right after without another
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(worlds->isWatching(), 10000);
        QVERIFY(QFileInfo(folder).isDir());
        // The world is added from outside the list. Its row must appear through the watch alone,
        // as no update is asked for.
        WorldFixture::writeWorld(FS::PathCombine(folder, "World"), "World");
        QTRY_COMPARE_WITH_TIMEOUT(worlds->rowCount(), 1, 10000);
        worlds->stopWatching();
    }

    // A file installed with CurseForge metadata gets its project's record from the instance's own client.
    void folderModelsLookCurseForgeProjectsUp()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        FakeCurseForgeApi curseForge(*net.server());
        GameFixture fixture;
        // The fake service and its settings must be in place, and the contexts handed to the
        // fixture, before the instance is opened, so that the instance's client reaches the local
        // server.
        curseForge.install(*net.context(), fixture.globalSettings());
        curseForge.serveProject(CurseForgeFixtures::project(123, "flame-mod", "Flame Mod"));
        fixture.useContexts(*net.context(), fixture.metadata());
        auto instance = fixture.open("game");
        const QString source = QDir(instance->gameRoot()).filePath("download/flame.jar");
        writeFile(source, "jar");

        // Only the two ids and the file name are filled in. The name and the slug checked below
        // are not in here, so they can only come from the project that is looked up by its id,
        // 123.
        ModPlatform::IndexedVersion version;
        version.projectId = 123;
        version.fileId = 456;
        version.fileName = "flame.jar";
        ResourceFolderModel* mods = instance->loaderModList();
        mods->installResourceWithMetadata(source, ModPlatform::ResourceProvider::FLAME, version);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(instance->modsRoot()).filePath("flame.jar")), 10000);
        QCOMPARE(curseForge.lastRequest().path, QString("/v1/mods/123"));
        // The record is found by the slug of the served project, flame-mod, and not by the file
        // name, flame.jar.
        const Packwiz::V1::Mod written = Packwiz::V1::getIndexForMod(mods->indexDir(), QString("flame-mod"),
                                                                     ModPlatform::PlatformRegistry::builtIn());
        QVERIFY(written.isValid());
        QCOMPARE(written.name, QString("Flame Mod"));
    }

    // The folder models read update sections through the platforms the instance was opened with, and no others.
    void folderModelsReadTheInstancePlatforms_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("fake platform registered") << true;
        QTest::newRow("built-in platforms only") << false;
    }
    void folderModelsReadTheInstancePlatforms()
    {
        QFETCH(bool, registered);
        GameFixture fixture;
        // Nothing is asked of the platform's server while a folder loads.
        if (registered)
            QVERIFY(fixture.platforms().add(std::make_shared<FakePlatform>("http://127.0.0.1:9")));
        // Opened after the platform was added, so the registry is complete when the instance
        // receives it. The test differs between its rows in nothing but this registration.
        auto instance = fixture.open("game");
        writeFile(QDir(instance->modsRoot()).filePath("x.jar"), "jar");
        // The index entry belongs to x.jar and names its platform only through the update section,
        // fakeplatform. Whether that section can be read depends on the registry in use.
        writeFile(QDir(instance->modsRoot()).filePath(".index/x.pw.toml"),
                  "name = \"X\"\nfilename = \"x.jar\"\n[download]\n[update.fakeplatform]\nproject = \"p1\"\n"
                  "version = \"v1\"\n");
        ResourceFolderModel* mods = instance->loaderModList();
        QSignalSpy finished(mods, &ResourceFolderModel::updateFinished);
        QVERIFY(mods->update());
        QVERIFY(finished.wait(10000));
        // The file is listed in both rows: an update section that no platform claims must not hide
        // the mod.
        QCOMPARE(mods->rowCount(), 1);
        const auto record = mods->at(0).metadata();
        // The record may be null when no platform reads the section, so it is tested before its
        // provider. The two rows then differ in this one value.
        const bool fromFake = record && record->provider == FakePlatform::byte;
        QCOMPARE(fromFake, registered);
        if (registered)
            QCOMPARE(record->projectId, QVariant("p1"));
    }

    void metadataFollowsTheGlobalSwitch()
    {
        GameFixture fixture;
        // Registering gives nothing back if the fixture already has this setting, and the value is
        // set on the existing one instead. Either way the switch is on before the instance is
        // opened.
        if (!fixture.globalSettings()->registerSetting("ModMetadataDisabled", true))
            fixture.globalSettings()->set("ModMetadataDisabled", true);
        auto instance = fixture.open("game");
        // The record names a.jar, but no such file is written, so the record stands alone. The
        // load must neither make a row from it nor remove it.
        writeFile(QDir(instance->modsRoot()).filePath(".index/a.pw.toml"),
                  "name = \"A\"\nfilename = \"a.jar\"\n[download]\n[update.modrinth]\nmod-id = \"P\"\n"
                  "version = \"V\"\n");
        ResourceFolderModel* mods = instance->loaderModList();
        QSignalSpy finished(mods, &ResourceFolderModel::updateFinished);
        QVERIFY(mods->update());
        QVERIFY(finished.wait(10000));
        // Without metadata nothing pairs or is cleaned up.
        QCOMPARE(mods->rowCount(), 0);
        QVERIFY(QFileInfo::exists(QDir(instance->modsRoot()).filePath(".index/a.pw.toml")));
    }
};

QUILL_TEST(MinecraftInstanceTest)
#include "MinecraftInstanceTest.moc"
