/*
 * Drives the pack page inside a real new-instance dialog against a loopback HTTP server, then
 * checks which requests arrived and which install task the dialog gives out. The dialog, its
 * metadata, its settings and the server are built afresh by init() and taken down by cleanup()
 * around every test. A test sets its routes first, then opens the page and picks a pack, and polls
 * for the outcome because replies come in through the event loop. Casting the extracted task to a
 * concrete type tells a single-archive pack from one served by a build list.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

#include "CountingRetryPrompt.h"
#include "InstanceFixture.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "meta/MetaContext.h"
#include "modpacks/technic/SingleZipPackInstallTask.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "modplatform/technic/TechnicHosts.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/technic/TechnicPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

using Response = LoopbackHttpServer::Response;

// The Technic page of the new-instance dialog: when it searches, and which install it suggests for the
// chosen pack and version.
class TechnicPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    // Declared last because it is built from the settings, network context and metadata held
    // above. Implicit destruction would then take it down first, in the same order as cleanup().
    std::unique_ptr<NewInstanceDialog> m_dialog;

    LoopbackHttpServer* server() { return m_net->server(); }
    // The cast gives null when the container has no such page or one of another type. init()
    // checks this once, so widget() can dereference the result.
    TechnicPage* page() const { return dynamic_cast<TechnicPage*>(m_dialog->container()->getPage("technic")); }
    template <typename T>
    T* widget(const QString& name) const
    {
        // Finds a child by object name at any depth and gives null when name or type does not fit.
        // The object names on the page are therefore part of what these tests depend on.
        return page()->findChild<T*>(name);
    }
    // Items come back in the order of the box, so a comparison checks the sorting as well as the
    // content.
    QStringList versions() const
    {
        QStringList items;
        auto* box = widget<QComboBox>("versionSelectionBox");
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    void serveTrending(const QString& slug)
    {
        // The shown name is the slug in upper case, so "tekkit" is listed as "TEKKIT", which is
        // the name the failure message has to use. The icon address is the string "null", not a
        // JSON null.
        const QJsonObject pack{{"slug", slug}, {"name", slug.toUpper()}, {"iconUrl", "null"}};
        server()->route("GET", "/api/trending",
                        Response::ok(QJsonDocument(QJsonObject{{"modpacks", QJsonArray{pack}}}).toJson()));
    }
    // Opens the page, waits for its list and selects the first pack.
    bool selectFirstPack()
    {
        m_dialog->container()->selectPage("technic");
        auto* view = widget<QListView>("packView");
        // The wait runs the event loop so the reply can arrive. The outcome is returned rather
        // than checked here, so that a QVERIFY in the test itself ends the test.
        if (!QTest::qWaitFor([view] { return view->model()->rowCount() > 0; }, 5000))
            return false;
        // Making the row current is what sets off the request for the details of the pack, so the
        // route for them must be in place before this call.
        view->setCurrentIndex(view->model()->index(0, 0));
        return true;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("TechnicPacks", m_net->dir()->filePath("cache/TechnicPacks"));
        // Set before the dialog exists, so that even the first request of the page goes to the
        // loopback server.
        m_net->context()->apiHosts().setBase(Technic::apiServiceName, server()->url("/api/").toString());
        m_data = std::make_unique<InstanceFixture>();
        m_data->globalSettings()->registerSetting("NewInstanceGeometry", "");
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, nullptr, m_data->globalSettings()},
            NewInstancePages::standard(0, *m_net->context(), *m_metadata), QString());
        // When a check in init() fails, Qt Test does not run the test function, so no test goes on
        // with a missing page.
        QVERIFY(page());
    }
    void cleanup()
    {
        // Reverse order of init(): the dialog uses the settings, metadata and network context, and
        // the metadata uses the network context. The resets are explicit because one test object
        // serves all the test functions.
        m_dialog.reset();
        m_metadata.reset();
        m_data.reset();
        m_net.reset();
    }

    void typingSearchesOnceAfterThePause()
    {
        serveTrending("tekkit");
        server()->route("GET", "/api/search", Response::ok("{\"modpacks\":[]}"));
        m_dialog->container()->selectPage("technic");
        // Waits for the opening list first, so that the search counts below come from typing
        // alone.
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/api/trending"), 1, 5000);
        QTest::keyClicks(widget<QLineEdit>("searchEdit"), "abc");
        // Three keys were typed, and 250 ms later no search may have gone out. A search for each
        // key, or too short a pause, would show up in the next check.
        QTest::qWait(250);
        QCOMPARE(server()->requestCount("/api/search"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/api/search"), 1, 2000);
        QCOMPARE(QUrlQuery(server()->requests().last().query).queryItemValue("q"), QString("abc"));
        // Leaves time for a late second search, which a timer per key instead of one restarted
        // timer would cause.
        QTest::qWait(400);
        QCOMPARE(server()->requestCount("/api/search"), 1);
        // Return searches at once.
        QTest::keyClicks(widget<QLineEdit>("searchEdit"), "d");
        QTest::keyClick(widget<QLineEdit>("searchEdit"), Qt::Key_Return);
        // The limit of 200 ms is shorter than the 250 ms that passed above without a search, so
        // the pause after typing cannot account for this request.
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/api/search"), 2, 200);
    }

    void aSingleArchivePackSuggestsItsArchive()
    {
        serveTrending("tekkit");
        server()->route("GET", "/api/modpack/tekkit",
                        Response::ok(QJsonDocument(QJsonObject{{"url", "https://cdn.example/tekkit.zip"},
                                                               {"minecraft", "1.12.2"},
                                                               {"version", "1.2.3"},
                                                               {"description", "<b>A pack</b>"}})
                                         .toJson()));
        QVERIFY(selectFirstPack());
        // The version appears once the details have been handled, so the task is not extracted too
        // early.
        QTRY_COMPARE_WITH_TIMEOUT(versions(), QStringList{"1.2.3"}, 5000);
        QCOMPARE(server()->requests().last().query, QString("build=orvidex"));
        // The test owns the task and destroys it without starting it, so the archive address is
        // never fetched.
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* single = dynamic_cast<Technic::SingleZipPackInstallTask*>(task.get());
        QVERIFY(single);
        QCOMPARE(single->sourceUrl(), QUrl("https://cdn.example/tekkit.zip"));
        QCOMPARE(single->minecraftVersion(), QString("1.12.2"));
        QCOMPARE(single->version(), QString("1.2.3"));
    }

    // A pack whose details fail to come is told once: by the question whether to try again, or else by one box
    // naming the pack and what happened, in the player's words.
    void aFailedPackLookUpIsToldOnce_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("busy") << false
                              << QStringList{
                                     "Could not load the details of TEKKIT: 127.0.0.1 is busy or having "
                                     "trouble; try again later."};
        // With a prompt installed the question is the one notice, so no message box text is
        // expected.
        QTest::newRow("busy, retry declined") << true << QStringList{};
    }
    void aFailedPackLookUpIsToldOnce()
    {
        QFETCH(bool, asked);
        QFETCH(QStringList, texts);
        CountingRetryPrompt prompt;
        // The context outlives this function but the prompt does not. The guard also runs when a
        // failed check returns early, and as it is declared after the prompt it clears the pointer
        // before the prompt is destroyed.
        const auto forget = qScopeGuard([this] { m_net->context()->prompt = nullptr; });
        serveTrending("tekkit");
        server()->route("GET", "/api/modpack/tekkit", Response::withStatus(503, "<html>busy</html>"));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        m_dialog->container()->selectPage("technic");
        auto* view = widget<QListView>("packView");
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() > 0, 5000);
        // Installed only after the list has arrived, so the count covers the details request and
        // not the one for the list.
        if (asked)
            m_net->context()->prompt = &prompt;
        view->setCurrentIndex(view->model()->index(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/api/modpack/tekkit") > 0, 5000);
        // Gives a second question or box time to appear, since the checks below are about exact
        // numbers.
        QTest::qWait(300);
        QCOMPARE(prompt.asked, asked ? 1 : 0);
        QCOMPARE(answerer.texts(), texts);
    }

    void aSolderPackOffersItsBuildsRecommendedFirst()
    {
        serveTrending("sol");
        // A null "url" together with a "solder" address makes this a pack with builds. The address
        // ends in two slashes on purpose: the build list is still requested at
        // /solder/modpack/sol, and the task reports /solder.
        server()->route("GET", "/api/modpack/sol",
                        Response::ok(QJsonDocument(QJsonObject{{"url", QJsonValue::Null},
                                                               {"solder", server()->url("/solder//").toString()},
                                                               {"minecraft", "1.7.10"},
                                                               {"version", "a"}})
                                         .toJson()));
        server()->route("GET", "/solder/modpack/sol",
                        Response::ok("{\"recommended\":\"b\",\"latest\":\"c\",\"builds\":[\"a\",\"b\",\"c\"]}"));
        QVERIFY(selectFirstPack());
        // The reply lists a, b, c and the box shows c, b, a. The selected entry is "b", the
        // recommended build, and neither "c", the latest, nor "a", the version named in the
        // details.
        QTRY_COMPARE_WITH_TIMEOUT(versions(), (QStringList{"c", "b", "a"}), 5000);
        QCOMPARE(widget<QComboBox>("versionSelectionBox")->currentText(), QString("b"));
        QCOMPARE(server()->requestCount("/solder/modpack/sol"), 1);
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* solder = dynamic_cast<Technic::SolderPackInstallTask*>(task.get());
        QVERIFY(solder);
        QCOMPARE(solder->solderUrl(), server()->url("/solder"));
        // The task follows the selection in the box, while its Minecraft version comes from the
        // details reply, as the build list has none.
        QCOMPARE(solder->version(), QString("b"));
        QCOMPARE(solder->pack(), QString("sol"));
        QCOMPARE(solder->minecraftVersion(), QString("1.7.10"));
    }
};

QUILL_TEST(TechnicPageTest)
#include "TechnicPageTest.moc"
