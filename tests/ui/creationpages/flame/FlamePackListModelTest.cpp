/*
 * Tests the list model behind the CurseForge modpack search against a fake API on a loopback
 * server. A test lays out the answers, starts a search, waits with settled() until the model has
 * no job left, and then compares the rows with the requests the server recorded. Counting requests
 * matters as much as the rows, since much of what is checked is that a search, page or logo is not
 * asked for again. The fixture owns the server and network, so it is created first and destroyed
 * last.
 */
#include <QTest>

#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "ui/creationpages/flame/FlamePackListModel.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"

using Response = LoopbackHttpServer::Response;

// The CurseForge modpack search behind the new-instance page: its requests, its pages, the project look-up
// and its fall-back, the bounded restart, the logos and the rows.
class FlamePackListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResourceDownloadFixture> m_fixture;
    std::unique_ptr<FakeCurseForgeApi> m_curseForge;
    std::unique_ptr<Flame::ListModel> m_model;

    LoopbackHttpServer& server() { return m_fixture->server(); }
    QList<LoopbackHttpServer::Request> searches() { return m_fixture->requestsTo("/v1/mods/search"); }
    // After the job ends, the event loop runs for another 20 ms to see whether a follow-up job
    // starts. If one is running then, the model counts as not settled.
    bool settled()
    {
        const bool done = QTest::qWaitFor([this] { return !m_model->runningJob(); }, 10000);
        QTest::qWait(20);
        return done && !m_model->runningJob();
    }
    void search(const QString& term, int sort = 0)
    {
        m_model->searchWithTerm(term, sort, std::make_shared<ModFilterWidget::Filter>(), false);
    }
    // Reads the names through the role the row delegate uses, since the model gives nothing for
    // DisplayRole.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < m_model->rowCount(); ++row)
            result << m_model->data(m_model->index(row), Qt::UserRole + 1).toString();
        return result;
    }
    // `count` packs with the ids first..first+count-1, all without a logo unless one is given.
    static QJsonArray packs(int first, int count, const QString& logoUrl = {})
    {
        QJsonArray array;
        for (int id = first; id < first + count; ++id) {
            QJsonObject project =
                CurseForgeFixtures::project(id, QString("pack%1").arg(id), QString("Pack %1").arg(id));
            // Without a logo entry the rows cause no image downloads that could disturb the
            // request counts. With one, all rows share the same title and thus the same logo.
            if (logoUrl.isEmpty())
                project.remove("logo");
            else
                project["logo"] = QJsonObject{{"title", "shared.png"}, {"thumbnailUrl", logoUrl}};
            array.append(project);
        }
        return array;
    }
    // Pages by their "index": `pages[index]`, an empty page for any other.
    void serveSearchPages(const QHash<int, QJsonArray>& pages)
    {
        // The pages are captured by value because the server calls the handler long after this
        // function has returned.
        server().route("GET", "/v1/mods/search", [pages](const LoopbackHttpServer::Request& request) {
            const int index = FakeCurseForgeApi::queryValue(request, "index").toInt();
            return Response::ok(CurseForgeFixtures::data(pages.value(index)))
                .header("Content-Type", "application/json");
        });
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<ResourceDownloadFixture>();
        QVERIFY(m_fixture->started());
        m_curseForge = std::make_unique<FakeCurseForgeApi>(server());
        // Points the network context and settings at the fake API, so it has to come before the
        // model is created and used.
        m_curseForge->install(m_fixture->net(), &m_fixture->settings());
        // The logo downloads are stored under this cache base.
        m_fixture->cache().addBase("FlamePacks", m_fixture->dir() + "/cache/FlamePacks");
        m_model = std::make_unique<Flame::ListModel>(m_fixture->net());
    }
    void cleanup()
    {
        // The model goes first because it was built on the fixture's network context, and the fake
        // API goes before the server it was given.
        m_model.reset();
        m_curseForge.reset();
        m_fixture.reset();
    }

    void sortIndexBecomesTheSortField_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("field");
        // The choices count from 0 and the API's sort fields from 1, so choice 0 becomes 1, 3
        // becomes 4 and 5 becomes 6.
        QTest::newRow("featured") << 0 << "1";
        QTest::newRow("name") << 3 << "4";
        QTest::newRow("total downloads") << 5 << "6";
    }
    void sortIndexBecomesTheSortField()
    {
        QFETCH(int, sort);
        QFETCH(QString, field);
        serveSearchPages({{0, packs(1, 2)}});
        // The ampersand would end the parameter if it were sent as it is. The whole text must come
        // back out of the query.
        search("sky & block", sort);
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        const auto request = searches().first();
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "sortField"), field);
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "searchFilter"), QString("sky & block"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "classId"), QString("4471"));
        QCOMPARE(FakeCurseForgeApi::queryValue(request, "index"), QString("0"));
        QCOMPARE(names(), (QStringList{"Pack 1", "Pack 2"}));
    }

    void sortOutsideTheChoicesOrSameSearchSendsNothing()
    {
        serveSearchPages({{0, packs(1, 2)}});
        search("a");
        QVERIFY(settled());
        // The same term and sorting as before, so the model keeps its rows and asks nothing.
        search("a");
        // The valid choices run from 0 to 5, so -1 and 6 lie just outside. Both calls must leave
        // the old result in place, even though the term is new.
        m_model->searchWithTerm("b", -1, nullptr, true);
        m_model->searchWithTerm("b", 6, nullptr, true);
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        QCOMPARE(m_model->rowCount(), 2);
    }

    void pagesAdvanceUntilAShortOne()
    {
        // A full page has 25 packs. The second holds 24, which tells the model that nothing
        // follows.
        serveSearchPages({{0, packs(0, 25)}, {25, packs(25, 24)}});
        search("");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 25);
        QVERIFY(m_model->canFetchMore({}));
        m_model->fetchMore({});
        // The second call comes while the first page request is still running and must not send
        // another, or the page would be listed twice.
        m_model->fetchMore({});
        QVERIFY(settled());
        QCOMPARE(searches().size(), 2);
        // The next page starts after the 25 rows already held, and 25 + 24 gives the 49 rows
        // below.
        QCOMPARE(FakeCurseForgeApi::queryValue(searches().at(1), "index"), QString("25"));
        QCOMPARE(m_model->rowCount(), 49);
        QVERIFY(!m_model->canFetchMore({}));
        QCOMPARE(m_model->fetchState(), PackListModel::FetchState::Exhausted);
    }

    void hashAndDigitsLookUpOneProject()
    {
        m_curseForge->serveProject(packs(123, 1).first().toObject());
        m_curseForge->serveDescription(123, "<p>long</p>");
        search("#123");
        QVERIFY(settled());
        // requestsTo() matches by the start of the path, so the first count includes the
        // description request below the project. Subtracting that leaves the look-up of the
        // project itself.
        QCOMPARE(m_fixture->requestsTo("/v1/mods/123").size() - m_fixture->requestsTo("/v1/mods/123/").size(), 1);
        QVERIFY(searches().isEmpty());
        QCOMPARE(names(), QStringList{"Pack 123"});
        // A look-up gives one project at most, so there is no next page.
        QVERIFY(!m_model->canFetchMore({}));
    }

    void otherTextsAreSearchedAsText_data()
    {
        QTest::addColumn<QString>("term");
        QTest::newRow("hash alone") << "#";
        QTest::newRow("digits and a letter") << "#12a";
        QTest::newRow("space before digits") << "# 12";
        QTest::newRow("digits without hash") << "123";
        // A pattern that ends in a dollar sign can also match before a final line break, which
        // would wrongly take this text for a project number.
        QTest::newRow("trailing line break") << "#12\n";
    }
    void otherTextsAreSearchedAsText()
    {
        QFETCH(QString, term);
        serveSearchPages({{0, packs(1, 1)}});
        search(term);
        QVERIFY(settled());
        // Every request below the mods path has to be a search, which shows that no project was
        // looked up.
        QCOMPARE(m_fixture->requestsTo("/v1/mods/").size(), searches().size());
        QCOMPARE(searches().size(), 1);
        QCOMPARE(FakeCurseForgeApi::queryValue(searches().first(), "searchFilter"), term);
    }

    void missingProjectFallsBackToTextSearch()
    {
        m_curseForge->serve("GET", "/mods/123", Response::withStatus(404));
        serveSearchPages({{0, packs(1, 1)}});
        search("#123");
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        // The fall-back searches for the text as typed, hash sign included, and starts at the
        // first page.
        QCOMPARE(FakeCurseForgeApi::queryValue(searches().first(), "searchFilter"), QString("#123"));
        QCOMPARE(FakeCurseForgeApi::queryValue(searches().first(), "index"), QString("0"));
        QCOMPARE(names(), QStringList{"Pack 1"});
    }

    void failingFallBackEndsTheList()
    {
        m_curseForge->serve("GET", "/mods/123", Response::withStatus(404));
        m_curseForge->serve("GET", "/mods/search", Response::withStatus(500));
        // What one failing search job asks (the network layer may try a request more than once).
        search("plain");
        QVERIFY(settled());
        // Measured instead of assumed, so the test holds however often the network layer repeats a
        // failing request.
        const int perJob = int(searches().size());
        QVERIFY(perJob > 0);
        search("#123");
        QVERIFY(settled());
        // Time for an unwanted restart to show itself. If the failing search fell back once more,
        // the model would keep asking forever.
        QTest::qWait(200);
        QVERIFY(!m_model->runningJob());
        QCOMPARE(m_fixture->requestsTo("/v1/mods/123").size(), 1);
        // One share comes from the plain search and one from the fall-back after the failed
        // look-up. Any more would mean a second restart.
        QCOMPARE(int(searches().size()), 2 * perJob);
        QCOMPARE(m_model->fetchState(), PackListModel::FetchState::Exhausted);
        QVERIFY(!m_model->canFetchMore({}));
    }

    void logosDownloadOncePerNameAndFailuresStay()
    {
        const QString shared = server().url("/logos/shared.png").toString();
        server().route("GET", "/logos/shared.png", Response::ok(PackListFixtures::logoPng(Qt::blue)));
        // Two rows share one logo name, and the third has a logo the server does not provide.
        QJsonArray rows = packs(1, 2, shared);
        QJsonObject broken = packs(3, 1).first().toObject();
        broken["logo"] =
            QJsonObject{{"title", "broken.png"}, {"thumbnailUrl", server().url("/logos/broken.png").toString()}};
        rows.append(broken);
        m_curseForge->serveSearch(rows);
        search("");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 3);
        QString delivered;
        const auto pack = m_model->index(0).data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
        // Asks for the shared logo by callback while the rows below ask for it as an icon. All of
        // them have to be served by a single download.
        m_model->getLogo(pack->logoName, pack->logoUrl, [&delivered](const QString& path) { delivered = path; });
        for (int row = 0; row < 3; ++row)
            m_model->index(row).data(Qt::DecorationRole);
        QVERIFY(QTest::qWaitFor([&delivered] { return !delivered.isEmpty(); }, 5000));
        QVERIFY(delivered.startsWith(m_fixture->dir() + "/cache/FlamePacks/logos/"));
        QVERIFY(QTest::qWaitFor([this] { return server().requestCount("/logos/broken.png") > 0; }, 5000));
        // Lets repeated attempts at the broken logo finish, so that the count taken next is final.
        QTest::qWait(100);
        const int brokenAsked = server().requestCount("/logos/broken.png");
        // Asks for every logo again. The shared one is already there and the broken one has
        // failed, so neither may cause another request.
        for (int row = 0; row < 3; ++row)
            m_model->index(row).data(Qt::DecorationRole);
        QTest::qWait(100);
        QCOMPARE(server().requestCount("/logos/shared.png"), 1);
        QCOMPARE(server().requestCount("/logos/broken.png"), brokenAsked);
        QVERIFY(!m_model->index(0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    void rowsAnswerTheDelegateRoles()
    {
        m_curseForge->serveSearch(packs(1, 3));
        search("");
        QVERIFY(settled());
        // The delegate reads the name, the description and a flag from the three roles after
        // UserRole, and the pack itself from UserRole.
        const QModelIndex first = m_model->index(0);
        QCOMPARE(first.data(Qt::UserRole + 1).toString(), QString("Pack 1"));
        QCOMPARE(first.data(Qt::UserRole + 2).toString(), QString("About Pack 1"));
        QCOMPARE(first.data(Qt::UserRole + 3).toBool(), false);
        // Only the height is fixed. The width of 0 leaves the row's width to the view.
        QCOMPARE(first.data(Qt::SizeHintRole).toSize(), QSize(0, 58));
        QCOMPARE(first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>()->projectId.toInt(), 1);
        QVERIFY(!first.data(Qt::DisplayRole).isValid());
        // An index built past the end of the three rows.
        Flame::ListModel other(m_fixture->net());
        m_curseForge->serveSearch(packs(1, 6));
        // A second model with six rows is needed because index() of the three-row model would
        // return an invalid index for row 5.
        other.searchWithTerm("", 0, nullptr, false);
        QVERIFY(QTest::qWaitFor([&other] { return other.rowCount() == 6; }, 5000));
        // The row number is checked against the model's own rows, so a foreign index gives a
        // readable text instead of reading past the end.
        QCOMPARE(m_model->data(other.index(5), Qt::UserRole + 1).toString(), QString("INVALID INDEX 5"));
    }
};

QUILL_GUI_TEST(FlamePackListModelTest)
#include "FlamePackListModelTest.moc"
