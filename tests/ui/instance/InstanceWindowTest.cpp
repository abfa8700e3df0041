#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "ArchiveFixture.h"
#include "FakeModrinthApi.h"
#include "FixtureHash.h"
#include "FixtureModIndex.h"
#include "GameInstanceFixture.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxAnswerer.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "archive/Hashing.h"
#include "filesystem/PathUtils.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ModFolderModel.h"
#include "settings/SettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/instance/InstanceWindow.h"
#include "ui/instance/pages/ScreenshotsPage.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "versionfiles/Library.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
struct WindowFixture
{
    WindowFixture()
    {
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            instances.globalSettings()->registerSetting(key, QString());
        instances.makeInstance("inst1", {{"name", "My Pack"}});
        instance = instances.loadInstance("inst1");
        network.manager = &manager;
    }

    InstanceFixture instances;
    // The screenshot upload goes through it to the loopback server.
    QNetworkAccessManager manager;
    TestNetContext network;
    std::unique_ptr<BaseInstance> instance;
};

// Closes every modal but the progress dialogs as it opens, and writes down its title.
// A list of real game instances holding one, "game", that reach the hosts of `net`.
struct GameListRig
{
    explicit GameListRig(NetTestFixture& net)
        : metadata(*net.context())
        , list(
              games.globalSettings(),
              games.instancesPath(),
              [&net, this](SettingsObject* global, std::unique_ptr<SettingsObject> settings, const QString& root) {
                  return std::make_unique<MinecraftInstance>(global, std::move(settings), root, *net.context(),
                                                             metadata, &platforms);
              },
              &MinecraftInstance::folderLookAt)
    {
        games.useContexts(*net.context(), metadata);
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            games.globalSettings()->registerSetting(key, QString());
        games.makeInstance("game");
    }

    Meta::Context metadata;
    GameFixture games;
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    InstanceList list;
};

class ModalCloser final : public QObject
{
public:
    ModalCloser()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || qobject_cast<ProgressDialog*>(modal))
                return;
            closed.append(modal->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_poll.start(10);
    }
    QStringList closed;

private:
    QTimer m_poll;
};
// A dialog whose own cancel asks first, as the download dialog does with resources selected.
class AskingDialog final : public QDialog
{
public:
    using QDialog::QDialog;
    int asked = 0;
    void reject() override
    {
        ++asked;
        QMessageBox::question(this, "Confirmation Needed", "Are you sure you want to close this dialog?");
        QDialog::reject();
    }
};
}  // namespace

class InstanceWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void titleAndPagesFollowTheInstance()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Console window for My Pack"));
        QCOMPARE(window->instanceId(), QString("inst1"));
        QVERIFY(window->selectedPage());
        // The window opens on the game log, with the log files right after it.
        QCOMPARE(window->selectedPage()->id(), QString("console"));
        QVERIFY(window->container()->getPage("logs"));
        QVERIFY(window->getPage("screenshots") == nullptr);
        QVERIFY(window->container()->getPage("screenshots"));

        InstancePageProvider provider(f.instance.get(), &f.network);
        QCOMPARE(provider.dialogTitle(), QString("Edit Instance (My Pack)"));
        // Any page but the game log makes it the instance's editor, in its title too.
        QVERIFY(window->selectPage("notes"));
        QCOMPARE(window->windowTitle(), QString("Edit Instance (My Pack)"));
        QVERIFY(window->selectPage("console"));
        QCOMPARE(window->windowTitle(), QString("Console window for My Pack"));

        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        QVERIFY(window->close());
        QCOMPARE(closing.size(), 1);
        QTRY_VERIFY(window.isNull());
        QVERIFY(!f.instances.globalSettings()->get("ConsoleWindowGeometry").toString().isEmpty());
    }

    void buttonsFollowTheRunningState()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QPushButton* kill = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "&Kill")
                kill = button;
        QVERIFY(kill);
        QVERIFY(!kill->isEnabled());
        QSignalSpy killRequests(window.data(), &InstanceWindow::killRequested);
        f.instance->setRunning(true);
        QVERIFY(kill->isEnabled());
        kill->click();
        QCOMPARE(killRequests.size(), 1);
        f.instance->setRunning(false);
        QVERIFY(!kill->isEnabled());
        window->close();
    }

    void escapeClosesTheWindow()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Escape);
        // A button's key clicks it after a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(closing.size(), 1, 2000);
        QTRY_VERIFY(window.isNull());
    }

    void goneInstanceClosesWithoutApplying()
    {
        WindowFixture f;
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        auto* screenshots = static_cast<ScreenshotsPage*>(window->container()->getPage("screenshots"));
        QVERIFY(screenshots);
        QSignalSpy closing(window.data(), &InstanceWindow::isClosing);
        f.instance->invalidate();
        // Closed from a queued call: never from inside whatever told the instance it went.
        QTRY_COMPARE(closing.size(), 1);
        QTRY_VERIFY(window.isNull());
    }

    // The folder of an instance goes while its mods page waits for the platform's answer to an update check,
    // and the list lets its row go: the window ends the check and closes, the page's run stops there without a
    // word, the window and the instance go once the run has returned, and nothing comes back into the folder.
    void aFolderThatGoesDuringAnUpdateCheckEndsItQuietly()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        FakeModrinthApi modrinth(*net.server());
        modrinth.install(*net.context(), nullptr);
        GameListRig rig(net);
        InstanceList& list = rig.list;
        const ModPlatform::PlatformRegistry& platforms = rig.platforms;
        Meta::Context& metadata = rig.metadata;
        loadInstancesHere(list);
        QCOMPARE(list.count(), 1);
        const QPointer<MinecraftInstance> game = qobject_cast<MinecraftInstance*>(list.at(0));
        QVERIFY(game);
        const QString root = game->instanceRoot();

        GameSettingsServices services;
        services.platforms = &platforms;
        services.metadata = &metadata;
        QPointer<InstanceWindow> window;
        {
            // The version page says that the instance has no component list on disk.
            MessageBoxAnswerer answerer({QMessageBox::Ok});
            window = new InstanceWindow(game, net.context(), services);
        }
        GameFixture::useVersionFile(*game, GameFixture::gameVersion("Main", "", {}));
        auto loader = std::make_shared<VersionFile>();
        loader->uid = "net.fabricmc.fabric-loader";
        loader->version = "0.15.11";
        PackProfile* components = game->getPackProfile();
        components->appendComponent(makeShared<Component>(components, loader->uid, loader));

        ModFolderModel* mods = game->loaderModList();
        const QString jar = QDir(mods->dir().path()).filePath("mod.jar");
        QVERIFY(QDir().mkpath(mods->dir().path()));
        QVERIFY(ArchiveFixture::write(
            jar, {ArchiveFixture::file("fabric.mod.json", R"({"schemaVersion":1,"id":"mod","version":"1"})")}, "zip"));
        Packwiz::V1::Mod record;
        record.slug = record.name = "mod";
        record.filename = "mod.jar";
        record.provider = ModPlatform::ResourceProvider::MODRINTH;
        record.projectId = "p-mod";
        record.fileId = "v-mod";
        record.hashFormat = "sha512";
        record.hash = fixtureHash(jar, Hashing::Sha512);
        record.loaders = ModPlatform::Fabric;
        record.versionNumber = "1.0";
        QVERIFY(writeFixtureModIndex(mods->indexDir(), record, platforms));
        QVERIFY(window->selectPage("mods"));
        auto* page = dynamic_cast<ModFolderPage*>(window->container()->getPage("mods"));
        QVERIFY(page);
        // Opening the page started a load already, or this one loads the files.
        mods->update();
        QTRY_VERIFY_WITH_TIMEOUT(mods->rowCount() == 1 && !mods->isUpdating() && !mods->hasPendingParseTasks(), 10000);
        QVERIFY(mods->at(0).metadata());

        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", QString(128, 'f')}});
        const QByteArray answer = ModrinthFixtures::bytes(
            QJsonObject{{record.hash, ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file})}});
        bool removed = false;
        net.server()->route("POST", QUrl(modrinth.baseUrl()).path() + "/version_files/update",
                            [&](const LoopbackHttpServer::Request&) {
                                // Settings writes on their way would bring the folder back as it goes.
                                removed = DurableWrites::waitForAll(5000) && QDir(root).removeRecursively();
                                loadInstancesHere(list);
                                return LoopbackHttpServer::Response::ok(answer);
                            });
        ModalCloser closer;
        page->updateMods(false);

        QVERIFY(removed);
        QCOMPARE(list.count(), 0);
        QCOMPARE(closer.closed, QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(game.isNull(), 5000);
        QVERIFY(!QFileInfo::exists(root));
    }

    // A window made from inside a nested loop (a context menu's, a question's) that closes while a later
    // "Download all" waits over it: the folder goes and the list reloads from inside that wait. The window, its
    // page and the progress dialog stay until the wait has returned; then the window and the instance go and
    // nothing comes back into the folder.
    void aWindowMadeInsideALoopOutlivesALaterWaitOverItsGoneInstance()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("libraries", net.dir()->filePath("libraries"));
        GameListRig rig(net);
        InstanceList& list = rig.list;
        const ModPlatform::PlatformRegistry& platforms = rig.platforms;
        Meta::Context& metadata = rig.metadata;
        loadInstancesHere(list);
        const QPointer<MinecraftInstance> game = qobject_cast<MinecraftInstance*>(list.at(0));
        QVERIFY(game);
        const QString root = game->instanceRoot();
        auto version = GameFixture::gameVersion("Main", "", {});
        auto library = std::make_shared<Library>("org.example:held:1");
        library->setAbsoluteUrl(net.server()->url("/held-1.jar").toString());
        version->mainJar = library;
        GameFixture::useVersionFile(*game, version);

        GameSettingsServices services;
        services.platforms = &platforms;
        services.metadata = &metadata;
        QPointer<InstanceWindow> window;
        {
            // The version page may say that the component list is not on disk yet.
            MessageBoxAnswerer answerer({QMessageBox::Ok});
            QEventLoop menu;
            QTimer::singleShot(0, &menu, [&] {
                window = new InstanceWindow(game, net.context(), services);
                menu.quit();
            });
            menu.exec();
        }
        QVERIFY(window);
        bool removed = false;
        bool windowAliveInTheWait = false;
        net.server()->route("GET", "/held-1.jar", [&](const LoopbackHttpServer::Request&) {
            removed = DurableWrites::waitForAll(5000) && QDir(root).removeRecursively();
            loadInstancesHere(list);
            // A second reload from inside the same wait.
            loadInstancesHere(list);
            QTest::qWait(50);
            windowAliveInTheWait = !window.isNull();
            return LoopbackHttpServer::Response::ok("jar");
        });
        QVERIFY(window->selectPage("version"));
        auto* downloadAll =
            dynamic_cast<QWidget*>(window->container()->getPage("version"))->findChild<QAction*>("actionDownload_All");
        QVERIFY(downloadAll);
        ModalCloser closer;
        downloadAll->trigger();

        QVERIFY(removed);
        QVERIFY(windowAliveInTheWait);
        QCOMPARE(list.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(game.isNull(), 5000);
        QTest::qWait(50);
        QVERIFY(!QFileInfo::exists(root));
    }

    // The folder goes while a dialog of the window's is open, and something told of it meanwhile raises a box
    // and reloads the list once more from there: the dialog ends without its question, and the list ends up
    // with exactly the instances still there, as the same objects.
    void aFolderThatGoesEndsTheWindowsDialogsWithoutAQuestion()
    {
        InstanceFixture instances;
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            instances.globalSettings()->registerSetting(key, QString());
        for (const char* id : {"a", "b", "c"})
            instances.makeInstance(id);
        InstanceList list(instances.globalSettings(), instances.instancesPath());
        loadInstancesHere(list);
        QCOMPARE(list.count(), 3);
        const QPointer<BaseInstance> a = list.getInstanceById("a");
        const QPointer<BaseInstance> b = list.getInstanceById("b");
        const QPointer<BaseInstance> c = list.getInstanceById("c");
        QNetworkAccessManager manager;
        TestNetContext network;
        network.manager = &manager;
        QPointer<InstanceWindow> window = new InstanceWindow(a, &network);

        // Told of the instance going, someone waits on a loop of their own (a box), and the list reloads from
        // inside it.
        connect(a, &BaseInstance::statusChanged, this, [&](BaseInstance::Status, BaseInstance::Status now) {
            if (now != BaseInstance::Gone)
                return;
            QEventLoop box;
            QTimer::singleShot(20, &box, [&] {
                loadInstancesHere(list);
                box.quit();
            });
            box.exec();
        });
        auto* dialog = new AskingDialog(window);
        int result = -1;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(DurableWrites::waitForAll(5000));
            QVERIFY(QDir(FS::PathCombine(instances.instancesPath(), "a")).removeRecursively());
            loadInstancesHere(list);
        });
        {
            MessageBoxAnswerer answerer({});
            result = dialog->exec();
            QCOMPARE(answerer.titles(), QStringList{});
        }
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(dialog->asked, 0);
        QStringList ids;
        for (int row = 0; row < list.count(); ++row)
            ids << list.at(row)->id();
        QCOMPARE(ids, (QStringList{"b", "c"}));
        QVERIFY(list.getInstanceById("b") == b.data());
        QVERIFY(list.getInstanceById("c") == c.data());
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(a.isNull(), 5000);
        loadInstancesHere(list);
        QVERIFY(list.getInstanceById("b") == b.data());
    }

    void refusesToCloseWhileAnUploadRuns()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.route(
            "POST", "/3/image",
            LoopbackHttpServer::Response::ok("{\"success\": true, \"data\": {\"link\": \"https:\\/\\/img\\/x\"}}")
                .delayed(400));
        WindowFixture f;
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(QDir().mkpath(QDir(f.instance->gameRoot()).filePath("screenshots")));
        QVERIFY(image.save(QDir(f.instance->gameRoot()).filePath("screenshots/shot.png")));
        QPointer<InstanceWindow> window = new InstanceWindow(f.instance.get(), &f.network);
        QVERIFY(window->selectPage("screenshots"));
        auto* page = static_cast<ScreenshotsPage*>(window->container()->getPage("screenshots"));
        page->setImageHost(server.url("/3/"), "https://img.example/a/%1");
        auto* list = page->findChild<QListView*>("listView");
        // The view gets its model once the page knows the folder is there.
        QTRY_VERIFY_WITH_TIMEOUT(list->model() && list->model()->rowCount(list->rootIndex()) == 1, 5000);
        list->selectionModel()->select(list->model()->index(0, 0, list->rootIndex()), QItemSelectionModel::Select);

        bool closedDuringUpload = true;
        ModalAnswerer answerer;
        answerer.thenAnswer(QMessageBox::Yes);
        answerer.then([&](QWidget* modal) {
            if (!qobject_cast<ProgressDialog*>(modal))
                return false;
            closedDuringUpload = window->close();
            return true;
        });
        answerer.thenAnswer(QMessageBox::Ok);
        page->findChild<QAction*>("actionUpload")->trigger();
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(!closedDuringUpload);
        QVERIFY(!window.isNull());
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());
    }
};

QUILL_TEST(InstanceWindowTest)
#include "InstanceWindowTest.moc"
