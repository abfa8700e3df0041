/*
 * Runs a ManagedPackPage against a loopback HTTP server and checks what its widgets, the
 * instance's settings and the server's request log hold afterwards. A typical test writes an
 * instance with makeInstance(), queues replies on the fakes, opens the page with openPage() and
 * reads widgets by object name through child(). Replies arrive through the event loop, so expected
 * changes are awaited with the QTRY macros, while something that must not happen is checked after
 * a fixed wait. Tests that press the update button for a download build the page by hand, because
 * the services then need an InstanceList. The fixtures are rebuilt around each test, so no page or
 * reply carries over.
 */
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTest>
#include <QTextBrowser>

#include "CountingRetryPrompt.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "FakePlatform.h"
#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "modplatform/ManagedPackFormat.h"
#include "modplatform/PlatformRegistry.h"
#include "settings/SettingsObject.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/instance/pages/ManagedPackPage.h"
#include "ui/instance/pages/NoBigComboBoxStyle.h"
#include "ui/newinstance/NewInstancePages.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Records what the page hands to the desktop's URL handler, for every scheme a link may carry.
class RecordingUrlHandler : public QObject
{
    Q_OBJECT
public:
    // URL handlers are registered for the whole process. While this object lives,
    // QDesktopServices::openUrl() with one of these schemes calls the slot named "open" here
    // instead of starting a desktop program. The name is passed as a string, so renaming the slot
    // means changing it here too.
    RecordingUrlHandler()
    {
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Gives the schemes back to the desktop, so that a later test in the same process does not
    // inherit this recorder.
    ~RecordingUrlHandler() override
    {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_DISABLE_COPY_MOVE(RecordingUrlHandler)
    QList<QUrl> opened;

public slots:
    // Appends without filtering duplicates, so a link opened twice shows up as two entries and
    // fails a comparison with a one-element list.
    void open(const QUrl& url) { opened.append(url); }

private:
    // The schemes the page is expected to refuse are listed as well. Without a handler for "file",
    // a wrongly opened file link would go to the real desktop and leave the list empty, which
    // looks just like a refusal.
    static constexpr const char* schemes[] = {"http", "https", "file", "ftp"};
};
}  // namespace

// The managed-pack page of an instance: which variant a pack kind gets, the version list and its marks,
// the fail state and reload, the local form, the changelog and its links.
class ManagedPackPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResourceDownloadFixture> m_fixture;
    // Built on the server inside m_fixture, hence declared after it: members are destroyed in
    // reverse order, the same order cleanup() follows.
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<InstanceFixture> m_data;
    // Loaded from the folder that m_data manages; the page receives it as a plain pointer.
    std::unique_ptr<BaseInstance> m_instance;
    // Declared last so that it goes first, while the instance and the network it was given still
    // exist.
    std::unique_ptr<ManagedPackPage> m_page;

    // Holds the address of the fixture's network, so a page built from the result must go before
    // m_fixture does. The instance list and the platform registry keep their defaults; tests that
    // need them set them on the returned copy.
    ManagedPackPage::Services services(int capabilities = NewInstancePages::CurseForgeCapability)
    {
        ManagedPackPage::Services services;
        services.packs.net = &m_fixture->net();
        services.capabilities = capabilities;
        return services;
    }
    // Replaces m_instance, and an open page would still point to the previous one, so call this
    // before the page is created. The folder is "inst" in each test.
    void makeInstance(const QVariantMap& values)
    {
        m_data->makeInstance("inst", values);
        m_instance = m_data->loadInstance("inst");
    }
    // Calls opened() by hand, since no surrounding page container does it here. That call is what
    // starts the version request, so replies must be queued on the fakes beforehand. The returned
    // pointer stays owned by m_page.
    ManagedPackPage* openPage(const QString& type, int capabilities = NewInstancePages::CurseForgeCapability)
    {
        m_page.reset(ManagedPackPage::createPage(m_instance.get(), type, services(capabilities)));
        m_page->opened();
        return m_page.get();
    }
    // Finds a widget of the page by object name and type; the result is null when either does not
    // match. Callers use it without a check, so a widget renamed in the form has to be renamed in
    // these tests too.
    template <typename T>
    T* child(const char* name) const
    {
        return m_page->findChild<T*>(name);
    }
    // The texts as displayed, in list order. The fail message is an entry of the same box, so a
    // size of 1 can mean one version or none found; tests that care look at the text too.
    QStringList entries() const
    {
        auto* box = child<QComboBox>("versionsComboBox");
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Takes the fixture's version object and overwrites the fields the page displays. The name and
    // the version number get the same text, so the checks do not depend on which of them the page
    // puts in the list.
    static QJsonObject modrinthVersion(const QString& id, const QString& name, const QString& date, const QString& log)
    {
        QJsonObject version = ModrinthFixtures::version(id, "pack", date);
        version["name"] = name;
        version["version_number"] = name;
        version["changelog"] = log;
        return version;
    }
    // Settings of an instance installed from a platform. The instance name carries the version
    // while the pack name does not: for "1.2" they are "My Pack 1.2" and "My Pack".
    static QVariantMap managed(const QString& type, const QString& id, const QString& versionId, const QString& name)
    {
        return {{"ManagedPack", true},          {"ManagedPackType", type},           {"ManagedPackID", id},
                {"ManagedPackName", "My Pack"}, {"ManagedPackVersionID", versionId}, {"ManagedPackVersionName", name},
                {"name", "My Pack " + name}};
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<ResourceDownloadFixture>();
        // A failed check returns from init() and QtTest then skips the test function, so nothing
        // runs against a server that did not start.
        QVERIFY(m_fixture->started());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(m_fixture->server());
        m_curseForge->install(m_fixture->net(), &m_fixture->settings());
        m_data = std::make_unique<InstanceFixture>();
    }
    // Users go before what they use: the page before its instance, the instance before its folder,
    // and the fake API before the server it answers on. QtTest also calls this after a failed
    // test, so a test that left early at a check still gets its page closed.
    void cleanup()
    {
        m_page.reset();
        m_instance.reset();
        m_data.reset();
        m_curseForge.reset();
        m_fixture.reset();
    }

    // Whether the page is listed depends on the managed flag as well as on the variant: the last
    // row keeps the Modrinth name and help page but is not listed. Modrinth is listed with no
    // capabilities at all, while "flame" needs one. A type without a variant of its own is named
    // after itself with a capital first letter, so "atlauncher" becomes "Atlauncher".
    void variantFollowsTheTypeAndCapability_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("help");
        QTest::newRow("modrinth") << "modrinth" << 0 << true << true << "Modrinth"
                                  << "modrinth-managed-pack";
        QTest::newRow("curseforge with a key") << "flame" << 2 << true << true << "CurseForge"
                                               << "curseforge-managed-pack";
        QTest::newRow("curseforge without a key") << "flame" << 0 << true << false << "CurseForge"
                                                  << "";
        QTest::newRow("other platform") << "atlauncher" << 2 << true << false << "Atlauncher"
                                        << "";
        QTest::newRow("no type") << "" << 2 << true << false << ""
                                 << "";
        QTest::newRow("not managed") << "modrinth" << 2 << false << false << "Modrinth"
                                     << "modrinth-managed-pack";
    }
    // The page is created but not opened, so the answers come from createPage() and the settings,
    // before a version list is requested. The type goes in twice, as a setting and as the
    // argument.
    void variantFollowsTheTypeAndCapability()
    {
        QFETCH(QString, type);
        QFETCH(int, capabilities);
        QFETCH(bool, managed);
        QFETCH(bool, listed);
        QFETCH(QString, name);
        QFETCH(QString, help);
        makeInstance({{"ManagedPack", managed}, {"ManagedPackType", type}});
        std::unique_ptr<ManagedPackPage> page(
            ManagedPackPage::createPage(m_instance.get(), type, services(capabilities)));
        QCOMPARE(page->id(), QString("managed_pack"));
        QCOMPARE(page->shouldDisplay(), listed);
        QCOMPARE(page->displayName(), name);
        QCOMPARE(page->helpPage(), help);
    }

    // A pack of a registered platform with a managed pack format gets that platform's page, named after it and
    // following the capability it needs; without the format, the generic page.
    void aRegisteredPlatformsPackGetsItsPage_data()
    {
        QTest::addColumn<bool>("format");
        QTest::addColumn<bool>("keyThere");
        QTest::addColumn<QString>("help");
        QTest::newRow("with a format") << true << true << "fake-managed-pack";
        // Without the key the pack still belongs to the platform: the name stays "Fake Platform"
        // and just the help page goes. Without a format nothing claims the type, and the name is
        // built from it: "fakepacks" becomes "Fakepacks".
        QTest::newRow("with a format, without its key") << true << false << "";
        QTest::newRow("without a format") << false << true << "";
    }
    void aRegisteredPlatformsPackGetsItsPage()
    {
        QFETCH(bool, format);
        QFETCH(bool, keyThere);
        QFETCH(QString, help);
        // A registry local to this test, so the fake platform added to it is not seen elsewhere.
        // It is declared before the page and therefore outlives it, which matters because the
        // page's services hold a pointer to it.
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        auto fake = std::make_shared<FakePlatform>(m_fixture->server().url("/fake").toString());
        if (format) {
            ModPlatform::ManagedPackFormat pack;
            // This type has to equal the instance's ManagedPackType, since it is what ties the
            // pack to the platform.
            pack.type = "fakepacks";
            pack.helpPage = "fake-managed-pack";
            fake->setManagedPack(pack);
        }
        // The number must match the one handed to services() below: 64 there means the needed
        // capability is present, 0 means it is absent.
        fake->setRequiredCapability(64, true);
        QVERIFY(platforms.add(fake));
        makeInstance({{"ManagedPack", true}, {"ManagedPackType", "fakepacks"}});
        ManagedPackPage::Services withFake = services(keyThere ? 64 : 0);
        withFake.packs.platforms = &platforms;
        std::unique_ptr<ManagedPackPage> page(ManagedPackPage::createPage(m_instance.get(), "fakepacks", withFake));
        QCOMPARE(page->helpPage(), help);
        QCOMPARE(page->displayName(), format ? QString("Fake Platform") : QString("Fakepacks"));
    }

    // Goes through the provider instead of createPage(). The provider gets just the instance and
    // the network, so it has to find the pack type in the instance's settings by itself.
    void theInstancePagesHoldIt()
    {
        makeInstance({{"ManagedPack", true}, {"ManagedPackType", "modrinth"}});
        InstancePageProvider provider(m_instance.get(), &m_fixture->net());
        const QList<BasePage*> pages = provider.getPages();
        const auto page =
            std::find_if(pages.cbegin(), pages.cend(), [](BasePage* p) { return p->id() == "managed_pack"; });
        // Leaves the test when no page has the id, so the end iterator is not dereferenced below.
        QVERIFY(page != pages.cend());
        QVERIFY((*page)->shouldDisplay());
        QCOMPARE((*page)->displayName(), QString("Modrinth"));
        // The provider's list holds plain pointers that this test has to delete. This comes last
        // because the iterator above points into the list and its page is still used by the
        // checks.
        qDeleteAll(pages);
    }

    // The proxy style is shared per base style: asking twice with fusion gives the same object,
    // asking with windows a different one. A popup hint of 0 makes Qt open the list below the
    // combo box instead of over it.
    void dropDownOpensBelowTheBox()
    {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create("fusion"));
        std::unique_ptr<QStyle> windows(QStyleFactory::create("windows"));
        NoBigComboBoxStyle* proxy = NoBigComboBoxStyle::getInstance(fusion.get());
        QCOMPARE(NoBigComboBoxStyle::getInstance(fusion.get()), proxy);
        QVERIFY(NoBigComboBoxStyle::getInstance(windows.get()) != proxy);
        QCOMPARE(proxy->styleHint(QStyle::SH_ComboBox_Popup), 0);
        // A hint other than the popup one must come from the base style unchanged, which shows
        // that the override is limited to the popup.
        QCOMPARE(proxy->styleHint(QStyle::SH_ComboBox_ListMouseTracking),
                 fusion->styleHint(QStyle::SH_ComboBox_ListMouseTracking));
    }

    void modrinthListMarksTheInstalledAndSelectsTheNewest()
    {
        // The installed version is the middle one of the three served, so the mark (index 1) and
        // the selection (index 0) fall on different entries and cannot be mistaken for each other.
        makeInstance(managed("modrinth", "pack", "v2", "1.2"));
        m_fixture->modrinth.serveProjectVersions("pack",
                                                 {modrinthVersion("v3", "1.3", "2024-03-01T00:00:00Z", "**x**"),
                                                  modrinthVersion("v2", "1.2", "2024-02-01T00:00:00Z", "second"),
                                                  modrinthVersion("v1", "1.1", "2024-01-01T00:00:00Z", "first")});
        openPage("modrinth");
        QTRY_COMPARE_WITH_TIMEOUT(entries().size(), 3, 5000);
        auto* box = child<QComboBox>("versionsComboBox");
        QCOMPARE(box->currentIndex(), 0);
        // The item data carries the version id, while the visible text carries the name and the
        // mark.
        QCOMPARE(box->itemData(0).toString(), QString("v3"));
        QVERIFY(!entries().at(0).endsWith("(Current)"));
        QVERIFY(entries().at(1).endsWith(" (Current)"));
        QVERIFY(!entries().at(2).endsWith("(Current)"));
        // The changelog "**x**" has to be rendered as Markdown: the HTML then contains a bold
        // weight, and the plain text is "x" without the asterisks.
        QVERIFY(child<QTextBrowser>("changelogTextBrowser")->toHtml().contains("font-weight:700"));
        QCOMPARE(child<QTextBrowser>("changelogTextBrowser")->toPlainText().trimmed(), QString("x"));
        QVERIFY(child<QPushButton>("updateButton")->isEnabled());
        QCOMPARE(child<QPushButton>("updateButton")->text(), QString("Update Pack"));
        // Modrinth changelogs arrive together with the version list, so changing the selection
        // shows the text at once and no wait is needed. Index 2 is v1, whose log is "first".
        box->setCurrentIndex(2);
        QCOMPARE(child<QTextBrowser>("changelogTextBrowser")->toPlainText().trimmed(), QString("first"));

        // A listed page fetches nothing when opened again.
        const int before = int(m_fixture->requestsTo("/v2/project/pack/version").size());
        m_page->opened();
        // Gives an unwanted request time to reach the server; comparing the counts right after
        // opened() would pass even if one had been started.
        QTest::qWait(100);
        QCOMPARE(int(m_fixture->requestsTo("/v2/project/pack/version").size()), before);
        QCOMPARE(entries().size(), 3);
    }

    void changelogImagesLoadIntoThePlatformsCache()
    {
        makeInstance(managed("modrinth", "pack", "v2", "1.2"));
        const QString image = m_fixture->server().url("/shot.png").toString();
        // The body need not be a valid image, because the test looks at the request and the cache
        // folder and not at what is drawn.
        m_fixture->server().route("GET", "/shot.png", Response::ok(QByteArray("not really a png")));
        m_fixture->modrinth.serveProjectVersions(
            "pack", {modrinthVersion("v3", "1.3", "2024-03-01T00:00:00Z", "![shot](" + image + ")")});
        openPage("modrinth");
        // Images load as the changelog is laid out on screen.
        m_page->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->server().requestCount("/shot.png") > 0, 5000);
        // Waited for separately: the server has counted the request before its reply is written to
        // the cache folder.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_fixture->dir() + "/cache/modrinth/images").isEmpty(), 5000);
    }

    // Two different causes must end in the same fail state: a valid reply with no versions in it,
    // and a request that fails outright.
    void noVersionsFailsUntilReloaded_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("empty list") << 200;
        QTest::newRow("failed request") << 500;
    }
    void noVersionsFailsUntilReloaded()
    {
        QFETCH(int, status);
        makeInstance(managed("modrinth", "pack", "v2", "1.2"));
        if (status == 200)
            m_fixture->modrinth.serveProjectVersions("pack", {});
        else
            m_fixture->modrinth.serve("GET", "/project/pack/version", Response::withStatus(status));
        openPage("modrinth");
        auto* reload = child<QPushButton>("reloadButton");
        // isHidden() tells whether the button itself was hidden. isVisible() would be false in any
        // case here, because the page is not shown on screen in this test.
        QTRY_VERIFY_WITH_TIMEOUT(!reload->isHidden(), 5000);
        QCOMPARE(entries(), QStringList{"Failed to search for available versions."});
        QCOMPARE(child<QPushButton>("updateButton")->text(), QString("Cannot update!"));
        QVERIFY(!child<QPushButton>("updateButton")->isEnabled());
        QCOMPARE(child<QTextBrowser>("changelogTextBrowser")->toPlainText(),
                 QString("Failed to request changelog data for this modpack."));

        m_fixture->modrinth.serveProjectVersions("pack", {modrinthVersion("v3", "1.3", "2024-03-01T00:00:00Z", "")});
        // Counted before the click, so that the last check can prove the reload asked the server
        // again instead of reusing the earlier outcome.
        const int before = int(m_fixture->requestsTo("/v2/project/pack/version").size());
        reload->click();
        // Checked without a wait: the button disappears within the click itself, before the reply
        // can arrive.
        QVERIFY(reload->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("updateButton")->isEnabled(), 5000);
        // The one entry must be the new version, so the fail message was removed and not merely
        // added to; the next check tells the two apart.
        QCOMPARE(entries().size(), 1);
        QVERIFY(entries().first().startsWith("1.3"));
        QVERIFY(int(m_fixture->requestsTo("/v2/project/pack/version").size()) > before);
    }

    // The same id needs two encodings. In the link "a b<i>" is percent-encoded to "a%20b%3Ci%3E",
    // and in the visible text it becomes "a b&lt;i&gt;". The label shows rich text, so an
    // unescaped "<i>" would be read as a tag and vanish from the id.
    void originShowsThePackAndEscapesItsTexts()
    {
        makeInstance(managed("modrinth", "a b<i>", "<v>", "1.2"));
        openPage("modrinth");
        const QString origin = child<QLabel>("packOrigin")->text();
        QVERIFY(origin.contains("href=\"https://modrinth.com/mod/a%20b%3Ci%3E\""));
        QVERIFY(origin.contains("Pack ID: a b&lt;i&gt;"));
        QVERIFY(origin.contains("Version ID: &lt;v&gt;"));
        QCOMPARE(child<QLabel>("packName")->text(), QString("My Pack"));
        QCOMPARE(child<QLabel>("packVersion")->text(), QString("1.2"));
        QVERIFY(child<QLineEdit>("urlLine")->isHidden());
    }

    // Without a pack id the page takes its local form: the version box is hidden and an address
    // line takes its place. No pack name is set either, so the name label shows the instance's own
    // name.
    void localPackOffersTheAddressAndStoresIt()
    {
        makeInstance({{"ManagedPack", true},
                      {"ManagedPackType", "modrinth"},
                      {"ManagedPackURL", "  https://a.invalid/p.mrpack "},
                      {"name", "Local"}});
        openPage("modrinth");
        QVERIFY(child<QTextBrowser>("changelogTextBrowser")->toPlainText().startsWith("This is a local modpack.\n"));
        QVERIFY(child<QTextBrowser>("changelogTextBrowser")->toPlainText().contains("a file in Modrinth format"));
        // The stored address has spaces around it, and the line shows it trimmed.
        QCOMPARE(child<QLineEdit>("urlLine")->text(), QString("https://a.invalid/p.mrpack"));
        QCOMPARE(child<QLabel>("packName")->text(), QString("Local"));
        QVERIFY(child<QComboBox>("versionsComboBox")->isHidden());
        QVERIFY(child<QPushButton>("updateButton")->isEnabled());
        QCOMPARE(child<QLabel>("updateToVersionLabel")->text(), QString("URL:"));
        // The keys land behind the existing text, so the line ends in "p.mrpackx " and the setting
        // in "p.mrpackx". Typing alone stores the address, trimmed, with no button pressed.
        QTest::keyClicks(child<QLineEdit>("urlLine"), "x ");
        QCOMPARE(m_instance->settings()->get("ManagedPackURL").toString(), QString("https://a.invalid/p.mrpackx"));
        // A local pack has no version list to ask for, so the platform's API must stay untouched.
        QVERIFY(m_fixture->requestsTo("/v2/").isEmpty());
    }

    // The stored version name "1.2" plays no part in finding the installed file: the stored id
    // "701" is matched with the file's number. Unlike Modrinth's, these changelogs are separate
    // requests, one per file, so a reply can arrive after the selection has moved on.
    void curseForgeMarksByFileIdAndFetchesEachChangelog()
    {
        makeInstance(managed("flame", "77", "701", "1.2"));
        m_curseForge->serveFiles(77, {CurseForgeFixtures::file(702, 77, "2024-03-01T00:00:00Z"),
                                      CurseForgeFixtures::file(701, 77, "2024-02-01T00:00:00Z")});
        m_curseForge->serveData("GET", "/mods/77/files/702/changelog", QString("<b>newest</b>"));
        // Delayed by half a second so that this reply is still on its way when the test goes back
        // to the newest file.
        m_curseForge->serve("GET", "/mods/77/files/701/changelog",
                            Response::ok(CurseForgeFixtures::data(QString("<i>late</i>"))).delayed(500));
        openPage("flame");
        auto* browser = child<QTextBrowser>("changelogTextBrowser");
        QTRY_COMPARE_WITH_TIMEOUT(entries().size(), 2, 5000);
        QVERIFY(!entries().at(0).endsWith("(Current)"));
        QVERIFY(entries().at(1).endsWith(" (Current)"));
        QCOMPARE(child<QComboBox>("versionsComboBox")->itemData(0).toInt(), 702);
        QTRY_COMPARE_WITH_TIMEOUT(browser->toPlainText(), QString("newest"), 5000);

        // The older file's slow changelog is dropped once the newest is chosen again.
        child<QComboBox>("versionsComboBox")->setCurrentIndex(1);
        // The browser is emptied as soon as another file is chosen, so the previous file's
        // changelog does not stand under the new selection while its own is loading.
        QCOMPARE(browser->toPlainText(), QString());
        child<QComboBox>("versionsComboBox")->setCurrentIndex(0);
        QTRY_COMPARE_WITH_TIMEOUT(browser->toPlainText(), QString("newest"), 5000);
        // Longer than the 500 ms delay, so the late reply has had time to arrive and would have
        // overwritten the text by now.
        QTest::qWait(700);
        QCOMPARE(browser->toPlainText(), QString("newest"));
    }

    // The reply comes after 300 ms, but the page is destroyed right after the request starts. The
    // real check is the 600 ms wait: the reply is delivered during it, and a handler still using
    // the page would touch freed memory.
    void aPageGoneBeforeItsRepliesIsNotReached()
    {
        makeInstance(managed("flame", "77", "701", "1.2"));
        m_curseForge->serve(
            "GET", "/mods/77/files",
            Response::ok(CurseForgeFixtures::data(QJsonArray{CurseForgeFixtures::file(702, 77, "2024")})).delayed(300));
        openPage("flame");
        m_page.reset();
        QTest::qWait(600);
        QVERIFY(!m_page);
    }

    // The address points at the loopback server, where no route was set up for it. A local pack
    // has no version to name, so the message uses the file name from the address,
    // "missing.mrpack".
    void aFailedUpdateSaysSoAndKeepsTheInstance()
    {
        makeInstance({{"ManagedPack", true},
                      {"ManagedPackType", "modrinth"},
                      {"ManagedPackVersionName", "1.2"},
                      {"ManagedPackURL", m_fixture->server().url("/missing.mrpack").toString()},
                      {"name", "Local"}});
        m_fixture->cache().addBase("general", m_fixture->dir() + "/cache/general");
        InstanceList instances(m_data->globalSettings(), m_data->instancesPath());
        loadInstancesHere(instances);
        ManagedPackPage::Services withList = services();
        withList.packs.instances = &instances;
        m_page.reset(ManagedPackPage::createPage(m_instance.get(), "modrinth", withList));
        m_page->opened();
        // Names of the entries in the instances folder before the update. The same list afterwards
        // shows that the failed update left no extra folder behind and removed none.
        const QStringList before = QDir(m_data->instancesPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Must exist before the click, since the update opens its message box later on. Two
        // answers are supplied although one box is expected, so a second box can be answered and
        // counted in the titles.
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
        child<QPushButton>("updateButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 1, 10000);
        // The wait above ends at the first box; this one leaves time for a second, which the exact
        // comparison of titles would catch.
        QTest::qWait(300);
        // One box, naming the file the update went to and what happened to it.
        QCOMPARE(answerer.titles(), QStringList{"Update Failed"});
        const QString text = answerer.texts().value(0);
        QVERIFY2(text.startsWith("The instance failed to update to pack version missing.mrpack. Please check launcher "
                                 "logs for more information.\n\n"),
                 qPrintable(text));
        QVERIFY2(text.contains("127.0.0.1 does not have what was asked for."), qPrintable(text));
        // The text may name the host, but the full address must not appear in it.
        QVERIFY2(!text.contains(m_fixture->server().url("/missing.mrpack").toString()), qPrintable(text));
        // A missing file is asked for once; it is not tried again.
        QCOMPARE(m_fixture->server().requestCount("/missing.mrpack"), 1);
        QCOMPARE(QDir(m_data->instancesPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(m_instance->name(), QString("Local"));
    }

    // A failed update to the chosen version is told once, naming that version and not the installed one; after
    // the player declined to try the download again, not at all.
    void aFailedUpdateIsToldOnceNamingTheChosenVersion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("happened");
        QTest::newRow("busy") << 503 << false << "127.0.0.1 is busy or having trouble; try again later.";
        QTest::newRow("a bad request") << 400 << false << "127.0.0.1 refused the request.";
        // The last column is not read in this row, because the test returns before the message is
        // checked.
        QTest::newRow("busy, retry declined") << 503 << true << "";
    }
    void aFailedUpdateIsToldOnceNamingTheChosenVersion()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(QString, happened);
        CountingRetryPrompt prompt;
        // Declared after the prompt and so run before it is destroyed. The network belongs to the
        // fixture and outlives this function, so it must not keep a pointer to a local object,
        // even when a failed check returns early.
        const auto forget = qScopeGuard([this] { m_fixture->net().prompt = nullptr; });
        makeInstance(managed("flame", "77", "701", "1.2"));
        QJsonObject newest = CurseForgeFixtures::file(702, 77, "2024-03-01T00:00:00Z");
        // Points the download at the loopback server, where the route below answers with the row's
        // status.
        newest["downloadUrl"] = m_fixture->server().url("/files/702/pack.zip").toString();
        m_curseForge->serveFiles(77, {newest, CurseForgeFixtures::file(701, 77, "2024-02-01T00:00:00Z")});
        m_curseForge->serveData("GET", "/mods/77/files/702/changelog", QString("newest"));
        m_curseForge->serveData("GET", "/mods/77/files/701/changelog", QString("installed"));
        m_fixture->server().route("GET", "/files/702/pack.zip", Response::withStatus(status, "<html>no</html>"));
        m_fixture->cache().addBase("general", m_fixture->dir() + "/cache/general");
        InstanceList instances(m_data->globalSettings(), m_data->instancesPath());
        loadInstancesHere(instances);
        ManagedPackPage::Services withList = services();
        withList.packs.instances = &instances;
        m_page.reset(ManagedPackPage::createPage(m_instance.get(), "flame", withList));
        m_page->opened();
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("updateButton")->isEnabled(), 5000);
        child<QComboBox>("versionsComboBox")->setCurrentIndex(0);
        QTRY_COMPARE_WITH_TIMEOUT(child<QTextBrowser>("changelogTextBrowser")->toPlainText(), QString("newest"), 5000);
        // Set after the list and the changelog have loaded, so the counter covers the download
        // alone.
        if (asked)
            m_fixture->net().prompt = &prompt;
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
        child<QPushButton>("updateButton")->click();
        // Waits for the request and not for a message box, because no box appears in the declined
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->server().requestCount("/files/702/pack.zip") > 0, 10000);
        QTest::qWait(500);
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        // Having declined the retry, the player already knows of the failure, so no box may
        // follow.
        if (asked) {
            QCOMPARE(answerer.titles(), QStringList());
            return;
        }
        QCOMPARE(answerer.titles(), QStringList{"Update Failed"});
        const QString text = answerer.texts().value(0);
        // "File 702" is the chosen file. The installed version is stored as "1.2", so a message
        // built from the instance's settings would fail here.
        QVERIFY2(text.startsWith("The instance failed to update to pack version File 702."), qPrintable(text));
        QVERIFY2(text.contains(happened), qPrintable(text));
        QVERIFY2(!text.contains("/files/702/pack.zip"), qPrintable(text));
    }

    // Picks the entry that is not selected by default. Both files get addresses of their own on
    // the loopback server, so the request counts tell which one the update went for: 701 once and
    // 702 not at all.
    void curseForgeUpdateFetchesTheChosenFile()
    {
        makeInstance(managed("flame", "77", "701", "1.2"));
        QJsonObject newest = CurseForgeFixtures::file(702, 77, "2024-03-01T00:00:00Z");
        newest["downloadUrl"] = m_fixture->server().url("/files/702/pack.zip").toString();
        QJsonObject installed = CurseForgeFixtures::file(701, 77, "2024-02-01T00:00:00Z");
        installed["downloadUrl"] = m_fixture->server().url("/files/701/pack.zip").toString();
        m_curseForge->serveFiles(77, {newest, installed});
        m_fixture->cache().addBase("general", m_fixture->dir() + "/cache/general");
        InstanceList instances(m_data->globalSettings(), m_data->instancesPath());
        loadInstancesHere(instances);
        ManagedPackPage::Services withList = services();
        withList.packs.instances = &instances;
        m_page.reset(ManagedPackPage::createPage(m_instance.get(), "flame", withList));
        m_page->opened();
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("updateButton")->isEnabled(), 5000);
        child<QComboBox>("versionsComboBox")->setCurrentIndex(1);
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
        child<QPushButton>("updateButton")->click();
        // The file is not there: the update fails, told by one box.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(answerer.titles(), QStringList{"Update Failed"});
        QCOMPARE(m_fixture->server().requestCount("/files/701/pack.zip"), 1);
        QCOMPARE(m_fixture->server().requestCount("/files/702/pack.zip"), 0);
        QCOMPARE(m_instance->name(), QString("My Pack 1.2"));
    }

    void changelogLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web address") << "https://example.invalid/a"
                                     << "https://example.invalid/a";
        QTest::newRow("file address") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("other scheme") << "ftp://example.invalid/a"
                                      << "";
        QTest::newRow("redirect to web") << "/linkout?remoteUrl=https%253A%252F%252Fexample.invalid%252Fb%253Fq%253D1"
                                         << "https://example.invalid/b?q=1";
        // The scheme is judged after the redirect is unwrapped, so a file address inside it is
        // refused just like a direct one.
        QTest::newRow("redirect to file") << "/linkout?remoteUrl=file%253A%252F%252F%252Fetc%252Fpasswd"
                                          << "";
        // The target is taken from "remoteUrl"; another parameter holding a web address does not
        // count.
        QTest::newRow("relative without redirect") << "/linkout?target=https%3A%2F%2Fexample.invalid"
                                                   << "";
    }
    void changelogLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        makeInstance({{"ManagedPack", true}, {"ManagedPackType", "modrinth"}});
        openPage("modrinth");
        RecordingUrlHandler handler;
        // Emitting the signal replaces a mouse click on laid-out text. The page reacts within the
        // emit, so the result can be compared without a wait.
        emit child<QTextBrowser>("changelogTextBrowser")->anchorClicked(QUrl(link));
        QCOMPARE(handler.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // The stored version is replaced where it occurs in the name: "My Pack 1.2" with "1.2" stored
    // becomes "My Pack 1.3". If it does not occur, or none is stored, the name stays as the player
    // has it.
    void renamingFollowsTheVersion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("version in the name") << "My Pack 1.2"
                                             << "1.2"
                                             << "My Pack 1.3";
        QTest::newRow("no version in the name") << "My Pack"
                                                << "1.2"
                                                << "My Pack";
        QTest::newRow("no stored version") << "My Pack"
                                           << ""
                                           << "My Pack";
    }
    void renamingFollowsTheVersion()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, renamed);
        QCOMPARE(ManagedPackPage::renamedForVersion(name, stored, "1.3"), renamed);
    }
};

// The classes with Q_OBJECT are defined in this source file and not in a header, so the moc file
// has to be included here, after their definitions.
QUILL_GUI_TEST(ManagedPackPageTest)
#include "ManagedPackPageTest.moc"
