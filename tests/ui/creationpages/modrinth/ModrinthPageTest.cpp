/*
 * Opens a real new-instance dialog against a loopback server and works its Modrinth page through
 * the child widgets, found by object name. init() serves a search with two packs, their details
 * and one version each, then opens the page and waits for both rows. Most tests then select a row
 * or type a text and read the outcome from the version box, the dialog's suggested name and task,
 * or the request log. The last two call static helpers of the page and compare only the text these
 * return.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "InstanceFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "meta/MetaContext.h"
#include "modpacks/import/InstanceImportTask.h"
#include "ui/creationpages/modrinth/ModrinthPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"

// The Modrinth page of the new-instance dialog: what it asks for a selected pack, how it lists versions,
// what it suggests, and how it writes a pack's description.
class ModrinthPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResourceDownloadFixture> m_fixture;
    // This and the two members below are declared in the order they are built, so the dialog is
    // destroyed before the settings, metadata and network it was given.
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<NewInstanceDialog> m_dialog;

    // Gives null when the page is absent or of another type. init() checks this once, and the
    // helpers below rely on it.
    ModrinthPage* page() const { return dynamic_cast<ModrinthPage*>(m_dialog->container()->getPage("modrinth")); }
    QListView* view() const { return page()->findChild<QListView*>("packView"); }
    QComboBox* versionBox() const { return page()->findChild<QComboBox*>("versionSelectionBox"); }
    QStringList versionItems() const
    {
        QStringList items;
        for (int i = 0; i < versionBox()->count(); ++i)
            items << versionBox()->itemText(i);
        return items;
    }
    // Counts by the start of the path, so the number for a project includes the requests for its
    // versions.
    int requests(const QString& path) { return int(m_fixture->requestsTo(path).size()); }
    // Changes the view's current row, so the page reacts through the view as it would for a
    // player.
    void select(int row) { view()->setCurrentIndex(view()->model()->index(row, 0)); }
    // For "p0" this serves a project titled "Pack p0" with one version, "p0v", named "Release" and
    // numbered 1.2. The search hit for the same pack is called "Project 0", so a name shows
    // whether it came from the hit or from the details.
    void servePack(const QString& id)
    {
        QJsonObject project = ModrinthFixtures::project(id, id + "-slug", "Pack " + id);
        project["icon_url"] = QString();
        m_fixture->modrinth.serveProject(project);
        QJsonObject release = ModrinthFixtures::version(id + "v", id, "2024-01-10");
        release["name"] = "Release";
        release["version_number"] = "1.2";
        m_fixture->modrinth.serveProjectVersions(id, QJsonArray{release});
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<ResourceDownloadFixture>();
        QVERIFY(m_fixture->started());
        m_fixture->cache().addBase("ModrinthModpacks", m_fixture->dir() + "/cache/ModrinthModpacks");
        m_data = std::make_unique<InstanceFixture>();
        // Registered before the dialog is made, since the dialog receives this settings object.
        m_data->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_metadata = std::make_unique<Meta::Context>(m_fixture->net());
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, nullptr, m_data->globalSettings()},
            NewInstancePages::standard(0, m_fixture->net(), *m_metadata), QString());
        QVERIFY(page());
        QJsonArray hits = ResourceDownloadFixture::hits(0, 2);
        m_fixture->modrinth.serveSearch(hits);
        servePack("p0");
        servePack("p1");
        // The replies are in place by now, because opening the page sends the first search.
        m_dialog->container()->selectPage("modrinth");
        QVERIFY(QTest::qWaitFor([this] { return view()->model()->rowCount() == 2; }, 5000));
    }
    void cleanup()
    {
        // The reverse of the order in init(): what was built on the others goes first.
        m_dialog.reset();
        m_metadata.reset();
        m_data.reset();
        m_fixture.reset();
    }

    void selectionLoadsDetailsAndVersionsOnce()
    {
        select(0);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 1, 5000);
        QTest::qWait(50);
        QCOMPARE(requests("/v2/project/p0/version"), 1);
        // The project count includes the version request, which is taken off to leave the one
        // request for the details.
        QCOMPARE(requests("/v2/project/p0") - requests("/v2/project/p0/version"), 1);
        // Freshly loaded versions carry their full label.
        QVERIFY(versionItems().first().startsWith("Release"));
        // Only the difference from the short stored label is checked, not the exact wording.
        QVERIFY(versionItems().first() != "Release - 1.2");

        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 1, 5000);
        // Counts the requests to every path, so going back to the first pack may ask for nothing
        // at all.
        const int before = int(m_fixture->server().requests().size());
        select(0);
        QTest::qWait(100);
        QCOMPARE(int(m_fixture->server().requests().size()), before);
        // On the second visit the items are built from the stored versions and carry the short
        // label.
        QCOMPARE(versionItems(), QStringList{"Release - 1.2"});
    }

    void choosingAVersionSuggestsATrustedImport()
    {
        select(0);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 1, 5000);
        // "Pack p0" comes from the project details, not from the search hit, so this also waits
        // until those have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->instName().startsWith("Pack p0"), 5000);
        // The caller owns the extracted task, hence the unique_ptr; the cast below only borrows
        // it.
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* import = dynamic_cast<InstanceImportTask*>(task.get());
        QVERIFY(import);
        QVERIFY(import->trustedSource());
        QCOMPARE(import->extraInfo().value("pack_id"), QString("p0"));
        QCOMPARE(import->extraInfo().value("pack_version_id"), QString("p0v"));
        QCOMPARE(import->sourceUrl(), QUrl("https://cdn.modrinth.invalid/data/x/p0v.jar"));
    }

    void typingSearchesAndWithdrawsTheSuggestion()
    {
        select(0);
        // There must be a suggestion first, or finding none after typing would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->instName().isEmpty(), 5000);
        auto* edit = page()->findChild<QLineEdit*>("searchEdit");
        const int before = requests("/v2/search");
        QTest::keyClicks(edit, "sky");
        // Typing is followed by a delay: after 200 ms nothing has been sent, and the three keys
        // then lead to a single request for "sky".
        QTest::qWait(200);
        QCOMPARE(requests("/v2/search"), before);
        QTRY_COMPARE_WITH_TIMEOUT(requests("/v2/search"), before + 1, 2000);
        QCOMPARE(FakeModrinthApi::queryValue(m_fixture->requestsTo("/v2/search").last(), "query"), QString("sky"));
        // Typing has withdrawn the suggestion, so no task comes back. The unique_ptr would free
        // one if it did.
        QVERIFY(!std::unique_ptr<InstanceTask>(m_dialog->extractTask()));
        // Return searches at once.
        QTest::keyClicks(edit, "b");
        QTest::keyClick(edit, Qt::Key_Return);
        // Return has 300 ms to bring the request, against the 2000 ms allowed for the typing delay
        // above.
        QTRY_COMPARE_WITH_TIMEOUT(requests("/v2/search"), before + 2, 300);
        QCOMPARE(FakeModrinthApi::queryValue(m_fixture->requestsTo("/v2/search").last(), "query"), QString("skyb"));
    }

    void aFailedVersionRequestIsShown()
    {
        // Replaces the version reply that init() served for this pack. That is early enough, as
        // versions are asked for only on selection.
        m_fixture->modrinth.serve("GET", "/project/p1/version", LoopbackHttpServer::Response::withStatus(500));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 1, 5000);
        QCOMPARE(answerer.titles().first(), QString("Error"));
        // What was loaded and what happened, in the player's words.
        QCOMPARE(answerer.texts().first(),
                 QString("Could not load the versions of Project 1: 127.0.0.1 is busy or having trouble; try again "
                         "later."));
        QCOMPARE(versionBox()->count(), 0);
    }

    // The page, and the client it made, close while the version list waits for the pool to be read: the
    // reading runs with the client all the same.
    void closingThePageWhileVersionsAreReadIsSafe()
    {
        // Holds up the thread pool, so the reading of the version reply stays queued until
        // release().
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        select(0);
        // The request still goes out and is counted, because only the reading needs the pool.
        QTRY_COMPARE_WITH_TIMEOUT(requests("/v2/project/p0/version"), 1, 5000);
        // The answer arrives; its reading waits for a pool thread.
        QTest::qWait(500);
        // The dialog has to go before release(), so that the queued reading runs when the page no
        // longer exists. cleanup() then finds an empty pointer, and resetting that does nothing.
        m_dialog.reset();
        blocker.release();
        QTest::qWait(200);
        // Carries out pending deleteLater() calls here, so that any trouble they cause shows in
        // this test and not in a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(requests("/v2/project/p0/version"), 1);
    }

    void storedVersionLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("label");
        QTest::newRow("number in name") << "Pack 1.2 hotfix"
                                        << "1.2"
                                        << "Pack 1.2 hotfix";
        // The number is added only when the name does not contain it: "Release" with 1.2 becomes
        // "Release - 1.2", while "Pack 1.2 hotfix" stays as it is.
        QTest::newRow("number missing") << "Release"
                                        << "1.2"
                                        << "Release - 1.2";
    }
    void storedVersionLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, label);
        ModPlatform::IndexedVersion version;
        version.displayName = name;
        version.versionNumber = number;
        QCOMPARE(ModrinthPage::storedVersionLabel(version), label);
    }

    void descriptionEscapesAndQuotes()
    {
        ModPlatform::IndexedPack pack;
        pack.name = "<b>Pack</b>";
        // The quote inside the address would end the href value early and turn the rest into a new
        // attribute. It must come out as &quot;.
        pack.websiteUrl = "https://modrinth.invalid/x\" onclick=\"y";
        // The second author has no address and is expected as plain text after the comma, not as a
        // link.
        pack.authors = {{"Ann & Bo", "https://a.invalid"}, {"Cy", QString()}};
        pack.extraDataLoaded = true;
        pack.extraData.status = "archived";
        pack.extraData.donations = {{"1", "Ko-fi", "https://ko-fi.invalid/a"}, {"2", "Patreon", "https://p.invalid/b"}};
        pack.extraData.issuesUrl = "https://issues.invalid/";
        pack.extraData.discordUrl = "https://chat.invalid/";
        const QString html = ModrinthPage::descriptionHtml(pack);
        QVERIFY(html.startsWith(
            "<a href=\"https://modrinth.invalid/x&quot; onclick=&quot;y\">&lt;b&gt;Pack&lt;/b&gt;</a>"));
        QVERIFY(html.contains("<a href=\"https://a.invalid\">Ann &amp; Bo</a>, Cy"));
        QVERIFY(html.indexOf("<b>This project has been archived.") < html.indexOf("External links:"));
        QVERIFY(html.contains(
            "<a href=\"https://ko-fi.invalid/a\">Ko-fi</a>, <a href=\"https://p.invalid/b\">Patreon</a>"));
        QVERIFY(html.contains("- Issues: <a href=\"https://issues.invalid/\">https://issues.invalid/</a><br>"));
        QVERIFY(html.indexOf("Issues:") < html.indexOf("Discord:"));
        // No wiki address was set, and a link without an address gets no line of its own.
        QVERIFY(!html.contains("Wiki:"));
    }
};

QUILL_GUI_TEST(ModrinthPageTest)
#include "ModrinthPageTest.moc"
