/*
 * The tests drive the Technic search model against a loopback server and read the results back
 * through the model's own roles. init() points the Technic API base at that server, so a term
 * given to searchWithTerm() becomes a request there, and the answer becomes rows that names()
 * lists. Searches run asynchronously: a test calls settled() or polls before it looks at rows or
 * request counts. Several checks are about something that must not happen, such as a second
 * request or a late row, and wait a fixed time before they look. The last test needs no server and
 * checks the tool tip shortening alone.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "FixtureSettings.h"
#include "LoopbackTlsProxy.h"
#include "NetTestFixture.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/technic/TechnicListModel.h"
#include "modplatform/technic/TechnicHosts.h"
#include "settings/INISettingsObject.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Wraps the packs in the "modpacks" array that list answers carry. An empty list gives a valid
// answer with no rows, which suits tests that only count requests.
QByteArray packList(const QList<QJsonObject>& packs)
{
    QJsonArray array;
    for (const QJsonObject& pack : packs)
        array.append(pack);
    return QJsonDocument(QJsonObject{{"modpacks", array}}).toJson();
}
// A default-constructed QJsonValue is null, not undefined, so pack("x") writes "iconUrl": null.
// Only QJsonValue::Undefined would leave the key out. The name is the slug in capitals, which is
// why rows are compared with "TEKKIT" and the like.
QJsonObject pack(const QString& slug, const QJsonValue& iconUrl = QJsonValue())
{
    QJsonObject object{{"slug", slug}, {"name", slug.toUpper()}};
    if (!iconUrl.isUndefined())
        object["iconUrl"] = iconUrl;
    return object;
}
}  // namespace

// The Technic search behind the pack list: its requests, its rows and their logos.
class TechnicListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<INISettingsObject> m_settings;
    std::unique_ptr<Technic::ListModel> m_model;

    LoopbackHttpServer* server() { return m_net->server(); }
    // Waits until the model has no running search.
    bool settled()
    {
        QElapsedTimer timer;
        timer.start();
        while (m_model->activeSearchJob() && timer.elapsed() < 10000)
            QTest::qWait(10);
        // The short wait lets events that are already queued run, and the job is then looked at
        // again, so a search started by the end of the last one makes this return false.
        QTest::qWait(20);
        return !m_model->activeSearchJob();
    }
    // Reads through data() as a view would, so it covers the row count and the display role
    // together.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < m_model->rowCount(); ++row)
            result << m_model->data(m_model->index(row), Qt::DisplayRole).toString();
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("TechnicPacks", m_net->dir()->filePath("cache/TechnicPacks"));
        // The base has to be replaced before the first search, or the requests would go to the
        // real service.
        m_net->context()->apiHosts().setBase(Technic::apiServiceName, server()->url("/api/").toString());
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = fixtureSettings(m_dir->filePath("launcher.cfg"));
        // Registered with an empty default, so searches carry no "cid" unless a test sets a client
        // id.
        m_settings->registerSetting("TechnicClientID", QString());
        m_model = std::make_unique<Technic::ListModel>(*m_net->context(), m_settings.get());
    }
    void cleanup()
    {
        // The model was given a bare pointer to the settings and works on the network context, so
        // it has to go before both.
        m_model.reset();
        m_settings.reset();
        m_net.reset();
    }

    void searchAddresses_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("single");
        const QString api = "http://127.0.0.1:%1/api/";
        // The %1 is the server's port, known only once the server runs. Rows therefore keep the
        // placeholder, and the test fills it into both term and address.
        const QString host = "127.0.0.1:%1";
        QTest::newRow("empty: trending") << ""
                                         << "" << api + "trending?build=orvidex" << false;
        QTest::newRow("a search") << "tekkit"
                                  << "" << api + "search?build=orvidex&q=tekkit" << false;
        QTest::newRow("client id last") << ""
                                        << "V" << api + "trending?build=orvidex&cid=V" << false;
        // Encoded, "&", "=" and "#" become %26, %3D and %23, so the whole term stays inside "q".
        // QString::arg() replaces only the lowest-numbered marker, here %1, and leaves these
        // sequences alone even though they look like markers.
        QTest::newRow("a term cannot add parameters") << "a&cid=x#y"
                                                      << "" << api + "search?build=orvidex&q=a%26cid%3Dx%23y" << false;
        // Pack addresses take host and port from the API base but not its /api/ path.
        QTest::newRow("number sign and slug, over https") << "#slug"
                                                          << ""
                                                          << "https://" + host + "/modpack/slug?build=orvidex" << true;
        QTest::newRow("plain http pack address, over https")
            << "http://" + host + "/modpack/tekkit"
            << ""
            << "https://" + host + "/modpack/tekkit?build=orvidex" << true;
        QTest::newRow("https pack address") << "https://" + host + "/modpack/tekkit"
                                            << ""
                                            << "https://" + host + "/modpack/tekkit?build=orvidex" << true;
    }
    void searchAddresses()
    {
        QFETCH(QString, term);
        QFETCH(QString, clientId);
        QFETCH(QString, address);
        QFETCH(bool, single);
        const QString port = QString::number(server()->port());
        m_settings->set("TechnicClientID", clientId);
        // Starting from the opposite of the expected value proves that searchUrl() sets the flag
        // in both cases; an untouched flag would fail the comparison.
        bool isSingle = !single;
        // The client id is stored after the model was built, so the "cid" row also shows that the
        // setting is read when the address is made.
        QCOMPARE(m_model->searchUrl(term.arg(port), &isSingle).toString(), address.arg(port));
        QCOMPARE(isSingle, single);
    }

    void aTermReachesTheApiAsOneQueryValue()
    {
        server()->route("GET", "/api/search", Response::ok(packList({})));
        m_model->searchWithTerm("a&cid=x");
        QVERIFY(settled());
        QCOMPARE(server()->requestCount("/api/search"), 1);
        const QUrlQuery query(server()->requests().last().query);
        // Parsing the received query back checks what the API would see: one "q" holding the whole
        // text, and no "cid" split off from it.
        QCOMPARE(query.allQueryItemValues("q", QUrl::FullyDecoded), QStringList{"a&cid=x"});
        QVERIFY(!query.hasQueryItem("cid"));
    }

    void listAnswersBecomeRows()
    {
        server()->route(
            "GET", "/api/trending",
            Response::ok(packList({pack("tekkit", "https://cdn.example/tekkit/logo.png?x=1"), pack("vanilla"),
                                   pack("hexxit", QJsonValue::Null), pack("noicon", "null")})));
        m_model->searchWithTerm("");
        QVERIFY(settled());
        // "vanilla" and "hexxit" are sent with the same null icon, so it is the slug that keeps
        // "vanilla" out of the rows.
        QCOMPARE(names(), (QStringList{"TEKKIT", "HEXXIT", "NOICON"}));
        const auto tekkit = m_model->data(m_model->index(0), Qt::UserRole).value<Technic::Modpack>();
        // The address ends in logo.png?x=1, yet the logo's name is tekkit.png: neither that file
        // name nor the query goes into it. The address itself is kept whole, query included.
        QCOMPARE(tekkit.logoName, QString("tekkit.png"));
        QCOMPARE(tekkit.logoUrl, QString("https://cdn.example/tekkit/logo.png?x=1"));
        QVERIFY(!tekkit.unfilled);
        // A JSON null and the string "null" both lead to the logo name "null", so the two rows are
        // checked alike.
        for (int row : {1, 2}) {
            const auto record = m_model->data(m_model->index(row), Qt::UserRole).value<Technic::Modpack>();
            QCOMPARE(record.logoName, QString("null"));
        }
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole + 1).toString(), QString("TEKKIT"));
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole + 3).toBool(), false);
        // An invalid index has row -1, and it is answered with a text instead of a lookup in the
        // list.
        QCOMPARE(m_model->data(QModelIndex(), Qt::DisplayRole).toString(), QString("INVALID INDEX -1"));
    }

    void aSinglePackAnswerIsOneRow_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a pack") << QByteArray(
                                       "{\"name\":\"tekkit\",\"displayName\":\"Tekkit\",\"icon\":{\"url\":"
                                       "\"https://cdn.example/t.png\"}}")
                                << QStringList{"Tekkit"};
        // An answer with an error, or one whose icon lacks its address, is dropped as a whole: no
        // half-filled row appears.
        QTest::newRow("an error") << QByteArray("{\"error\":\"not found\"}") << QStringList();
        QTest::newRow("an icon without url")
            << QByteArray("{\"name\":\"t\",\"displayName\":\"T\",\"icon\":{}}") << QStringList();
    }
    void aSinglePackAnswerIsOneRow()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, rows);
        // The single form always goes over https, so the API is served through TLS here.
        LoopbackTlsProxy tls(server()->port());
        QVERIFY(tls.start());
        // Overrides the base from init(). The proxy passes the request on to the plain server,
        // which is why the counts below are still read from server().
        m_net->context()->apiHosts().setBase(Technic::apiServiceName, tls.url("/api/").toString());
        server()->route("GET", "/modpack/tekkit", Response::ok(answer));
        m_model->searchWithTerm("#tekkit");
        QVERIFY(settled());
        QCOMPARE(server()->requestCount("/modpack/tekkit"), 1);
        QCOMPARE(server()->requests().last().query, QString("build=orvidex"));
        QCOMPARE(names(), rows);
    }

    void unreadableAnswersAddNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("no pack list") << QByteArray("{}");
        // One pack without a slug discards the complete answer, the valid "good" next to it
        // included.
        QTest::newRow("a pack without slug") << packList({QJsonObject{{"name", "x"}}, pack("good")});
    }
    void unreadableAnswersAddNothing()
    {
        QFETCH(QByteArray, answer);
        server()->route("GET", "/api/trending", Response::ok(answer));
        m_model->searchWithTerm("");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 0);
    }

    void aNewTermReplacesTheRunningSearch()
    {
        server()->route("GET", "/api/search", [](const LoopbackHttpServer::Request& request) {
            const QString term = QUrlQuery(request.query).queryItemValue("q");
            const Response answer = Response::ok(packList({pack(term)}));
            return term == "old" ? answer.delayed(500) : answer;
        });
        m_model->searchWithTerm("old");
        // The new term must wait until the old request has reached the server; otherwise the old
        // search might be replaced before it was sent, and no late answer would be tested.
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/api/search") == 1, 5000);
        m_model->searchWithTerm("new");
        QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{"NEW"}, 5000);
        QVERIFY(settled());
        // The old answer is held back for 500 ms, so after 600 ms more it would have arrived and
        // added its row if the replaced search still counted.
        QTest::qWait(600);
        QCOMPARE(names(), QStringList{"NEW"});
    }

    void theSameTermSearchesOnce()
    {
        server()->route("GET", "/api/trending", Response::ok(packList({})));
        // The model starts with a null term: searching for it again does nothing.
        m_model->searchWithTerm(QString());
        QVERIFY(settled());
        QCOMPARE(server()->requestCount("/api/trending"), 0);
        m_model->searchWithTerm("");
        QVERIFY(settled());
        m_model->searchWithTerm("");
        QVERIFY(settled());
        // Still one request: repeating a term that has already been searched sends nothing, even
        // though the first search has ended.
        QCOMPARE(server()->requestCount("/api/trending"), 1);
        // A null term and an empty one are two terms.
        m_model->searchWithTerm(QString());
        QVERIFY(settled());
        // QString's == takes null and empty as equal, so the model has to look at more than that
        // to tell them apart. Both terms ask for the trending list.
        QCOMPARE(server()->requestCount("/api/trending"), 2);
    }

    void destroyingTheModelEndsItsSearchQuietly_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("one running search") << QStringList{"old"};
        QTest::newRow("a search that replaced another") << QStringList{"old", "new"};
    }
    void destroyingTheModelEndsItsSearchQuietly()
    {
        QFETCH(QStringList, terms);
        // The API never answers while the model lives.
        server()->route("GET", "/api/search", Response::ok(packList({pack("late")})).delayed(60000));
        for (int i = 0; i < terms.size(); ++i) {
            m_model->searchWithTerm(terms.at(i));
            // Request i + 1 has to arrive before the next term is set, so the second row really
            // has a replaced search behind it when the model goes.
            QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/api/search"), i + 1, 5000);
        }
        QVERIFY(m_model->activeSearchJob());
        QSignalSpy destroyed(m_model.get(), &QObject::destroyed);
        m_model.reset();
        QCOMPARE(destroyed.size(), 1);
        QTest::qWait(300);
        // The aborted search started no other.
        QCOMPARE(server()->requests().size(), int(terms.size()));
    }

    void logosArriveOnceAndFailuresStay()
    {
        const QByteArray png = PackListFixtures::logoPng(Qt::red);
        // The delay keeps the logo on its way long enough for the paint request below to fall into
        // the download.
        server()->route("GET", "/logos/a.png", Response::ok(png).delayed(200));
        server()->route("GET", "/logos/b.png", Response::withStatus(404));
        server()->route("GET", "/api/trending",
                        Response::ok(packList({pack("a", server()->url("/logos/a.png").toString()),
                                               pack("b", server()->url("/logos/b.png").toString())})));
        m_model->searchWithTerm("");
        QVERIFY(settled());

        QStringList delivered;
        m_model->getLogo("a.png", server()->url("/logos/a.png").toString(),
                         [&delivered](const QString& path) { delivered << path; });
        // Painting the row while the logo is coming asks for nothing more.
        m_model->data(m_model->index(0), Qt::DecorationRole);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QVERIFY(QFileInfo::exists(delivered.first()));
        QCOMPARE(server()->requestCount("/logos/a.png"), 1);

        m_model->getLogo("b.png", server()->url("/logos/b.png").toString(),
                         [&delivered](const QString& path) { delivered << path; });
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/logos/b.png") >= 1, 5000);
        QTest::qWait(300);
        // A failed logo is remembered: painting its row again must not send a second request. The
        // callback for it is not called either, so `delivered` stays at one entry.
        m_model->data(m_model->index(1), Qt::DecorationRole);
        QTest::qWait(200);
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(server()->requestCount("/logos/b.png"), 1);

        // A loaded logo comes at once.
        m_model->getLogo("a.png", QString(), [&delivered](const QString& path) { delivered << path; });
        // Checked without returning to the event loop, and the call passed no address: the path
        // comes from what the model already holds, inside getLogo() itself.
        QCOMPARE(delivered.size(), 2);
    }

    void toolTipsAreShortened_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tip");
        QTest::newRow("100 characters stay") << QString(100, 'a') << QString(100, 'a');
        // The limit of 100 includes the dots: 97 characters and "..." make 100.
        QTest::newRow("101 characters, no break") << QString(101, 'a') << QString(97, 'a') + "...";
        // Of these 105 characters the first 97 end inside the second word, so the cut moves back
        // to the space after the 90 letters and the space itself is dropped.
        QTest::newRow("cut at the last space") << QString(90, 'a') + " bbbbbbbbbbbbbb" << QString(90, 'a') + "...";
        QTest::newRow("cut at a line break")
            << QString(50, 'a') + "<br>" + QString(60, 'b') << QString(50, 'a') + "...";
    }
    void toolTipsAreShortened()
    {
        QFETCH(QString, description);
        QFETCH(QString, tip);
        QCOMPARE(Technic::shortenedDescription(description), tip);
    }
};

QUILL_GUI_TEST(TechnicListModelTest)
#include "TechnicListModelTest.moc"
