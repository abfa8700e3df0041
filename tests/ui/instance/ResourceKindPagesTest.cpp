/*
 * Follows resource kinds from their rows in the services to the folder pages and folder models an
 * instance gives for them. All tests but the last ask an InstancePageProvider for its pages; three
 * of them first append a made-up "plugins" kind to the built-in ones. They look a page up by its
 * id and compare the model it shows with the one the instance returns for the same kind. The kind,
 * the platforms and the services are passed by address, so they are locals that outlive the pages.
 * Loads end through the event loop, so a test starts an update and waits for its signal before it
 * counts rows.
 */
#include <QDir>
#include <QGroupBox>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include "FakePlatform.h"
#include "FixtureModIndex.h"
#include "GameInstanceFixture.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKinds.h"
#include "ui/instance/InstanceKinds.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/resourcepages/KindFolderPage.h"
#include "ui/resourcepages/SwitchedKindPage.h"

namespace {
// A kind no build has: only its row.
ResourceKind pluginsKind()
{
    // The row names no page class, setting or trait. A test adds what it needs to its own copy
    // before it appends the kind's address to the services.
    ResourceKind kind;
    kind.id = "plugins";
    kind.folder = "plugins";
    // A plain Resource is enough: the tests count rows and read column names, and never look into
    // the file.
    kind.createResource = [](const QFileInfo& file) { return new Resource(file); };
    // The order counts, since the model's column names are compared as the list Enable, Name,
    // Size.
    kind.columns.shown = {ResourceKind::Column::Enable, ResourceKind::Column::Name, ResourceKind::Column::Size};
    kind.page.displayName = {nullptr, "Plugins"};
    kind.page.icon = "plugins";
    kind.page.helpPage = "Plugins";
    return kind;
}

// Keeps the order of the pages, so an index found in the ids is also the index of the page itself.
// The tests rely on that for every lookup.
QStringList idsOf(const QList<BasePage*>& pages)
{
    QStringList ids;
    for (BasePage* page : pages)
        ids.append(page->id());
    return ids;
}
}  // namespace

// Every test opens a new fixture with its own instance, so a setting changed for one data row is
// not seen by the next.
class ResourceKindPagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The row alone puts its page among the folder pages, over the instance's model of its folder.
    void aKindRowGetsItsPageAndModel_data()
    {
        // An empty trait means that the row sets no such condition. The two last columns tell
        // whether the page is shown before and after the test makes the folder.
        QTest::addColumn<QString>("requiredTrait");
        QTest::addColumn<QString>("excludedTrait");
        QTest::addColumn<bool>("needsFolder");
        QTest::addColumn<bool>("shownAtFirst");
        QTest::addColumn<bool>("shownWithItsFolder");
        QTest::newRow("always") << QString() << QString() << false << true << true;
        // Making the folder does not help here: a missing required trait keeps the page hidden to
        // the end, so both columns are false.
        QTest::newRow("a trait the instance lacks") << "plugins" << QString() << false << false << false;
        QTest::newRow("a trait the instance has") << QString() << "version-incomplete" << false << false << false;
        // The page starts hidden and appears once the test has made the folder, without being
        // built again.
        QTest::newRow("once its folder exists") << QString() << QString() << true << false << true;
    }
    void aKindRowGetsItsPageAndModel()
    {
        QFETCH(QString, requiredTrait);
        QFETCH(QString, excludedTrait);
        QFETCH(bool, needsFolder);
        QFETCH(bool, shownAtFirst);
        QFETCH(bool, shownWithItsFolder);
        GameFixture fixture;
        auto instance = fixture.open("one");
        QNetworkAccessManager manager;
        TestNetContext network;
        network.manager = &manager;
        ResourceKind kind = pluginsKind();
        if (!requiredTrait.isEmpty())
            kind.page.requiredTraits = {requiredTrait};
        if (!excludedTrait.isEmpty())
            kind.page.excludedTraits = {excludedTrait};
        kind.page.needsFolder = needsFolder;
        // Kept opposite to needsFolder: a folder made for the kind itself would meet the condition
        // at once, and the page could not start out hidden as the last row expects.
        kind.createFolder = !needsFolder;
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        GameSettingsServices services;
        services.platforms = &platforms;
        services.resourceKinds = InstanceKinds::builtIn();
        // The services keep a pointer, not a copy, so the kind is set up completely before this
        // line and stays in place until the pages are gone.
        services.resourceKinds.append(&kind);

        InstancePageProvider provider(instance.get(), &network, services);
        // The version page says the bare instance has no component list.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        const QList<BasePage*> pages = provider.getPages();
        // The caller owns the pages. The guard also deletes them when a failing check returns
        // early, and it runs before the provider, the services and the instance are destroyed.
        const auto cleanup = qScopeGuard([&pages] { qDeleteAll(pages); });
        const QStringList ids = idsOf(pages);
        const qsizetype at = ids.indexOf("plugins");
        // Above 0 rules out both -1, no such page, and 0, which would leave no neighbour for the
        // at - 1 below.
        QVERIFY2(at > 0, qPrintable(ids.join(',')));
        QCOMPARE(ids.at(at - 1), QString("shaderpacks"));
        QCOMPARE(ids.at(at + 1), QString("notes"));
        // A row without an enabling setting gets the plain folder page. With such a setting the
        // page is a SwitchedKindPage instead, as the next test shows.
        auto* page = dynamic_cast<KindFolderPage*>(pages.at(at));
        QVERIFY(page);
        QCOMPARE(page->displayName(), QString("Plugins"));
        QCOMPARE(page->helpPage(), QString("Plugins"));
        QCOMPARE(page->shouldDisplay(), shownAtFirst);

        ResourceFolderModel* model = instance->folderModel(kind);
        QVERIFY(model);
        // Compares pointers: the page and the instance must share one model, or the update started
        // below would not reach the page.
        QCOMPARE(page->proxyModel()->sourceModel(), model);
        QCOMPARE(model->columnNamesTranslated(), QStringList({"Enable", "Name", "Size"}));
        const QString folder = QDir(instance->gameRoot()).filePath("plugins");
        // mkpath also succeeds for a folder that already exists, so the same step serves the rows
        // where the kind made it before.
        QVERIFY(QDir().mkpath(folder));
        writeFile(QDir(folder).filePath("chat.jar"), "jar");
        // The spy is set up before the update starts, so the end of the load cannot be missed.
        QSignalSpy loaded(model, &ResourceFolderModel::updateFinished);
        // The page's own look at the folder may still run: this load follows it.
        model->update();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(page->extraHeaderInfoString(), QString(" (1 installed)"));
        // Asked of the same page object as before the folder was made, so the page has to look at
        // its conditions anew and not keep its first answer.
        QCOMPARE(page->shouldDisplay(), shownWithItsFolder);
    }

    // A row's enabling and folder settings decide its model and page while the instance lives, also while its
    // page is open; a row listed by a model of its own without a page class has no page.
    void aRowFollowsItsSettings_data()
    {
        // The change column is empty where nothing is altered. The folder column is empty where no
        // model is expected, and it is not read then.
        QTest::addColumn<bool>("ownList");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("folder");
        QTest::newRow("off") << false << false << QString() << false << QString();
        QTest::newRow("on") << false << true << QString() << true << "plugins";
        QTest::newRow("turned on") << false << false << "on" << true << "plugins";
        QTest::newRow("turned off") << false << true << "off" << false << QString();
        QTest::newRow("folder changed") << false << true << "folder" << true << "elsewhere";
        QTest::newRow("own list without a page class") << true << true << QString() << false << QString();
    }
    void aRowFollowsItsSettings()
    {
        QFETCH(bool, ownList);
        QFETCH(bool, enabled);
        QFETCH(QString, change);
        QFETCH(bool, shown);
        QFETCH(QString, folder);
        GameFixture fixture;
        auto instance = fixture.open("one");
        QNetworkAccessManager manager;
        TestNetContext network;
        network.manager = &manager;
        ResourceKind kind = pluginsKind();
        kind.ownList = ownList;
        kind.enabledSetting = "PluginsEnabled";
        kind.folderSetting = "PluginsFolder";
        // Registered by hand here, with the row's value as the default. The test after this one
        // leaves the registering to the instance.
        instance->settings()->registerSetting("PluginsEnabled", enabled);
        instance->settings()->registerSetting("PluginsFolder", QString());
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        GameSettingsServices services;
        services.platforms = &platforms;
        services.resourceKinds = InstanceKinds::builtIn();
        services.resourceKinds.append(&kind);
        const auto applyChange = [&] {
            if (change == "on")
                instance->settings()->set("PluginsEnabled", true);
            else if (change == "off")
                instance->settings()->set("PluginsEnabled", false);
            else if (change == "folder")
                instance->settings()->set("PluginsFolder", "elsewhere");
        };
        // The page of the folder, if any, and the model it shows.
        const auto shownModel = [](BasePage* page) -> QAbstractItemModel* {
            // Gives null for a page of another class, a hidden one or one with no inner page. The
            // result can so be compared directly with folderModel(), which is null for a kind that
            // is off.
            auto* switched = dynamic_cast<SwitchedKindPage*>(page);
            if (!switched || !switched->shouldDisplay() || !switched->innerPage())
                return nullptr;
            return switched->innerPage()->proxyModel()->sourceModel();
        };

        InstancePageProvider provider(instance.get(), &network, services);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        // Changed before the window opens, and changed while it is open.
        for (const bool open : {false, true}) {
            // Takes back what the first pass changed. Without this the "turned on" row would begin
            // its second pass already on, and nothing would change while the page is open.
            instance->settings()->set("PluginsEnabled", enabled);
            instance->settings()->set("PluginsFolder", QString());
            ResourceFolderModel* before = instance->folderModel(kind);
            // Taken before the change: "turned on" has no model yet, while "folder changed" has
            // one over the default folder.
            QCOMPARE(before != nullptr, enabled && !ownList);
            if (!open)
                applyChange();
            const QList<BasePage*> pages = provider.getPages();
            const auto cleanup = qScopeGuard([&pages] { qDeleteAll(pages); });
            const QStringList ids = idsOf(pages);
            QCOMPARE(ids.contains("plugins"), !ownList);
            // There is no page to go on with: indexOf would give -1 below. The guard still deletes
            // the other pages.
            if (ownList)
                return;
            BasePage* page = pages.at(ids.indexOf("plugins"));
            page->setParentContainer(nullptr);
            if (open)
                applyChange();
            ResourceFolderModel* model = instance->folderModel(kind);
            QCOMPARE(model != nullptr, shown);
            QCOMPARE(page->shouldDisplay(), shown);
            // Holds in both directions: null equals null for a kind that is off, and otherwise the
            // page must show the very model the instance gives now.
            QCOMPARE(shownModel(page), model);
            if (shown) {
                // A relative folder is taken from the game root: "elsewhere" means
                // gameRoot/elsewhere. An empty setting falls back to the kind's own folder,
                // "plugins".
                QCOMPARE(model->dir().absolutePath(), QDir(instance->gameRoot()).absoluteFilePath(folder));
                // Only a new folder calls for a new model. In the "on" row nothing changes, so the
                // model from before must still be the one in use.
                if (before)
                    QCOMPARE(model != before, change == "folder");
            }
            // The models let go of go after the pages over them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The test runs no event loop that would carry out deferred deletes, so they were
            // forced above. The page must still show the current model afterwards, not one that
            // has just been destroyed.
            QCOMPARE(shownModel(page), model);
        }
    }

    // A row brings its settings: the instance registers them with the row's defaults while its pages are walked,
    // so turning the row on shows its page over its folder.
    void aRowsOwnSettingsTurnItsPageOn_data()
    {
        // The default is what the settings group shows at first; turnOn then ticks that group by
        // hand, as a user would.
        QTest::addColumn<bool>("enabledByDefault");
        QTest::addColumn<bool>("turnOn");
        QTest::addColumn<bool>("shown");
        QTest::newRow("off by default") << false << false << false;
        QTest::newRow("turned on") << false << true << true;
        QTest::newRow("on by default") << true << false << true;
    }
    void aRowsOwnSettingsTurnItsPageOn()
    {
        QFETCH(bool, enabledByDefault);
        QFETCH(bool, turnOn);
        QFETCH(bool, shown);
        GameFixture fixture;
        auto instance = fixture.open("one");
        QNetworkAccessManager manager;
        TestNetContext network;
        network.manager = &manager;
        ResourceKind kind = pluginsKind();
        kind.enabledSetting = "PluginsEnabled";
        kind.folderSetting = "PluginsFolder";
        kind.enabledByDefault = enabledByDefault;
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        GameSettingsServices services;
        services.platforms = &platforms;
        services.resourceKinds = InstanceKinds::builtIn();
        services.resourceKinds.append(&kind);

        InstancePageProvider provider(instance.get(), &network, services);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        const QList<BasePage*> pages = provider.getPages();
        const auto cleanup = qScopeGuard([&pages] { qDeleteAll(pages); });
        const QStringList ids = idsOf(pages);
        QVERIFY2(ids.contains("plugins"), qPrintable(ids.join(',')));
        BasePage* page = pages.at(ids.indexOf("plugins"));
        page->setParentContainer(nullptr);
        // Nothing in this test registers the two settings, so they can only have come from
        // getPages() above.
        QVERIFY(instance->settings()->contains("PluginsEnabled"));
        QVERIFY(instance->settings()->contains("PluginsFolder"));
        // The instance settings offer the row's group, named after its page.
        auto* settingsPage = dynamic_cast<QWidget*>(pages.at(ids.indexOf("settings")));
        QVERIFY(settingsPage);
        // Found by its object name, which is the kind's id followed by SettingsGroup.
        auto* group = settingsPage->findChild<QGroupBox*>("pluginsSettingsGroup");
        QVERIFY(group);
        QCOMPARE(group->title(), QString("Plugins"));
        QCOMPARE(group->isChecked(), enabledByDefault);
        // The tick is the single change made: it has to reach the setting and from there the page
        // and the model, both of which were settled before.
        if (turnOn)
            group->setChecked(true);
        QCOMPARE(page->shouldDisplay(), shown);
        ResourceFolderModel* model = instance->folderModel(kind);
        QCOMPARE(model != nullptr, shown);
        if (shown)
            QCOMPARE(model->dir().absolutePath(), QDir(instance->gameRoot()).absoluteFilePath("plugins"));
    }

    // The built-in rows bring their own page classes; a row listed by a model of its own shows its page.
    void theBuiltInRowsShowTheirOwnPages()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        QNetworkAccessManager manager;
        TestNetContext network;
        network.manager = &manager;
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        GameSettingsServices services;
        // The list of kinds is left at its default here, so the pages come from the built-in rows.
        services.platforms = &platforms;
        InstancePageProvider provider(instance.get(), &network, services);
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        const QList<BasePage*> pages = provider.getPages();
        const auto cleanup = qScopeGuard([&pages] { qDeleteAll(pages); });
        const QStringList ids = idsOf(pages);
        // Maps page ids to class names. A hash has no order, so this tests that the pages exist
        // and what they are, not where they stand.
        const QHash<QString, QString> classes{
            {"mods", "ModFolderPage"},           {"coremods", "CoreModFolderPage"},
            {"nilmods", "NilModFolderPage"},     {"resourcepacks", "ResourcePackPage"},
            {"datapacks", "GlobalDataPackPage"}, {"texturepacks", "TexturePackPage"},
            {"shaderpacks", "ShaderPackPage"},   {"worlds", "WorldListPage"}};
        for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
            QVERIFY2(ids.contains(it.key()), qPrintable(it.key()));
            // BasePage offers no metaObject() here, so the cast crosses over to the QObject side
            // of the page. The class name read there is that of the actual page and not of a base.
            auto* widget = dynamic_cast<QObject*>(pages.at(ids.indexOf(it.key())));
            QVERIFY(widget);
            QCOMPARE(QString(widget->metaObject()->className()), it.value());
        }
    }

    // A folder page hands its services' platforms to the folder's loads, so the records of a registered platform
    // read back.
    void theLoadsReadTheRecordsOfThePagesPlatforms_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("a registered platform") << true;
        QTest::newRow("only the built-in ones") << false;
    }
    void theLoadsReadTheRecordsOfThePagesPlatforms()
    {
        QFETCH(bool, registered);
        GameFixture fixture;
        auto instance = fixture.open("one");
        const ModPlatform::PlatformRegistry builtIns = ModPlatform::PlatformRegistry::builtIn();
        ModPlatform::PlatformRegistry platforms = builtIns;
        // The fake platform goes into the copy, so builtIns stays without it and the two
        // registries differ in just this one entry.
        QVERIFY(platforms.add(std::make_shared<FakePlatform>("http://127.0.0.1:1/fake")));
        ResourceDownloadServices services;
        services.platforms = registered ? &platforms : &builtIns;
        ResourceFolderModel* model = instance->folderModel(ResourceKinds::resourcePacks());
        QVERIFY(model);
        // The page hands its platforms to the model, so it has to exist before the update that
        // reads the record.
        KindFolderPage page(ResourceKinds::resourcePacks(), instance.get(), model, &services);

        QVERIFY(QDir().mkpath(model->dir().path()));
        writeFile(model->dir().filePath("pack.zip"), "zip");
        Packwiz::V1::Mod record;
        record.slug = "pack";
        record.name = "Pack";
        // The record belongs to the file by this name: it matches the pack.zip written above, and
        // so the metadata can end up on that resource.
        record.filename = "pack.zip";
        record.mode = "url";
        record.url = QUrl("http://127.0.0.1:1/pack.zip");
        record.hashFormat = "sha1";
        // Forty characters, the length of a SHA-1 in hex. It is not the hash of the file's
        // content, which the test does not need.
        record.hash = QString(40, 'a');
        record.provider = FakePlatform::byte;
        record.projectId = "p1";
        record.fileId = "v1";
        QVERIFY(QDir().mkpath(model->indexDir().path()));
        // Written with the full registry in both rows, so the record on disk is the same and only
        // the platforms the page knows differ.
        QVERIFY(writeFixtureModIndex(model->indexDir(), record, platforms));

        QSignalSpy loaded(model, &ResourceFolderModel::updateFinished);
        // The page's own look at the folder may still run: this load follows it.
        model->update();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(model->rowCount(), 1);
        const Resource::Ptr pack = model->heldResources().first();
        // An unknown platform costs the metadata, not the resource: the row count above is 1 in
        // both cases.
        QCOMPARE(pack->metadata() != nullptr, registered);
        if (registered)
            QCOMPARE(pack->metadata()->provider, FakePlatform::byte);
    }
};

// The class is defined in a .cpp file, so the output of moc has to be included after it.
QUILL_GUI_TEST(ResourceKindPagesTest)
#include "ResourceKindPagesTest.moc"
