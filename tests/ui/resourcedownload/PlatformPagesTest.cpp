/*
 * Runs the real download dialogs, pages and search models against loopback platforms and checks
 * the requests sent, the pages offered and the boxes shown. A typical test prepares the answers,
 * builds a dialog, waits with searchEnds() and reads widgets by object name. The answers come
 * first because opening a page starts a search. Modal boxes block the code that opens them, so
 * timers and MessageBoxAnswerer respond from inside the nested event loop. The tests share one
 * process, and the two texture-pack tests depend on running first and in this order.
 */
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "BrowserCatcher.h"
#include "CountingRetryPrompt.h"
#include "CurseForgeFixtures.h"
#include "FakePlatform.h"
#include "FixtureModIndex.h"
#include "GameDownloadSetup.h"
#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "app/MetaCacheBases.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "ui/dialogs/NetworkJobFailedDialog.h"
#include "ui/dialogs/NetworkJobFailedPrompt.h"
#include "ui/resourcedownload/KindResourceModel.h"
#include "ui/resourcedownload/ModModel.h"
#include "ui/resourcedownload/ModPage.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"
#include "ui/resourcedownload/ReviewMessageBox.h"
#include "ui/resourcepages/KindDownloadDialog.h"

using namespace ResourceDownload;
using Response = LoopbackHttpServer::Response;

namespace {
QJsonObject modrinthHit(const QString& id, const QString& slug)
{
    QJsonObject project = ModrinthFixtures::project(id, slug, "Project " + id);
    project["icon_url"] = QString();
    return project;
}

QJsonObject flameHit(int id, const QString& slug)
{
    QJsonObject project = CurseForgeFixtures::project(id, slug, "Flame " + slug);
    // Without a logo the hit gives the page no picture to fetch, which keeps the recorded requests
    // to those a test is about.
    project.remove("logo");
    return project;
}

// The ids come in the order of the object tree, which need not be the order in which the dialog
// lists its pages.
QStringList pageIds(ResourceDownloadDialog& dialog)
{
    QStringList ids;
    for (auto* page : dialog.findChildren<ResourcePage*>())
        ids.append(page->id());
    return ids;
}

// The ids of the dialog's pages with the first page first.
QStringList orderedPageIds(ResourceDownloadDialog& dialog)
{
    QStringList ids = pageIds(dialog);
    // A null id selects the first page. This is also a side effect: the dialog is left on that
    // page, which may start its search. Without pages there is no selected page to ask, so an
    // empty list returns early.
    if (ids.isEmpty() || !dialog.selectPage(QString()))
        return ids;
    // Moves just the first page's id to the front; the others keep the order of the object tree.
    ids.removeOne(dialog.selectedPage()->id());
    ids.prepend(dialog.selectedPage()->id());
    return ids;
}

bool searchEnds(ResourceModel* model)
{
    // True as soon as no search is running, which includes the case that none was ever started. A
    // test that needs proof of a search also counts the requests.
    return QTest::qWaitFor([&] { return !model->runningSearchJob(); }, 5000);
}

// A kind no build has, only its row; it outlives the instances whose models it describes.
const ResourceKind& pluginsKind()
{
    // Built on first use and kept until the process ends, as instances keep models that refer to
    // it.
    static const ResourceKind kind = [] {
        ResourceKind row;
        row.id = "plugins";
        row.folder = "plugins";
        row.createResource = [](const QFileInfo& file) { return new Resource(file); };
        // Searches are made as for shader packs, which is why the test of this kind looks for
        // "shader" in the request.
        row.download.searchType = ModPlatform::ResourceType::ShaderPack;
        row.download.versionType = ModPlatform::ResourceType::ShaderPack;
        row.download.resourcesName = {nullptr, "plugins"};
        row.download.resourceName = {nullptr, "plugin"};
        return row;
    }();
    return kind;
}

// The longest pause of the event loop while `done` is false, up to `timeoutMs`.
int longestStall(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    int longest = 0;
    while (!done() && clock.elapsed() < timeoutMs) {
        // Each pass should take about 5 ms. If something blocks the event loop for 300 ms, the
        // wait returns that much later, and the pass is measured as about 305 ms and becomes the
        // result.
        QTest::qWait(5);
        const qint64 now = clock.elapsed();
        longest = std::max(longest, int(now - last));
        last = now;
    }
    return longest;
}
}  // namespace

class PlatformPagesTest : public QObject
{
    Q_OBJECT
private:
    // Both platforms answer with no hits, so the searches that pages start by themselves can end
    // without an error. Called before a dialog is built.
    static void serveEmptySearches(GameDownloadSetup& setup)
    {
        setup.fixture.modrinth.serveSearch({});
        setup.curseForge.serveSearch({});
    }

private Q_SLOTS:
    // Runs first: the texture-pack version restriction is filled once per process.
    void texturePacksSearchAllWithoutTheVersionList()
    {
        GameDownloadSetup setup("1.5.2");
        QVERIFY(setup.ready());
        // Called before the model is built, which takes services.metadata in its constructor.
        setup.unreachableGameVersions();
        setup.fixture.modrinth.serveSearch({});
        TexturePackResourceModel model(*setup.instance, new ModrinthAPI(setup.fixture.net()), "Modrinth",
                                       "ModrinthPacks", setup.fixture.net(), setup.services.metadata);
        LogCapture log;
        model.searchWithTerm("x", 0);
        // Waits for the search request and measures the event loop meanwhile, so one run shows
        // both that the fallback happens and that waiting for the list does not freeze the window.
        const int stall = longestStall([&] { return setup.fixture.requestsTo("/v2/search").size() == 1; }, 5500);
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), 1);
        // A blocking wait for the list would show up as one long gap; anything under 100 ms counts
        // as responsive.
        QVERIFY2(stall < 100, qPrintable(QString::number(stall)));
        QVERIFY(
            log.contains("The version list could not be loaded. Falling back to showing all entries.", QtCriticalMsg));
        QVERIFY(!FakeModrinthApi::queryValue(setup.fixture.requestsTo("/v2/search").first(), "facets")
                     .contains("versions:"));
    }

    void texturePacksKeepToOldGameVersions()
    {
        GameDownloadSetup setup("1.5.2");
        QVERIFY(setup.ready());
        // Releases on both sides of the limit: 1.5.2 and 1.4.7 have to be searched for, while
        // 1.6.1 must not appear.
        setup.serveGameVersions({"1.6.4", "1.6.1", "1.5.2", "1.4.7"});
        setup.fixture.modrinth.serveSearch({});
        {
            TexturePackResourceModel model(*setup.instance, new ModrinthAPI(setup.fixture.net()), "Modrinth",
                                           "ModrinthPacks", setup.fixture.net(), setup.services.metadata);
            model.searchWithTerm("x", 0);
            // Polls for the request rather than the job: the list has to be loaded first, so a job
            // need not be running yet and searchEnds() could return too early.
            QTRY_COMPARE_WITH_TIMEOUT(setup.fixture.requestsTo("/v2/search").size(), 1, 5000);
        }
        const QString facets = FakeModrinthApi::queryValue(setup.fixture.requestsTo("/v2/search").first(), "facets");
        QVERIFY2(facets.contains("versions:1.5.2") && facets.contains("versions:1.4.7"), qPrintable(facets));
        QVERIFY(!facets.contains("1.6.1"));

        // Later models of the process need no list at all.
        GameDownloadSetup offline("1.5.2");
        QVERIFY(offline.ready());
        offline.unreachableGameVersions();
        offline.fixture.modrinth.serveSearch({});
        TexturePackResourceModel again(*offline.instance, new ModrinthAPI(offline.fixture.net()), "Modrinth",
                                       "ModrinthPacks", offline.fixture.net(), offline.services.metadata);
        again.searchWithTerm("y", 0);
        // The search runs as soon as it is asked for, with no wait for a list. The request still
        // names 1.5.2, although this setup's metadata server can't be reached, so the versions
        // come from what the first model loaded.
        QVERIFY(again.runningSearchJob());
        QVERIFY(searchEnds(&again));
        QVERIFY(FakeModrinthApi::queryValue(offline.fixture.requestsTo("/v2/search").first(), "facets")
                    .contains("versions:1.5.2"));
    }

    void modDialogOffersThePlatformsOfItsLoaders_data()
    {
        QTest::addColumn<QStringList>("loaders");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("pages");
        const QString fabric = "net.fabricmc.fabric-loader";
        QTest::newRow("fabric with a key") << QStringList{fabric} << true << QStringList{"modrinth", "curseforge"};
        QTest::newRow("fabric without a key") << QStringList{fabric} << false << QStringList{"modrinth"};
        QTest::newRow("quilt with a key")
            << QStringList{"org.quiltmc.quilt-loader"} << true << QStringList{"modrinth", "curseforge"};
        // CurseForge is left out although a key is present: this loader is offered on Modrinth
        // alone.
        QTest::newRow("liteloader only") << QStringList{"com.mumfrey.liteloader"} << true << QStringList{"modrinth"};
        // Without a mod loader the mod dialog has no page at all, which also exercises the early
        // return in orderedPageIds().
        QTest::newRow("no loader") << QStringList() << true << QStringList();
    }
    void modDialogOffersThePlatformsOfItsLoaders()
    {
        QFETCH(QStringList, loaders);
        QFETCH(bool, key);
        QFETCH(QStringList, pages);
        GameDownloadSetup setup("1.20.1", loaders);
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        // Set before the dialog is built, as the dialog decides on its pages from the services it
        // is given.
        setup.services.capabilities = key ? 2 : 0;
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QCOMPARE(orderedPageIds(dialog), pages);
        QCOMPARE(dialog.windowTitle(), QString("Download mods"));
        // At least the parent's half and three quarters; more where the panes ask for it.
        QVERIFY(dialog.width() >= 500 && dialog.height() >= 450);
        // Null in the row without a loader. In the others the first page's search is allowed to
        // end before the dialog is destroyed.
        if (auto* page = dialog.selectedPage()) {
            QCOMPARE(page->helpPage(), QString("Mod-platform"));
            QVERIFY(searchEnds(page->model()));
        }
    }

    // A platform registered with one line gets its own mod page, which searches it.
    void modDialogOffersARegisteredPlatform()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        LoopbackHttpServer& server = setup.fixture.server();
        // Routed before the dialog is built, so the page's first search finds its answer.
        server.route("GET", "/fake/search",
                     Response::ok(QJsonDocument(QJsonArray{FakePlatform::project("p1", "one", "Fake One")}).toJson()));
        // A local registry, so the built-in one of the setup is unchanged. It is declared before
        // the dialog that points to it and so outlives it.
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        platforms.add(std::make_shared<FakePlatform>(server.url("/fake").toString()));
        setup.services.platforms = &platforms;
        // With 0 CurseForge is left out, and the added platform appearing anyway shows that it
        // needs no key.
        setup.services.capabilities = 0;

        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QCOMPARE(orderedPageIds(dialog), (QStringList{"modrinth", "fakeplatform"}));
        QVERIFY(dialog.selectPage("fakeplatform"));
        ResourcePage* page = dialog.selectedPage();
        QCOMPARE(page->displayName(), QString("Fake Platform"));
        // The request is awaited before searchEnds(), which would also succeed if selecting the
        // page had started nothing.
        QTRY_COMPARE_WITH_TIMEOUT(setup.fixture.requestsTo("/fake/search").size(), 1, 5000);
        QVERIFY(searchEnds(page->model()));
        QCOMPARE(page->model()->rowCount(), 1);
        QCOMPARE(page->model()->data(page->model()->index(0), Qt::UserRole + 1).toString(), QString("Fake One"));
    }

    // The cache folder of a registered platform's project icons is named at start-up like the built-in ones',
    // so its search hits get their icons.
    void aRegisteredPlatformsHitsGetTheirIcons()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        // This cache is shared by the whole process. An icon left in it by an earlier test could
        // be shown without a request and upset the count at the end.
        QPixmapCache::clear();
        LoopbackHttpServer& server = setup.fixture.server();
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        // Encodes a solid blue picture in memory, so the icon served has a known colour and needs
        // no file.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        server.route("GET", "/icons/fake.png", Response::ok(png));
        QJsonObject hit = FakePlatform::project("p1", "one", "Fake One");
        hit["icon_url"] = server.url("/icons/fake.png").toString();
        server.route("GET", "/fake/search", Response::ok(QJsonDocument(QJsonArray{hit}).toJson()));
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const auto fake = std::make_shared<FakePlatform>(server.url("/fake").toString());
        platforms.add(fake);
        // Called after the platform was added: the folders are named from the registry as it is at
        // that moment.
        addMetaCacheBases(setup.fixture.cache(), QDir(setup.fixture.dir()), platforms);
        QCOMPARE(setup.fixture.cache().getBasePath(fake->metaEntryBase()),
                 QDir(setup.fixture.dir()).absoluteFilePath("cache/" + fake->metaEntryBase()));
        setup.services.platforms = &platforms;
        setup.services.capabilities = 0;

        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QVERIFY(dialog.selectPage("fakeplatform"));
        ResourceModel* model = dialog.selectedPage()->model();
        QVERIFY(searchEnds(model));
        QCOMPARE(model->rowCount(), 1);
        // The first read asks for the icon and its result is dropped; the picture arrives later.
        model->data(model->index(0), Qt::DecorationRole);
        // Reads the icon until the middle pixel of the 16 by 16 picture, at (8, 8), is blue.
        QTRY_COMPARE_WITH_TIMEOUT(
            model->data(model->index(0), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage().pixelColor(8, 8),
            QColor(Qt::blue), 5000);
        // The polling above read the icon many times, but it was fetched once.
        QCOMPARE(setup.fixture.requestsTo("/icons/").size(), 1);
    }

    void packDialogsIgnoreLoaders_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("with a key") << true << QStringList{"modrinth", "curseforge"};
        QTest::newRow("without a key") << false << QStringList{"modrinth"};
    }
    void packDialogsIgnoreLoaders()
    {
        QFETCH(bool, key);
        QFETCH(QStringList, pages);
        // An instance without a mod loader. The mod dialog would have no pages for it, while the
        // three dialogs below still offer their platforms.
        GameDownloadSetup setup("1.20.1");
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        setup.services.capabilities = key ? 2 : 0;
        ResourcePackDownloadDialog packs(&setup.parent, setup.instance->resourcePackList(), setup.instance.get(),
                                         setup.services);
        QCOMPARE(orderedPageIds(packs), pages);
        QCOMPARE(packs.windowTitle(), QString("Download resource packs"));
        // The platform pages of packs name no help page.
        QCOMPARE(packs.selectedPage()->helpPage(), QString());
        ShaderPackDownloadDialog shaders(&setup.parent, setup.instance->shaderPackList(), setup.instance.get(),
                                         setup.services);
        QCOMPARE(orderedPageIds(shaders), pages);
        DataPackDownloadDialog data(&setup.parent, setup.instance->dataPackList(), setup.instance.get(),
                                    setup.services);
        QCOMPARE(orderedPageIds(data), pages);
        QCOMPARE(data.selectedPage()->resourcesString(), QString("data packs"));
        QVERIFY(searchEnds(data.selectedPage()->model()));
        // The last search is taken because the dialogs opened above send theirs to the same path.
        const auto dataSearch = setup.fixture.requestsTo("/v2/search").last();
        QVERIFY(FakeModrinthApi::queryValue(dataSearch, "facets").contains("datapack"));
    }

    // A kind that is only a row gets a download dialog with a page per offered platform, searching what the
    // row asks for.
    void aKindRowGetsItsDownloadDialog_data()
    {
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<bool>("fakePlatform");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("without a key") << 0 << false << QStringList{"modrinth"};
        QTest::newRow("with a key") << 2 << false << QStringList{"modrinth", "curseforge"};
        QTest::newRow("a registered platform") << 0 << true << QStringList{"modrinth", "fakeplatform"};
    }
    void aKindRowGetsItsDownloadDialog()
    {
        QFETCH(int, capabilities);
        QFETCH(bool, fakePlatform);
        QFETCH(QStringList, pages);
        GameDownloadSetup setup("1.20.1");
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        LoopbackHttpServer& server = setup.fixture.server();
        server.route("GET", "/fake/search", Response::ok("[]"));
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        if (fakePlatform)
            platforms.add(std::make_shared<FakePlatform>(server.url("/fake").toString()));
        // The registry lives in this function and is declared before the dialog, so the pointer
        // stays valid for as long as the dialog exists.
        setup.services.platforms = &platforms;
        setup.services.capabilities = capabilities;

        const ResourceKind& kind = pluginsKind();
        // The instance is asked for a folder model by the row alone; no accessor of its own exists
        // for this kind in the test.
        ResourceFolderModel* folder = setup.instance->folderModel(kind);
        QVERIFY(folder);
        // Yields something that can be called to build the dialog, or an empty value for a row
        // that has none, as the end of this test checks.
        const KindDialogMaker make = downloadDialogMaker(kind, folder);
        QVERIFY(make);
        std::unique_ptr<ResourceDownloadDialog> dialog(
            make(&setup.parent, setup.instance.get(), setup.services, false));
        QCOMPARE(dialog->windowTitle(), QString("Download plugins"));
        QCOMPARE(orderedPageIds(*dialog), pages);
        // Each page is opened once, and opening it starts its first search. The request counts
        // below depend on this loop having visited every page.
        for (const QString& id : pages) {
            QVERIFY(dialog->selectPage(id));
            ResourcePage* page = dialog->selectedPage();
            // The singular name from the row; the window title above uses the plural.
            QCOMPARE(page->resourceString(), QString("plugin"));
            QVERIFY(searchEnds(page->model()));
        }
        QVERIFY(
            FakeModrinthApi::queryValue(setup.fixture.requestsTo("/v2/search").last(), "facets").contains("shader"));
        // Link patterns come from the registry too: the added platform is among the link targets
        // just when it was registered.
        QCOMPARE(dialog->selectedPage()->urlHandlers().values().contains("modrinth"), true);
        QCOMPARE(dialog->selectedPage()->urlHandlers().values().contains(FakePlatform::name), fakePlatform);
        QCOMPARE(setup.fixture.requestsTo("/fake/search").size(), fakePlatform ? 1 : 0);

        // A row without download filters has no dialog.
        ResourceKind bare = kind;
        // Changed on a copy, so the shared row from pluginsKind() stays as it is for the instances
        // still using it.
        bare.download.searchType = ModPlatform::ResourceType::Unknown;
        QVERIFY(!downloadDialogMaker(bare, folder));
    }

    // Links to project pages go to the page of the registered platform whose site files projects of the kind there.
    void projectLinksFollowTheRegisteredPlatforms_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withFake");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("slug");
        // Addresses are given without a scheme, which is the form the patterns expect.
        QTest::newRow("modrinth") << "modrinth.com/mod/sodium" << false << "modrinth"
                                  << "sodium";
        QTest::newRow("modrinth with www and slash") << "www.modrinth.com/mod/sodium/" << false << "modrinth"
                                                     << "sodium";
        // The host is right, but this path does not hold mods, so the link must not be claimed.
        QTest::newRow("modrinth, a path of no kind") << "modrinth.com/shader/x" << false << QString() << QString();
        QTest::newRow("curseforge") << "www.curseforge.com/minecraft/mc-mods/jei" << false << "curseforge"
                                    << "jei";
        QTest::newRow("curseforge, older host") << "minecraft.curseforge.com/projects/jei" << false << "curseforge"
                                                << "jei";
        QTest::newRow("registered platform") << "fake.test/addon/thing" << true << FakePlatform::name << "thing";
        QTest::newRow("registered platform, other path") << "fake.test/other/thing" << true << QString() << QString();
        // The same address as in the row that is matched, to show that the match depends on the
        // registration.
        QTest::newRow("platform not registered") << "fake.test/addon/thing" << false << QString() << QString();
    }
    void projectLinksFollowTheRegisteredPlatforms()
    {
        QFETCH(QString, address);
        QFETCH(bool, withFake);
        QFETCH(QString, page);
        QFETCH(QString, slug);
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        // Nothing is sent to this address: the test asks the platform just for its link patterns.
        if (withFake)
            QVERIFY(platforms.add(std::make_shared<FakePlatform>("http://127.0.0.1:1/fake")));
        QString matched;
        QString captured;
        const QMap<QString, QString> patterns = projectLinkPatterns(platforms, ModPlatform::ResourceType::Mod);
        // Goes through the patterns in key order and stops at the first match. If none matches,
        // both results stay empty, which is what the rows without a page expect.
        for (auto it = patterns.cbegin(); it != patterns.cend() && matched.isEmpty(); ++it) {
            const QRegularExpressionMatch match = QRegularExpression(it.key()).match(address);
            if (match.hasMatch()) {
                matched = it.value();
                // The first capture group of each pattern is the project's slug;
                // "modrinth.com/mod/sodium" gives "sodium".
                captured = match.captured(1);
            }
        }
        QCOMPARE(matched, page);
        QCOMPARE(captured, slug);
        // A type the platforms file no projects under gets no patterns, not even the older host's.
        QVERIFY(projectLinkPatterns(platforms, ModPlatform::ResourceType::Unknown).isEmpty());
    }

    void helpOpensTheModPlatformPage()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        // Takes the addresses that would be opened in a browser and keeps them in a list.
        BrowserCatcher catcher;
        const auto help = [](ResourceDownloadDialog& dialog) {
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
        };
        ModDownloadDialog mods(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        help(mods);
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(catcher.opened.first().toString().contains("Mod-platform"));
        ResourcePackDownloadDialog packs(&setup.parent, setup.instance->resourcePackList(), setup.instance.get(),
                                         setup.services);
        help(packs);
        // Still one: the pages of packs name no help page, so this click opens nothing.
        QCOMPARE(catcher.opened.size(), 1);
        // Both dialogs started searches when they opened; these end before the dialogs are
        // destroyed.
        QVERIFY(searchEnds(mods.selectedPage()->model()));
        QVERIFY(searchEnds(packs.selectedPage()->model()));
    }

    void dependencyCheckFollowsItsSetting()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QVERIFY(dialog.getModDependenciesTask());
        setup.fixture.settings().set("ModDependenciesDisabled", true);
        // The same dialog now gives no task, so the setting is read on each call and not once when
        // the dialog is built.
        QVERIFY(!dialog.getModDependenciesTask());
        ResourcePackDownloadDialog packs(&setup.parent, setup.instance->resourcePackList(), setup.instance.get(),
                                         setup.services);
        // Switched back on first, so that the missing task below is due to the kind of dialog and
        // not to the setting.
        setup.fixture.settings().set("ModDependenciesDisabled", false);
        QVERIFY(!packs.getModDependenciesTask());
    }

    void curseForgeModPageSearchesTheInstancesChoices()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QVERIFY(dialog.selectPage("curseforge"));
        auto* page = dialog.selectedPage();
        // The search has to be over before the last request is read, or an earlier request could
        // be taken for it.
        QVERIFY(searchEnds(page->model()));
        const auto search = setup.curseForge.lastRequest();
        QCOMPARE(search.path, QString("/v1/mods/search"));
        QCOMPARE(FakeCurseForgeApi::queryValue(search, "gameVersion"), QString("1.20.1"));
        // Fabric has the number 4 in the CurseForge interface, and the loaders are sent as a
        // bracketed list.
        QCOMPARE(FakeCurseForgeApi::queryValue(search, "modLoaderTypes"), QString("[4]"));
    }

    void modModelSearchesOnlyOnChange()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        setup.fixture.modrinth.serveSearch({});
        ModModel model(*setup.instance, new ModrinthAPI(setup.fixture.net()), "Modrinth", "ModrinthPacks",
                       setup.fixture.net());
        // The filter names no loader, yet the last check finds "fabric" in the request: the
        // instance's loaders stand in for an empty choice.
        model.setFilter(std::make_shared<ModFilterWidget::Filter>());
        // Counts afresh on each call, so the sequence 0, 1, 1, 2 below shows which calls sent
        // something.
        const auto searches = [&] { return setup.fixture.requestsTo("/v2/search").size(); };
        model.searchWithTerm(QString(), 0, false);
        QVERIFY(searchEnds(&model));
        QCOMPARE(searches(), 0);
        model.searchWithTerm("", 0, false);
        QVERIFY(searchEnds(&model));
        QCOMPARE(searches(), 1);
        // The same term and sorting again, with false as the last argument: nothing is new, so no
        // second request is made.
        model.searchWithTerm("", 0, false);
        QVERIFY(searchEnds(&model));
        QCOMPARE(searches(), 1);
        // True as the last argument makes the model search again although the term is the same, as
        // is needed after a change of the filter.
        model.searchWithTerm("", 0, true);
        QVERIFY(searchEnds(&model));
        QCOMPARE(searches(), 2);
        const QString facets = FakeModrinthApi::queryValue(setup.fixture.requestsTo("/v2/search").last(), "facets");
        QVERIFY2(facets.contains("fabric"), qPrintable(facets));
    }

    void modModelKnowsTheInstalledProjects()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        auto* mods = setup.instance->loaderModList();
        QDir folder(mods->dir());
        QVERIFY(folder.mkpath(".index"));
        // Two jars, of which the first alone gets an index entry below. The second is a mod of
        // unknown origin.
        for (const char* name : {"first.jar", "second.jar"}) {
            QFile jar(folder.filePath(name));
            QVERIFY(jar.open(QIODevice::WriteOnly));
            jar.write("jar");
        }
        ModPlatform::IndexedPack project;
        project.projectId = QString("abc");
        project.provider = ModPlatform::ResourceProvider::MODRINTH;
        project.slug = "abc";
        project.name = "Abc";
        ModPlatform::IndexedVersion version;
        // This id comes back below as the installed version of the project.
        version.fileId = QString("v1");
        version.fileName = "first.jar";
        version.hashAlgorithm = "sha512";
        version.hash = "aa";
        version.downloadUrl = "https://cdn.modrinth.invalid/first.jar";
        const QDir index(folder.filePath(".index"));
        // Written before the folder is read: the entry ties first.jar to project "abc" on
        // Modrinth, and the update below picks it up.
        QVERIFY(writeFixtureModIndex(
            index, Packwiz::V1::createModFormat(index, project, version, ModPlatform::PlatformRegistry::builtIn()),
            ModPlatform::PlatformRegistry::builtIn()));
        // The spy exists before update() is called, so the signal can't be missed.
        QSignalSpy loaded(mods, &ResourceFolderModel::updateFinished);
        QVERIFY(mods->update());
        QVERIFY(loaded.wait(5000));

        ModModel modrinth(*setup.instance, new ModrinthAPI(setup.fixture.net()), "Modrinth", "ModrinthPacks",
                          setup.fixture.net());
        ModModel flame(*setup.instance, new FlameAPI(setup.fixture.net()), "Flame", "FlameMods", setup.fixture.net());
        // Both models share this one object, so the later change of `side` reaches them without
        // another setFilter().
        auto filter = std::make_shared<ModFilterWidget::Filter>();
        filter->hideInstalled = true;
        filter->side = ModPlatform::Side::Client;
        modrinth.setFilter(filter);
        flame.setFilter(filter);
        auto installed = std::make_shared<ModPlatform::IndexedPack>(project);
        // The same project id under the other platform. It has its own copy, so changing the
        // provider leaves `installed` alone.
        auto onFlame = std::make_shared<ModPlatform::IndexedPack>(project);
        onFlame->provider = ModPlatform::ResourceProvider::FLAME;
        QVERIFY(modrinth.isPackInstalled(installed));
        QCOMPARE(modrinth.getInstalledPackVersion(installed), QVariant(QString("v1")));
        // Refused because it is installed and the filter hides installed projects.
        QVERIFY(!modrinth.checkFilters(installed));
        QVERIFY(flame.checkFilters(onFlame));
        // An id counts together with its platform: "abc" is installed from Modrinth, so the same
        // id on CurseForge is a different project.
        QVERIFY(!flame.isPackInstalled(onFlame));

        auto serverOnly = std::make_shared<ModPlatform::IndexedPack>();
        serverOnly->side = ModPlatform::Side::Server;
        // The filter wants client mods, so a server-only project is refused; once the filter is
        // set to Both, the same project passes.
        QVERIFY(!modrinth.checkFilters(serverOnly));
        filter->side = ModPlatform::Side::Both;
        QVERIFY(modrinth.checkFilters(serverOnly));
    }

    void modVersionFilter_data()
    {
        QTest::addColumn<int>("filterLoaders");
        QTest::addColumn<int>("versionLoaders");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("passes");
        const int release = int(ModPlatform::IndexedVersionType::Release);
        QTest::newRow("no loader named") << int(ModPlatform::Fabric | ModPlatform::Quilt) << 0 << release << true;
        QTest::newRow("forge only") << int(ModPlatform::Fabric | ModPlatform::Quilt) << int(ModPlatform::Forge)
                                    << release << false;
        // The filter names no loader, so the instance's Fabric applies and a Forge version is
        // refused. The next row is its counterpart.
        QTest::newRow("instance loaders stand in") << 0 << int(ModPlatform::Forge) << release << false;
        QTest::newRow("instance loader") << 0 << int(ModPlatform::Fabric) << release << true;
        // With no loader named the version would fit, so it is the type, which is not in the
        // filter's list, that refuses it.
        QTest::newRow("unknown type") << 0 << 0 << int(ModPlatform::IndexedVersionType::Unknown) << false;
    }
    void modVersionFilter()
    {
        QFETCH(int, filterLoaders);
        QFETCH(int, versionLoaders);
        QFETCH(int, type);
        QFETCH(bool, passes);
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        ModModel model(*setup.instance, new ModrinthAPI(setup.fixture.net()), "Modrinth", "ModrinthPacks",
                       setup.fixture.net());
        auto filter = std::make_shared<ModFilterWidget::Filter>();
        filter->loaders = ModPlatform::ModLoaderTypes(filterLoaders);
        filter->releases = {ModPlatform::IndexedVersionType::Release, ModPlatform::IndexedVersionType::Beta};
        // Filter and version share the game version, so loader and release type alone decide the
        // rows.
        filter->versions = {Version("1.20.1")};
        model.setFilter(filter);
        ModPlatform::IndexedVersion version;
        version.loaders = ModPlatform::ModLoaderTypes(versionLoaders);
        version.releaseType = ModPlatform::IndexedVersionType::VersionType(type);
        version.gameVersions = {"1.20.1"};
        QCOMPARE(model.checkVersionFilters(version), passes);
    }

    void linksOfTheCurseForgePage_data()
    {
        // `page` is the page open afterwards, `search` the term put into it, and `browser` tells
        // whether the link is opened outside.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("browser");
        QTest::newRow("modrinth mod") << "https://modrinth.com/mod/foo/"
                                      << "modrinth"
                                      << "foo" << false;
        // The path is longer than a project link, so no page claims it: the CurseForge page stays
        // and the browser gets the link.
        QTest::newRow("extra segment") << "https://modrinth.com/mod/foo/bar"
                                       << "curseforge"
                                       << "" << true;
        // The first round of encoding; the row below adds the second. A colon becomes "%3A" and
        // then "%253A", so the page has to decode twice to see the real address.
        const QString target = QUrl::toPercentEncoding("https://www.modrinth.com/mod/foo");
        QTest::newRow("redirect encoded twice")
            << "/linkout?remoteUrl=" + QString::fromUtf8(QUrl::toPercentEncoding(target)) << "modrinth"
            << "foo" << false;
        // Neither a page nor the browser takes this scheme; all that happens is a line in the log.
        QTest::newRow("ftp") << "ftp://x"
                             << "curseforge"
                             << "" << false;
        QTest::newRow("a registered platform's site")
            << "https://fake.test/addon/thing" << FakePlatform::name << "thing" << false;
    }
    void linksOfTheCurseForgePage()
    {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(QString, search);
        QFETCH(bool, browser);
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        // "foo" is the second hit on purpose: ending on row 1 shows that the linked project was
        // looked for, not that the first row was chosen by default.
        setup.fixture.modrinth.serveSearch({modrinthHit("m1", "other"), modrinthHit("m2", "foo")});
        setup.fixture.modrinth.serveProject(modrinthHit("m2", "foo"));
        setup.fixture.modrinth.serveProjectVersions("m2", {});
        setup.curseForge.serveSearch({flameHit(7, "seven")});
        setup.curseForge.serveProject(flameHit(7, "seven"));
        setup.curseForge.serveFiles(7, {});
        setup.curseForge.serveDescription(7, "<p>seven</p>");
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        QVERIFY(platforms.add(std::make_shared<FakePlatform>(setup.fixture.server().url("/fake").toString())));
        setup.services.platforms = &platforms;
        // As on Modrinth, the linked project is the second hit here.
        const QJsonArray fakeHits{FakePlatform::project("f1", "other", "Other"),
                                  FakePlatform::project("f2", "thing", "Thing")};
        setup.fixture.server().route("GET", "/fake/search", Response::ok(QJsonDocument(fakeHits).toJson()));
        // Answers for a project's details and its versions, so that selecting either hit does not
        // end in an error.
        for (const QJsonValue& hit : fakeHits) {
            const QString id = hit.toObject().value("id").toString();
            setup.fixture.server().route("GET", "/fake/project/" + id,
                                         Response::ok(QJsonDocument(hit.toObject()).toJson()));
            setup.fixture.server().route("GET", "/fake/project/" + id + "/versions", Response::ok("[]"));
        }
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        dialog.show();
        QVERIFY(dialog.selectPage("curseforge"));
        auto* flamePage = dialog.selectedPage();
        QVERIFY(searchEnds(flamePage->model()));
        QCOMPARE(flamePage->model()->rowCount(), 1);
        // A project is selected first, so the link is followed from a page that is showing one.
        flamePage->findChild<QListView*>("packView")->setCurrentIndex(flamePage->model()->index(0));
        // Lets the requests for the selected project finish before the log and the browser are
        // watched.
        QTest::qWait(200);

        BrowserCatcher catcher;
        LogCapture log;
        flamePage->openUrl(QUrl(link, QUrl::TolerantMode));
        auto* selected = dialog.selectedPage();
        QCOMPARE(selected->id(), page);
        if (!search.isEmpty()) {
            QCOMPARE(selected->getSearchTerm(), search);
            // The row is chosen after the search has returned, so it is polled. The term above is
            // set at once and can be compared directly.
            QTRY_COMPARE_WITH_TIMEOUT(selected->findChild<QListView*>("packView")->currentIndex().row(), 1, 5000);
        }
        QCOMPARE(catcher.opened.size(), browser ? 1 : 0);
        if (link.startsWith("ftp"))
            QVERIFY(log.contains("Unsupported scheme"));
    }

    void emptySearchSaysSo_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("note");
        // The note quotes the words searched for; the next row has no words and gets the shorter
        // text.
        QTest::newRow("nothing for the words") << 0 << 200 << "zzz"
                                               << "Nothing was found for \"zzz\" with these filters.";
        QTest::newRow("nothing for the filters") << 0 << 200 << ""
                                                 << "Nothing was found with these filters.";
        QTest::newRow("found") << 1 << 200 << "zzz"
                               << "";
        // A failed search must not claim that nothing was found: the list is just as empty, but
        // the reason is different.
        QTest::newRow("search failed") << 0 << 500 << "zzz"
                                       << "";
    }
    void emptySearchSaysSo()
    {
        QFETCH(int, hits);
        QFETCH(int, status);
        QFETCH(QString, term);
        QFETCH(QString, note);
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        QJsonArray found;
        for (int i = 0; i < hits; ++i)
            found.append(modrinthHit("m" + QString::number(i), "hit" + QString::number(i)));
        if (status == 200)
            setup.fixture.modrinth.serveSearch(found);
        else
            setup.fixture.modrinth.serve("GET", "/search", Response::withStatus(status, "{}"));
        // Ready to answer with Ok, so that a message box about the failed search does not hold up
        // the test.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        // Has to be shown: isVisible() of the label is false for as long as the window around it
        // is hidden.
        dialog.show();
        auto* page = dialog.selectedPage();
        // Waits for the search made on opening, so that the one with the test's own words is a
        // separate search.
        QVERIFY(searchEnds(page->model()));
        page->setSearchTerm(term);
        page->triggerSearch();
        QVERIFY(searchEnds(page->model()));
        // Gives the page a moment to react to the end of the search before the label is read.
        QTest::qWait(50);
        auto* label = page->findChild<QLabel*>("emptyListNote");
        QVERIFY(label);
        QCOMPARE(label->isVisible(), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(label->text(), note);
    }

    void blockedFilesSayWhy_data()
    {
        // A JSON value instead of a bool, because the answer has three states: yes, no and not
        // given.
        QTest::addColumn<QJsonValue>("allowed");
        QTest::addColumn<bool>("note");
        QTest::newRow("author blocks other programs") << QJsonValue(false) << true;
        QTest::newRow("author allows them") << QJsonValue(true) << false;
        // A missing answer is not taken for a refusal, so no reason is claimed.
        QTest::newRow("not said") << QJsonValue(QJsonValue::Null) << false;
    }
    void blockedFilesSayWhy()
    {
        QFETCH(QJsonValue, allowed);
        QFETCH(bool, note);
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        QJsonObject hit = flameHit(7, "seven");
        hit["allowModDistribution"] = allowed;
        QJsonObject file = CurseForgeFixtures::file(70, 7, "2024-01-10");
        // A file without a download address is what makes the version unusable in all three rows.
        // The note only tells them apart by the reason.
        file["downloadUrl"] = QJsonValue::Null;
        setup.curseForge.serveSearch({hit});
        setup.curseForge.serveProject(hit);
        setup.curseForge.serveFiles(7, {file});
        setup.curseForge.serveDescription(7, "<p>seven</p>");
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        dialog.show();
        QVERIFY(dialog.selectPage("curseforge"));
        auto* page = dialog.selectedPage();
        QVERIFY(searchEnds(page->model()));
        QCOMPARE(page->model()->rowCount(), 1);
        page->findChild<QListView*>("packView")->setCurrentIndex(page->model()->index(0));
        auto* box = page->findChild<QComboBox*>("versionSelectionBox");
        // Waits until the files have been loaded and found unusable. The button and the note are
        // read after that.
        QTRY_COMPARE_WITH_TIMEOUT(box->itemText(0), "No valid version found.", 5000);
        QCOMPARE(page->findChild<QPushButton*>("resourceSelectionButton")->text(), "Cannot select invalid version :(");
        auto* label = page->findChild<QLabel*>("blockedNote");
        QCOMPARE(label->isVisible(), note);
        if (!note)
            return;
        QVERIFY(label->text().contains("does not allow downloads by other programs"));
        // The note links to the project's own page, where the file can still be fetched by hand.
        QVERIFY(label->text().contains("href=\"https://www.curseforge.invalid/minecraft/mc-mods/seven\""));
        BrowserCatcher catcher;
        // Emitted directly in place of a click on the link inside the label.
        emit label->linkActivated("https://www.curseforge.invalid/minecraft/mc-mods/seven");
        QCOMPARE(catcher.opened.size(), 1);
    }

    void closingWhileCategoriesArriveIsSafe()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        // The delay leaves both answers on their way when the dialog is closed.
        setup.curseForge.serve("GET", "/categories", Response::ok(CurseForgeFixtures::data(QJsonArray{})).delayed(300));
        setup.fixture.modrinth.serve("GET", "/tag/category", Response::ok("[]").delayed(300));
        {
            ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(),
                                     setup.services);
            const QStringList ids = orderedPageIds(dialog);
            QCOMPARE(ids.size(), 2);
            // The second page is opened as well, since a page asks for its categories when it is
            // opened and not before.
            QVERIFY(dialog.selectPage(ids.at(1)));
        }
        // Runs the event loop beyond the 300 ms delay, so the late answers would be delivered now,
        // when their pages are gone. A handler still tied to a destroyed page would fail here.
        QTest::qWait(600);
        QVERIFY(setup.curseForge.requestCount() >= 1);
    }

    // A platform that is down: the search and the categories fail together and the player is asked once
    // whether to try again. After "Abort" nothing tells the same failure again.
    void anOutageAnsweredOnceShowsOneDialog()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        // Leaves Modrinth as the single page, so the failures counted are those of one platform.
        setup.services.capabilities = 0;
        setup.fixture.modrinth.serve("GET", "/search", Response::withStatus(500, "{}"));
        setup.fixture.modrinth.serve("GET", "/tag/category", Response::withStatus(500, "{}"));
        NetworkJobFailedPrompt prompt;
        // Set before the dialog is built, so that the failures of its first requests already lead
        // to the question.
        setup.fixture.net().prompt = &prompt;
        // Every dialog that shows, each noted once; the retry question is answered once both requests have
        // used their tries, any other box at once.
        QList<QPointer<QDialog>> seen;
        QStringList kinds;
        bool answered = false;
        QTimer poll;
        poll.setInterval(20);
        // The dialogs run event loops of their own, so a timer is used to look at them while they
        // are open.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                // The download dialog is a visible dialog as well and must not be counted.
                if (!dialog || !dialog->isVisible() || qobject_cast<ResourceDownloadDialog*>(dialog))
                    continue;
                // The pointers become null when their dialog is deleted, so a new dialog at the
                // same address is not mistaken for one already noted.
                if (!seen.contains(dialog)) {
                    seen.append(dialog);
                    kinds.append(dialog->metaObject()->className());
                }
                // A message box would be the same failure told twice. It is closed so that the
                // test can go on, but it stays in `kinds` and fails the last check.
                if (qobject_cast<QMessageBox*>(dialog))
                    dialog->accept();
                // Each request is tried three times. Answering earlier could leave the second
                // failure to come after the answer, and the test would not cover two failures
                // behind one question.
                const bool bothFailed = setup.fixture.requestsTo("/v2/search").size() >= 3 &&
                                        setup.fixture.requestsTo("/v2/tag/category").size() >= 3;
                if (qobject_cast<NetworkJobFailedDialog*>(dialog) && bothFailed && !answered) {
                    answered = true;
                    // Answered a little later and outside this loop over the windows. As the
                    // dialog is the context object, the call is dropped if it is deleted first.
                    QTimer::singleShot(200, dialog, &QDialog::reject);
                }
            }
        });
        poll.start();
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QCOMPARE(orderedPageIds(dialog), QStringList{"modrinth"});
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(searchEnds(dialog.selectedPage()->model()));
        // Time for a second dialog to appear if the failure were told again; the timer is still
        // watching.
        QTest::qWait(500);
        poll.stop();
        QCOMPARE(kinds, QStringList{"NetworkJobFailedDialog"});
    }

    void categoriesWaitForTheirPage()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        setup.curseForge.serve("GET", "/categories", Response::ok(CurseForgeFixtures::data(QJsonArray{})));
        setup.fixture.modrinth.serve("GET", "/tag/category", Response::ok("[]"));
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        QCOMPARE(orderedPageIds(dialog), QStringList({"modrinth", "curseforge"}));
        // Counts just the category requests among all that reached CurseForge, whose searches are
        // recorded in the same list.
        const auto categoryRequests = [&setup] {
            int count = 0;
            for (const auto& request : setup.curseForge.requests())
                count += request.path.endsWith("/categories") ? 1 : 0;
            return count;
        };
        QVERIFY(searchEnds(dialog.selectedPage()->model()));
        // The dialog is open on Modrinth. A request sent for the other page in spite of that would
        // arrive within this pause.
        QTest::qWait(100);
        QCOMPARE(categoryRequests(), 0);
        QVERIFY(dialog.selectPage("curseforge"));
        QTRY_COMPARE_WITH_TIMEOUT(categoryRequests(), 1, 5000);
        // Leaves the page and comes back. The count stays at one, so the categories are asked for
        // on the first opening and then kept.
        QVERIFY(dialog.selectPage("modrinth"));
        QVERIFY(dialog.selectPage("curseforge"));
        QTest::qWait(100);
        QCOMPARE(categoryRequests(), 1);
    }

    void categoriesReachTheFilter()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        // One category that belongs to mods, which has to end up as one check box in the filter
        // form.
        setup.fixture.modrinth.serve(
            "GET", "/tag/category",
            Response::ok(ModrinthFixtures::bytes(QJsonArray{
                QJsonObject{{"name", "magic"}, {"project_type", "mod"}, {"header", "categories"}, {"icon", ""}}})));
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        auto* page = qobject_cast<ModPage*>(dialog.selectedPage());
        QVERIFY(page);
        // The categories come in after the dialog is built, so the box is waited for. The form is
        // filled even while it is hidden.
        QTRY_COMPARE_WITH_TIMEOUT(
            page->filterWidget()->findChild<QWidget*>("categoryGroup")->findChildren<QCheckBox*>().size(), 1, 5000);
        QVERIFY(page->filterWidget()->isHidden());
        // Each call switches the form between shown and hidden.
        page->filterMods();
        QVERIFY(!page->filterWidget()->isHidden());
        page->filterMods();
        QVERIFY(page->filterWidget()->isHidden());
    }

    void reviewShowsAndDropsTheDependencies()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        QJsonObject version = ModrinthFixtures::version("va", "AAA", "2024-01-10");
        // Project AAA requires DEP, which is served below but never chosen by hand. The review can
        // only know it from the dependency check.
        version["dependencies"] = QJsonArray{QJsonObject{{"project_id", "DEP"}, {"dependency_type", "required"}}};
        setup.fixture.modrinth.serveSearch({modrinthHit("AAA", "alpha")});
        setup.fixture.modrinth.serveProject(modrinthHit("AAA", "alpha"));
        setup.fixture.modrinth.serveProjectVersions("AAA", {version});
        setup.fixture.modrinth.serveProject(modrinthHit("DEP", "dep"));
        setup.fixture.modrinth.serveProjectVersions("DEP", {ModrinthFixtures::version("vd", "DEP", "2024-01-10")});
        setup.curseForge.serveSearch({});
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        dialog.show();
        auto* page = dialog.selectedPage();
        QVERIFY(searchEnds(page->model()));
        // Stands in for a double click on the first row, which chooses the project for download.
        // The OK button becomes available once that has worked.
        emit page->findChild<QListView*>("packView")->doubleClicked(page->model()->index(0));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 5000);

        // Answers the review once it shows, after the dependency check's progress dialog, and keeps its entries.
        QStringList shown;
        QStringList requiredBy;
        bool accept = false;
        QTimer reviewer;
        // click() does not return while the review is open, so the timer answers it from inside
        // the review's event loop.
        connect(&reviewer, &QTimer::timeout, this, [&] {
            auto* review = qobject_cast<ReviewMessageBox*>(QApplication::activeModalWidget());
            // Null also while another modal window, such as the progress dialog, is in front; the
            // next tick looks again.
            if (!review)
                return;
            auto* tree = review->findChild<QTreeWidget*>("modTreeWidget");
            // Emptied first, so that the lists hold one reading of the review even if the timer
            // fires more than once.
            shown.clear();
            requiredBy.clear();
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                auto* entry = tree->topLevelItem(i);
                shown.append(entry->text(0));
                // A project required by another has four details, and the third tells which
                // project needs it.
                if (entry->childCount() == 4)
                    requiredBy.append(entry->child(2)->text(0));
                // The dependency is unticked each time, so accepting the review has to leave it
                // out.
                if (entry->text(0) == "Project DEP")
                    entry->setCheckState(0, Qt::Unchecked);
            }
            // Rejected in the first round and accepted in the second, depending on the flag at
            // that moment.
            accept ? review->accept() : review->reject();
        });
        reviewer.start(20);
        // Without prepared answers; the last check of the test expects that no message box came
        // up.
        MessageBoxAnswerer answerer({});

        dialog.okButton()->click();
        // By now the review has been answered, because click() returned only after it.
        QCOMPARE(shown, (QStringList{"Project AAA", "Project DEP"}));
        QCOMPARE(requiredBy, QStringList{"Required by: Project AAA"});
        // After the rejection the project chosen by hand is left and the dependency has not stayed
        // behind. The dialog remains open for another try.
        QCOMPARE(dialog.getTasks().size(), 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.okButton()->isEnabled());

        accept = true;
        // The second round finds the dependency again and unticks it again, so one task is left
        // and it is that of AAA.
        dialog.okButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        QCOMPARE(dialog.getTasks().size(), 1);
        QCOMPARE(dialog.getTasks().first()->getPack()->name, QString("Project AAA"));
        QCOMPARE(answerer.texts(), QStringList());
    }

    // A dependency check whose look-up fails is told once: by the question whether to try again, or else by one
    // box in the player's words; no question whether to close follows, and the choice stays for another try.
    void aFailedDependencyCheckIsToldOnce_data()
    {
        QTest::addColumn<bool>("asked");
        // `asked` tells whether the network has a prompt that can ask about another try. Without
        // one the dialog has to tell the failure itself.
        QTest::newRow("retry declined") << true;
        QTest::newRow("not asked") << false;
    }
    void aFailedDependencyCheckIsToldOnce()
    {
        QFETCH(bool, asked);
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        QJsonObject version = ModrinthFixtures::version("va", "AAA", "2024-01-10");
        version["dependencies"] = QJsonArray{QJsonObject{{"project_id", "DEP"}, {"dependency_type", "required"}}};
        setup.fixture.modrinth.serveSearch({modrinthHit("AAA", "alpha")});
        setup.fixture.modrinth.serveProject(modrinthHit("AAA", "alpha"));
        setup.fixture.modrinth.serveProjectVersions("AAA", {version});
        setup.fixture.modrinth.serveProject(modrinthHit("DEP", "dep"));
        // The dependency's details can be loaded but its versions can't, so the check fails in the
        // middle and not at its start.
        setup.fixture.modrinth.serve("GET", "/project/DEP/version", Response::withStatus(503, "<html>busy</html>"));
        setup.curseForge.serveSearch({});
        CountingRetryPrompt prompt;
        ModDownloadDialog dialog(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        dialog.show();
        auto* page = dialog.selectedPage();
        QVERIFY(searchEnds(page->model()));
        emit page->findChild<QListView*>("packView")->doubleClicked(page->model()->index(0));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 5000);
        // Installed only now, after the search and the choice are done, so that the prompt counts
        // the failure of the dependency check alone.
        if (asked)
            setup.fixture.net().prompt = &prompt;
        // The prompt is a local object. The pointer is cleared on every way out, including the
        // early return of a failed QVERIFY, and before the dialog and the prompt are destroyed.
        const auto forget = qScopeGuard([&setup] { setup.fixture.net().prompt = nullptr; });
        // More answers than the one box expected, so that further boxes would not stop the test
        // but show up in titles().
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        dialog.okButton()->click();
        // Time for any further box to appear before the titles are compared.
        QTest::qWait(300);
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        // Exactly one of the two tells the failure: the prompt if there is one, otherwise a single
        // error box.
        QCOMPARE(answerer.titles(), asked ? QStringList() : QStringList{"Error"});
        if (!asked)
            QVERIFY2(answerer.texts().first().contains("127.0.0.1 is busy or having trouble; try again later."),
                     qPrintable(answerer.texts().first()));
        QVERIFY(dialog.isVisible());
        // The chosen project is still there, so the player can press OK again without choosing
        // anew.
        QCOMPARE(dialog.getTasks().size(), 1);
    }

    void pageKindsShowTheirControls()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        serveEmptySearches(setup);
        ModDownloadDialog mods(&setup.parent, setup.instance->loaderModList(), setup.instance.get(), setup.services);
        // Shown because isVisible() is false for children of a hidden window.
        mods.show();
        QVERIFY(searchEnds(mods.selectedPage()->model()));
        QVERIFY(mods.selectedPage()->findChild<QWidget*>("resourceFilterButton")->isVisible());
        ResourcePackDownloadDialog packs(&setup.parent, setup.instance->resourcePackList(), setup.instance.get(),
                                         setup.services);
        packs.show();
        QVERIFY(searchEnds(packs.selectedPage()->model()));
        // Packs have no filter form, so neither the button nor the place for the form may be seen.
        QVERIFY(!packs.selectedPage()->findChild<QWidget*>("resourceFilterButton")->isVisible());
        QVERIFY(!packs.selectedPage()->findChild<QWidget*>("filterWidget")->isVisible());

        // A dialog for a change of version runs no first search; the next opening of a page does.
        const int before = setup.fixture.requestsTo("/v2/search").size();
        ShaderPackDownloadDialog shaders(&setup.parent, setup.instance->shaderPackList(), setup.instance.get(),
                                         setup.services, true);
        // A search started on opening would arrive within this pause and raise the count.
        QTest::qWait(100);
        QCOMPARE(setup.fixture.requestsTo("/v2/search").size(), before);
        // Modrinth is already the open page, so the test goes to the other page and back to open
        // it anew. That opening makes the search that was left out, and the count rises by one.
        QVERIFY(shaders.selectPage("curseforge"));
        QVERIFY(shaders.selectPage("modrinth"));
        QTRY_COMPARE_WITH_TIMEOUT(setup.fixture.requestsTo("/v2/search").size(), before + 1, 5000);
        QVERIFY(searchEnds(shaders.selectedPage()->model()));
    }

    void downloadThroughTheModDialog()
    {
        GameDownloadSetup setup("1.20.1", {"net.fabricmc.fabric-loader"});
        QVERIFY(setup.ready());
        const QByteArray jar = "the mod's jar";
        const QString url = setup.fixture.server().url("/files/sodium.jar").toString();
        setup.fixture.server().route("GET", "/files/sodium.jar", Response::ok(jar));
        QJsonObject file = ModrinthFixtures::file("sodium.jar", true, url);
        // Computed from the very bytes served above, so the downloaded file agrees with its
        // hashes. Changing the jar's content keeps them in step.
        file["hashes"] =
            QJsonObject{{"sha1", QString(QCryptographicHash::hash(jar, QCryptographicHash::Sha1).toHex())},
                        {"sha512", QString(QCryptographicHash::hash(jar, QCryptographicHash::Sha512).toHex())}};
        setup.fixture.modrinth.serveSearch({modrinthHit("AAA", "sodium")});
        setup.fixture.modrinth.serveProject(modrinthHit("AAA", "sodium"));
        setup.fixture.modrinth.serveProjectVersions(
            "AAA", {ModrinthFixtures::version("v1", "AAA", "2024-01-10", QJsonArray{file})});
        setup.curseForge.serveSearch({});
        auto* mods = setup.instance->loaderModList();
        ModDownloadDialog dialog(&setup.parent, mods, setup.instance.get(), setup.services);
        dialog.show();
        auto* page = dialog.selectedPage();
        QVERIFY(searchEnds(page->model()));
        emit page->findChild<QListView*>("packView")->doubleClicked(page->model()->index(0));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton()->isEnabled(), 5000);

        // Accepts the review once it shows, after the dependency check's progress dialog.
        QTimer reviewer;
        // The OK button's click does not return while a modal review is open, so the review is
        // accepted by a timer. While the progress dialog is in front the cast gives null and
        // nothing happens.
        connect(&reviewer, &QTimer::timeout, this, [] {
            if (auto* review = qobject_cast<ReviewMessageBox*>(QApplication::activeModalWidget()))
                review->accept();
        });
        reviewer.start(20);
        MessageBoxAnswerer answerer({});
        // Returns after the dependency check and the review have run inside it.
        dialog.okButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.texts(), QStringList());

        // Accepting the dialog only hands over the tasks. Nothing is in the mods folder until they
        // are run, which is the caller's part and is done here.
        const auto tasks = dialog.getTasks();
        QCOMPARE(tasks.size(), 1);
        for (const auto& task : tasks)
            QVERIFY(runToEnd(task.get()));
        QVERIFY(tasks.first()->wasSuccessful());
        // The folder model is read again to see the new file; the spy is made first so that the
        // end of the update can't be missed.
        QSignalSpy loaded(mods, &ResourceFolderModel::updateFinished);
        QVERIFY(mods->update());
        QVERIFY(loaded.wait(5000));
        const QDir folder(mods->dir());
        // Both parts of an installed mod are expected: the jar and its index entry, which records
        // where the jar came from.
        QVERIFY(folder.exists("sodium.jar"));
        QVERIFY(folder.exists(".index/sodium.pw.toml"));
        // One mod, so the index entry is joined with its jar and not listed as a mod of its own.
        QCOMPARE(mods->allMods().size(), 1);
    }
};

QUILL_TEST(PlatformPagesTest)
#include "PlatformPagesTest.moc"
