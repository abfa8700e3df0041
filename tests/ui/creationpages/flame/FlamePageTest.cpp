/*
 * Runs the CurseForge page inside a complete NewInstanceDialog against a loopback HTTP server, and
 * checks the requests that arrive, what the widgets show and which task the dialog hands out.
 * Before each test, init() builds the whole stack and leaves the page open with two packs listed.
 * A test then swaps in other replies if it needs them, selects a row and polls for the outcome.
 * Replies arrive through the event loop, so results are awaited with a timeout, while fixed waits
 * are there to give an unwanted request or late reply the chance to show itself.
 */
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTextBrowser>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "InstanceFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "meta/MetaContext.h"
#include "modpacks/import/InstanceImportTask.h"
#include "ui/creationpages/PackListModel.h"
#include "ui/creationpages/flame/FlamePage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Records what the page hands to the desktop's URL handler.
class RecordingBrowser : public QObject
{
    Q_OBJECT
public:
    // Handlers are set per scheme for the whole process and call the slot by its name, so open
    // must stay a slot taking one QUrl. The file scheme is caught too, so a wrongly opened file
    // link is recorded instead of reaching the desktop.
    RecordingBrowser()
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Withdraws the handlers, because they would otherwise outlast the one test that wants them.
    ~RecordingBrowser() override
    {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_DISABLE_COPY_MOVE(RecordingBrowser)
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};
}  // namespace

// The CurseForge page of the new-instance dialog: when the dialog offers it, how typing searches, what it
// lists and suggests for a chosen version, and how the description arrives.
class FlamePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResourceDownloadFixture> m_fixture;
    // The members below lean on the ones above: the fake answers through the fixture's server, the
    // metadata uses its network, and the dialog is given the settings, metadata and icons.
    // cleanup() resets them in reverse.
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<IconList> m_icons;
    // Not renewed by init(), so an icon installed by one test is still in this directory for the
    // tests after it.
    QTemporaryDir m_iconsDir;
    std::unique_ptr<NewInstanceDialog> m_dialog;

    // Null when the dialog doesn't offer the page. The helpers below use the result unchecked, so
    // they may be called only while the page exists.
    FlamePage* page() const { return dynamic_cast<FlamePage*>(m_dialog->container()->getPage("flame")); }
    QListView* view() const { return page()->findChild<QListView*>("packView"); }
    QComboBox* versionBox() const { return page()->findChild<QComboBox*>("versionSelectionBox"); }
    QTextBrowser* description() const { return page()->findChild<QTextBrowser*>("packDescription"); }
    QStringList versionItems() const
    {
        QStringList items;
        for (int i = 0; i < versionBox()->count(); ++i)
            items << versionBox()->itemText(i);
        return items;
    }
    // Counts from the start of the server and so includes the search that filled the list in
    // init(). Tests compare with a count taken beforehand.
    int searches() { return int(m_fixture->requestsTo("/v1/mods/search").size()); }
    // The view reports a change only when the row differs from the current one, so selecting the
    // same row twice does nothing the second time.
    void select(int row) { view()->setCurrentIndex(view()->model()->index(row, 0)); }
    // Encodes a real image, since the logo has to decode before it can become an icon.
    static QByteArray pngBytes()
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // The logo address points at the loopback server, where init() serves the image. The title
    // matters as well: pack 1 gets logo1.png, which matches the icon key curseforge_logo1 expected
    // later.
    QJsonObject pack(int id)
    {
        QJsonObject project = CurseForgeFixtures::project(id, QString("pack%1").arg(id), QString("Pack %1").arg(id));
        project["logo"] =
            QJsonObject{{"title", QString("logo%1.png").arg(id)},
                        {"thumbnailUrl", m_fixture->server().url(QString("/logo%1.png").arg(id)).toString()}};
        return project;
    }
    // The .invalid domain is reserved and never resolves, so a download started by mistake would
    // reach no host. File 11 gets the address ending in /files/11/pack.zip, which tells the
    // versions apart.
    QJsonObject packFile(int fileId, int projectId)
    {
        QJsonObject file = CurseForgeFixtures::file(fileId, projectId, "2024-01-10");
        file["downloadUrl"] = QString("https://edge.forgecdn.invalid/files/%1/pack.zip").arg(fileId);
        return file;
    }
    // Replaces the dialog; the new one is built before the old one is destroyed. The capabilities
    // decide which pages are offered.
    void makeDialog(int capabilities)
    {
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, m_icons.get(), m_data->globalSettings()},
            NewInstancePages::standard(capabilities, m_fixture->net(), *m_metadata), QString());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<ResourceDownloadFixture>();
        // A failed check in init() makes Qt Test skip the test function, so the tests can rely on
        // everything set up here.
        QVERIFY(m_fixture->started());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(m_fixture->server());
        m_curseForge->install(m_fixture->net(), &m_fixture->settings());
        m_fixture->cache().addBase("FlamePacks", m_fixture->dir() + "/cache/FlamePacks");
        m_data = std::make_unique<InstanceFixture>();
        m_data->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_metadata = std::make_unique<Meta::Context>(m_fixture->net());
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_iconsDir.filePath("icons"));
        // The replies must be in place before the page is selected, because opening it starts a
        // search without any typing.
        m_curseForge->serveSearch({pack(1), pack(2)});
        for (int id : {1, 2}) {
            // Pack 1 gets files 11 and 10, pack 2 gets 21 and 20. The order counts: the version
            // box lists them as served, and its first entry is the one suggested.
            m_curseForge->serveFiles(id, {packFile(id * 10 + 1, id), packFile(id * 10, id)});
            m_curseForge->serveDescription(id, QString("<p>long text %1</p>").arg(id));
            m_fixture->server().route("GET", QString("/logo%1.png").arg(id), Response::ok(pngBytes()));
        }
        makeDialog(NewInstancePages::CurseForgeCapability);
        QVERIFY(page());
        m_dialog->container()->selectPage("flame");
        // From here row 0 is pack 1 and row 1 is pack 2, which the tests take for granted.
        QVERIFY(QTest::qWaitFor([this] { return view()->model()->rowCount() == 2; }, 5000));
    }
    void cleanup()
    {
        // Users go before what they use: the dialog first, the fixture with the server and network
        // last.
        m_dialog.reset();
        m_icons.reset();
        m_metadata.reset();
        m_data.reset();
        m_curseForge.reset();
        m_fixture.reset();
    }

    void offeredOnlyWithTheCapability()
    {
        QCOMPARE(page()->displayName(), QString("CurseForge"));
        QCOMPARE(page()->helpPage(), QString("Flame-platform"));
        makeDialog(0);
        // Asks the container directly, since page() would be null here. The Modrinth page checked
        // next shows that the dialog still has pages and lacks just this one.
        QVERIFY(!m_dialog->container()->getPage("flame"));
        QVERIFY(m_dialog->container()->getPage("modrinth"));
    }

    void typingSearchesOnceAfterThePause()
    {
        auto* edit = page()->findChild<QLineEdit*>("searchEdit");
        const int before = searches();
        // Keys come 20 ms apart, much closer than the pause, so five letters must lead to one
        // search and not five.
        QTest::keyClicks(edit, "skyba", Qt::NoModifier, 20);
        QElapsedTimer sinceLastKey;
        sinceLastKey.start();
        QCOMPARE(searches(), before);
        QTRY_COMPARE_WITH_TIMEOUT(searches(), before + 1, 3000);
        // The clock starts after the last key was handled, so it may read slightly less than the
        // real gap. Only a lower bound is checked, because a slow machine may take longer.
        QVERIFY(sinceLastKey.elapsed() >= 340);
        // Gives a second search, left over from an earlier key, time to arrive and fail the count.
        QTest::qWait(400);
        QCOMPARE(searches(), before + 1);
        QCOMPARE(FakeCurseForgeApi::queryValue(m_fixture->requestsTo("/v1/mods/search").last(), "searchFilter"),
                 QString("skyba"));
        // Return searches at once.
        QTest::keyClick(edit, 'x');
        QTest::keyClick(edit, Qt::Key_Return);
        // Nothing has waited since the key press, so a job running now was started by Return
        // itself and not by the pause running out.
        QVERIFY(qobject_cast<PackListModel*>(view()->model())->runningJob());
        QTRY_COMPARE_WITH_TIMEOUT(searches(), before + 2, 3000);
        QCOMPARE(FakeCurseForgeApi::queryValue(m_fixture->requestsTo("/v1/mods/search").last(), "searchFilter"),
                 QString("skybax"));
    }

    void choosingAVersionSuggestsATrustedImportWithTheLogo()
    {
        select(0);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->instName(), QString("Pack 1"), 5000);
        // The logo reaches the dialog once cached; accepting installs it under the page's key.
        QTest::qWait(300);
        m_dialog->accept();
        QCOMPARE(m_dialog->iconKey(), QString("curseforge_logo1"));
        // extractTask() gives the task away, so the caller must own and delete it.
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* import = dynamic_cast<InstanceImportTask*>(task.get());
        QVERIFY(import);
        QVERIFY(import->trustedSource());
        QCOMPARE(import->extraInfo().value("pack_id"), QString("1"));
        // No version was picked by hand: 11 is the first file served for pack 1.
        QCOMPARE(import->extraInfo().value("pack_version_id"), QString("11"));
        QCOMPARE(import->sourceUrl(), QUrl("https://edge.forgecdn.invalid/files/11/pack.zip"));
    }

    void chosenVersionIsTheOneShownAfterFiltering()
    {
        // Only the older file is for Forge: the box's first entry is the second stored version.
        QJsonObject forge = packFile(20, 2);
        forge["gameVersions"] = QJsonArray{"1.20.1", "Forge"};
        // Replaces the reply from init(). This and the loader filter must be set before the row is
        // selected, as selecting is what lists the versions.
        m_curseForge->serveFiles(2, {packFile(21, 2), forge});
        page()->findChild<ModFilterWidget*>()->getFilter()->loaders = ModPlatform::Forge;
        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->instName().isEmpty(), 5000);
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* import = dynamic_cast<InstanceImportTask*>(task.get());
        QVERIFY(import);
        // Applying the box's index 0 to the stored list would give 21. Getting 20 shows that the
        // entry leads to its own version.
        QCOMPARE(import->extraInfo().value("pack_version_id"), QString("20"));
    }

    void allVersionsFilteredOutWithdrawTheSuggestion()
    {
        select(0);
        // A suggestion for pack 1 must exist first, or there would be nothing to withdraw.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->instName().isEmpty(), 5000);
        page()->findChild<ModFilterWidget*>()->getFilter()->loaders = ModPlatform::Forge;
        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(versionItems(), QStringList{"No version is available!"}, 5000);
        QTest::qWait(50);
        QVERIFY(!std::unique_ptr<InstanceTask>(m_dialog->extractTask()));
    }

    void storedVersionsAreListedWithoutARequest()
    {
        select(0);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 2, 5000);
        // When the list comes straight from the reply, its first entry is not the bare file name.
        // Listed again from the stored versions, the entries read File 11 and File 10, as checked
        // at the end.
        QVERIFY(versionItems().first() != "File 11");
        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(versionBox()->count(), 2, 5000);
        // Taken after pack 1 was loaded once, so any further request for its files would raise the
        // count.
        const int before = int(m_fixture->requestsTo("/v1/mods/1/files").size());
        select(0);
        QTest::qWait(100);
        QCOMPARE(int(m_fixture->requestsTo("/v1/mods/1/files").size()), before);
        QCOMPARE(versionItems(), (QStringList{"File 11", "File 10"}));
    }

    void aLateDescriptionOfAnotherPackIsDropped()
    {
        m_curseForge->serve("GET", "/mods/1/description",
                            Response::ok(CurseForgeFixtures::data(QString("<p>late one</p>"))).delayed(600));
        select(0);
        // Lets the request for pack 1 go out, so its reply is still on the way when pack 2 is
        // chosen.
        QTest::qWait(100);
        select(1);
        QTRY_VERIFY_WITH_TIMEOUT(description()->toPlainText().contains("long text 2"), 5000);
        // Outlasts the 600 ms delay of the first reply, which has by then arrived and must have
        // changed nothing.
        QTest::qWait(900);
        QVERIFY(description()->toPlainText().contains("long text 2"));
        QVERIFY(!description()->toPlainText().contains("late one"));
        // The served description has no such text, so the page must have added it around the
        // description.
        QVERIFY(description()->toHtml().contains("Issues:"));
    }

    void aReplyAfterThePageIsGoneReachesNothing()
    {
        m_curseForge->serve("GET", "/mods/1/description",
                            Response::ok(CurseForgeFixtures::data(QString("<p>late</p>"))).delayed(300));
        m_curseForge->serve("GET", "/mods/1/files",
                            Response::ok(CurseForgeFixtures::data(QJsonArray{packFile(11, 1)})).delayed(300));
        select(0);
        // Long enough for the requests to leave, too short for the 300 ms replies. The page is
        // then destroyed with both outstanding, and the test passes if their arrival does no harm.
        QTest::qWait(50);
        m_dialog.reset();
        QTest::qWait(600);
        QVERIFY(!m_dialog);
    }

    void descriptionOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("web") << "https://www.curseforge.invalid/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "/linkout?remoteUrl=x" << false;
    }
    void descriptionOpensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        RecordingBrowser browser;
        // Emitting the signal stands in for a click, so no pack has to be selected and no link has
        // to be rendered.
        emit description()->anchorClicked(QUrl(link));
        QCOMPARE(browser.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>());
    }

    void aFailedVersionRequestIsShown()
    {
        m_curseForge->serve("GET", "/mods/2/files", Response::withStatus(500));
        // Must exist before the row is selected, so that it is ready to answer the error box when
        // that appears.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        select(1);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 1, 5000);
        QCOMPARE(answerer.titles().first(), QString("Error"));
        // A failure leaves the box empty, without even the entry shown when the filter removes
        // every version.
        QCOMPARE(versionBox()->count(), 0);
    }
};

// The moc include below is needed because classes with Q_OBJECT are defined in this source file.
QUILL_GUI_TEST(FlamePageTest)
#include "FlamePageTest.moc"
