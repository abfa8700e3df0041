/*
 * Runs the ATLauncher page inside the real new-instance dialog, with the pack index, logos and
 * version files served by a loopback server. Most tests publish an index, open the page, select a
 * pack and check what the dialog would then install. The index has to be served before the page is
 * opened, since opening it sends the request. A second class takes one pack all the way through,
 * from selection and OK to the installed instance's settings on disk.
 */
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "BrowserCatcher.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "NewInstanceDialogFixture.h"
#include "SkinImages.h"
#include "TestRegistry.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "meta/MetaContext.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/HttpMetaCache.h"
#include "settings/INIFile.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/atlauncher/AtlPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Builds one entry of the pack index. Each version is for the same game version, a lower position
// means more popular, and the description carries a line break for the test of its display.
QJsonObject atlPagePack(int id, const QString& name, int position, const QStringList& versions)
{
    QJsonArray list;
    for (const QString& version : versions)
        list.append(QJsonObject{{"version", version}, {"minecraft", "1.20.1"}});
    return QJsonObject{{"id", id},         {"position", position}, {"name", name},
                       {"type", "public"}, {"versions", list},     {"description", "line one\nline two"}};
}

}  // namespace

// The ATLauncher page of the new-instance dialog: when it loads the index, how it sorts, and which install
// it suggests for the chosen pack and version.
class AtlPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NewInstanceDialogFixture> m_fixture;

    LoopbackHttpServer* server() { return m_fixture->server(); }
    AtlPage* page() const { return m_fixture->page<AtlPage>("atl"); }
    template <typename T>
    T* widget(const QString& name) const
    {
        return m_fixture->widget<T>("atl", name);
    }
    QStringList shownNames() const { return NewInstanceDialogFixture::shownNames(widget<QTreeView>("packView")); }
    // Call before the page is opened: the page fetches the index once, so packs served later would
    // not show up.
    void serveIndex(const QList<QJsonObject>& packs)
    {
        QJsonArray array;
        for (const QJsonObject& pack : packs)
            array.append(pack);
        server()->route("GET", "/atl/launcher/json/packsnew.json", Response::ok(QJsonDocument(array).toJson()));
    }
    bool openAndSelect(int row) { return m_fixture->openAndSelect("atl", "packView", row); }
    // The caller owns the returned task. It is empty when the dialog holds no ATLauncher install.
    std::unique_ptr<ATLauncher::PackInstallTask> suggested() const
    {
        return m_fixture->suggested<ATLauncher::PackInstallTask>();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<NewInstanceDialogFixture>();
        QVERIFY(m_fixture->start("ATLauncherPacks"));
        SettingsObject* settings = m_fixture->settings();
        // Registered before it is set, and both before the dialog is built, so that the page's
        // downloads go to the loopback server from the start.
        ATLauncher::downloadUrlOverride.registerOn(*settings);
        ATLauncher::downloadUrlOverride.set(*settings, server()->url("/atl/").toString());
        m_fixture->makeStandardDialog();
        // Ends init() early if the dialog has no ATLauncher page, since the tests use page()
        // without checking it.
        QVERIFY(page());
    }
    void cleanup() { m_fixture.reset(); }

    void theIndexIsRequestedOnce()
    {
        serveIndex({atlPagePack(1, "A", 1, {"1"})});
        m_fixture->dialog->container()->selectPage("atl");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(), QStringList{"A"}, 5000);
        // Leaving the page and coming back is what could trigger a second download. The short wait
        // below gives such a request time to arrive before the count is taken.
        m_fixture->dialog->container()->selectPage("import");
        m_fixture->dialog->container()->selectPage("atl");
        QTest::qWait(100);
        QCOMPARE(server()->requestCount("/atl/launcher/json/packsnew.json"), 1);
    }

    void aVersionChoiceSuggestsItsInstall()
    {
        serveIndex({atlPagePack(1, "Two Versions", 1, {"2.0", "1.0"})});
        QVERIFY(openAndSelect(0));
        auto* box = widget<QComboBox>("versionSelectionBox");
        QCOMPARE(box->count(), 2);
        QCOMPARE(m_fixture->dialog->instName(), QString("Two Versions"));
        // Selecting the pack is enough to suggest an install: the first listed version, 2.0, is
        // current in the box without any choice by the user.
        std::unique_ptr<ATLauncher::PackInstallTask> first(suggested());
        QVERIFY(first);
        QCOMPARE(first->versionName(), QString("2.0"));
        // A change in the version box has to replace the suggested task, not merely alter the box.
        box->setCurrentIndex(1);
        std::unique_ptr<ATLauncher::PackInstallTask> second(suggested());
        QVERIFY(second);
        QCOMPARE(second->versionName(), QString("1.0"));
        // The form of the name used in download paths drops the space.
        QCOMPARE(second->safePackName(), QString("TwoVersions"));
        // Line breaks of the description show as breaks.
        QVERIFY(widget<QTextBrowser>("packDescription")->toHtml().contains("line one<br />line two"));
    }

    void thePackLogoBecomesTheIcon()
    {
        // The logo's file name is derived from the pack name: "My Pack!" becomes mypack, in small
        // letters and without the space and the exclamation mark.
        const QByteArray png = SkinImages::png(SkinImages::filled(4, 4, Qt::green));
        server()->route("GET", "/atl/launcher/images/mypack.png", Response::ok(png));
        serveIndex({atlPagePack(1, "My Pack!", 1, {"1"})});
        QVERIFY(openAndSelect(0));
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/atl/launcher/images/mypack.png") >= 1, 5000);
        // The server counts a request as it arrives, before the page has received and stored the
        // image, so the count alone does not show that the logo is ready.
        QTest::qWait(200);
        // Accepting the dialog is the step after which the chosen logo must appear as a file in
        // the icon folder.
        m_fixture->dialog->accept();
        // The icon list keys its files without the extension.
        QTRY_VERIFY(QFile::exists(m_fixture->iconsDir.filePath("icons/atl_mypack.png")));
        QCOMPARE(m_fixture->dialog->iconKey(), QString("atl_mypack"));
    }

    void sortTextsChooseTheOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("name") << "Sort by Name" << QStringList{"Alpha", "Beta", "Gamma"};
        // Follows the positions given in the test: Gamma 1, Alpha 2, Beta 3.
        QTest::newRow("popularity") << "Sort by Popularity" << QStringList{"Gamma", "Alpha", "Beta"};
        QTest::newRow("unknown text: popularity") << "Sort by Colour" << QStringList{"Gamma", "Alpha", "Beta"};
    }
    void sortTextsChooseTheOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, order);
        serveIndex(
            {atlPagePack(1, "Beta", 3, {"1"}), atlPagePack(2, "Alpha", 2, {"1"}), atlPagePack(3, "Gamma", 1, {"1"})});
        m_fixture->dialog->container()->selectPage("atl");
        // The index arrives asynchronously, so the order can be compared only once all three packs
        // are listed.
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 3, 5000);
        auto* sort = widget<QComboBox>("sortByBox");
        QCOMPARE(sort->currentText(), QString("Sort by Popularity"));
        // Leave popularity first, so that the text under test is a change.
        QMetaObject::invokeMethod(page(), "onSortingSelectionChanged", Q_ARG(QString, "Sort by Name"));
        QMetaObject::invokeMethod(page(), "onSortingSelectionChanged", Q_ARG(QString, text));
        QCOMPARE(shownNames(), order);
    }

    void theSearchFilters()
    {
        serveIndex({atlPagePack(1, "Sky Factory", 1, {"1"}), atlPagePack(2, "Other", 2, {"1"})});
        m_fixture->dialog->container()->selectPage("atl");
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), 2, 5000);
        // The spaces around the term are ignored when filtering, but the getter below returns the
        // text exactly as it was set.
        page()->setSearchTerm("  sky ");
        QCOMPARE(shownNames(), QStringList{"Sky Factory"});
        QCOMPARE(page()->getSerachTerm(), QString("  sky "));
        // A hash sign with a number picks a pack by its number, since neither pack has this text
        // in its name.
        page()->setSearchTerm("#2");
        QCOMPARE(shownNames(), QStringList{"Other"});
    }

    void onlyWebLinksOpen()
    {
        // Catches file links as well as web links. Were only https caught, a file link that did
        // get opened would go unnoticed.
        BrowserCatcher catcher({"https", "file"});
        auto* browser = widget<QTextBrowser>("packDescription");
        // The signal is sent directly, so no link has to be present in the description or clicked.
        emit browser->anchorClicked(QUrl("file:///etc/passwd"));
        emit browser->anchorClicked(QUrl("https://example.org/pack"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl("https://example.org/pack")});
    }
};

// A pack chosen on the page and confirmed installs into the instance list from the download host.
class AtlPageInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okInstallsTheChosenVersion()
    {
        // Provides a whole launcher with its own instance folder, because the install must really
        // write an instance. The server is separate here and serves both the index and the version
        // file.
        GameCreationFixture launcher;
        QVERIFY(launcher.isValid());
        LoopbackHttpServer host;
        QVERIFY(host.start());
        SettingsObject* settings = launcher.globalSettings();
        // The fixture may have registered these settings already, so each is registered only if it
        // is not there yet.
        if (!settings->contains("NewInstanceGeometry"))
            settings->registerSetting("NewInstanceGeometry", "");
        if (!settings->contains(ATLauncher::downloadUrlOverride.name()))
            ATLauncher::downloadUrlOverride.registerOn(*settings);
        ATLauncher::downloadUrlOverride.set(*settings, host.url("/atl/").toString());
        // Gives the page's and the install's downloads a cache folder inside the fixture's data
        // directory.
        launcher.services().net()->metacache()->addBase("ATLauncherPacks",
                                                        launcher.games().dataPath() + "/cache/ATLauncherPacks");
        QJsonArray versions{QJsonObject{{"version", "4.2.4"}, {"minecraft", "1.20.1"}}};
        QJsonObject pack{{"id", 1},          {"position", 1},        {"name", "Sky Factory 4!"},
                         {"type", "public"}, {"versions", versions}, {"description", ""}};
        host.route("GET", "/atl/launcher/json/packsnew.json", Response::ok(QJsonDocument(QJsonArray{pack}).toJson()));
        // "Sky Factory 4!" turns into SkyFactory4 in the path. The version lists no mods and
        // declares that it has no configs, so this one file is all the install needs from the
        // host.
        host.route(
            "GET", "/atl/packs/SkyFactory4/versions/4.2.4/Configs.json",
            Response::ok(QJsonDocument(QJsonObject{{"version", "4.2.4"}, {"minecraft", "1.20.1"}, {"noConfigs", true}})
                             .toJson()));

        NewInstanceDialog dialog(
            InstanceDialogServices{launcher.instances(), nullptr, settings},
            NewInstancePages::standard(0, *launcher.services().net(), *launcher.services().metadata(), nullptr, nullptr,
                                       settings),
            QString());
        dialog.container()->selectPage("atl");
        auto* view = dialog.container()->getPage("atl")
                         ? dynamic_cast<AtlPage*>(dialog.container()->getPage("atl"))->findChild<QTreeView*>("packView")
                         : nullptr;
        QVERIFY(view);
        // The row appears only after the index has been downloaded and read, and there is nothing
        // to select before that.
        QVERIFY(QTest::qWaitFor([view] { return view->model()->rowCount() == 1; }, 5000));
        // Making the pack current lets the page suggest the install of its only version, which
        // accept() then confirms.
        view->setCurrentIndex(view->model()->index(0, 0));
        dialog.accept();
        // Takes the install task out of the dialog, which has only prepared it. Nothing has been
        // installed up to this point.
        InstanceTask* task = dialog.extractTask();
        QVERIFY(task);

        // The staging task wraps the install and is the one that gets run. Its success also covers
        // placing the finished instance in the list.
        std::unique_ptr<InstanceStaging> staging(launcher.instances()->wrapInstanceTask(task));
        // Connected before the run, since the request to select the new instance is sent during
        // it.
        QSignalSpy selected(launcher.instances(), &InstanceList::instanceSelectRequest);
        QVERIFY(runToEnd(staging.get(), 20000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        QCOMPARE(selected.size(), 1);
        INIFile cfg;
        // The signal's first argument is the new instance's id, which is also the name of its
        // folder.
        QVERIFY(loadFixtureIni(cfg,
                               launcher.instancesPath() + '/' + selected.first().first().toString() + "/instance.cfg"));
        // These values tie the instance to its pack and version, and show that the choice made on
        // the page reached the disk.
        QCOMPARE(cfg.get("ManagedPackType", QString()).toString(), QString("atlauncher"));
        QCOMPARE(cfg.get("ManagedPackVersionName", QString()).toString(), QString("4.2.4"));
    }
};

QUILL_TEST(AtlPageTest)
QUILL_TEST(AtlPageInstallTest)
#include "AtlPageTest.moc"
