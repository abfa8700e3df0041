/*
 * Runs one modpack list model against a loopback HTTP server and checks both the requests it sends
 * and the rows that result. init() gives each test a new server and model, so the request log
 * starts empty and counts only that test's traffic. A test puts its replies in place, starts a
 * search, waits in settled() and then compares the log, the names and the fetch state. Replies
 * come first because a request must find its route when it arrives.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "MessageBoxAnswerer.h"
#include "ShownMessageBoxes.h"
#include "TestRegistry.h"
#include "ui/creationpages/modrinth/ModrinthPackListModel.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"

using Response = LoopbackHttpServer::Response;

// The Modrinth modpack search behind the new-instance page: its requests, its pages, the project look-up
// and its fall-back, the restart when the text changes, and the logos.
class ModrinthPackListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResourceDownloadFixture> m_fixture;
    // Declared after m_fixture so that it is also destroyed first: it was built on the fixture's
    // network object.
    std::unique_ptr<Modrinth::ModpackListModel> m_model;

    LoopbackHttpServer& server() { return m_fixture->server(); }
    // The log is cumulative within a test and returned as a new list, so after two separate
    // searches it holds the requests of both.
    QList<LoopbackHttpServer::Request> searches() { return m_fixture->requestsTo("/v2/search"); }
    // Waits (bounded) until no search or look-up runs.
    bool settled()
    {
        // qWaitFor() keeps the event loop running while it polls, which lets network replies be
        // handled. After 10 seconds it gives up and the result is false.
        const bool done = QTest::qWaitFor([this] { return !m_model->runningJob(); }, 10000);
        // One job can be followed at once by another, as when a look-up falls back to a search.
        // The short wait and second check make the result false if a new job is running by then.
        QTest::qWait(20);
        return done && !m_model->runningJob();
    }
    void search(const QString& term, int sort = 0)
    {
        // Each call passes a newly made filter, yet the final false says that it has not changed.
        // A repeated search for the same text therefore counts as the same search.
        m_model->searchWithTerm(term, sort, std::make_shared<ModFilterWidget::Filter>(), false);
    }
    QStringList names() const
    {
        QStringList result;
        // Goes through the public data() call with the role that carries a pack's name, so it sees
        // what a view would see, in row order.
        for (int row = 0; row < m_model->rowCount(); ++row)
            result << m_model->data(m_model->index(row), Qt::UserRole + 1).toString();
        return result;
    }
    static QByteArray hitsReply(const QJsonArray& hits)
    {
        // total_hits equals the length of this one array, so the reply promises nothing beyond it.
        return ModrinthFixtures::bytes(QJsonObject{{"hits", hits}, {"total_hits", hits.size()}});
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<ResourceDownloadFixture>();
        QVERIFY(m_fixture->started());
        // The logo test expects its downloaded file in the logos folder beneath this base.
        m_fixture->cache().addBase("ModrinthModpacks", m_fixture->dir() + "/cache/ModrinthModpacks");
        m_model = std::make_unique<Modrinth::ModpackListModel>(m_fixture->net(), nullptr);
    }
    void cleanup()
    {
        // The model goes before the network it was given.
        m_model.reset();
        m_fixture.reset();
    }

    void sortIndexChoosesTheKey_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("key");
        QTest::newRow("relevance") << 0 << "relevance";
        QTest::newRow("downloads") << 1 << "downloads";
        QTest::newRow("newest") << 3 << "newest";
        QTest::newRow("updated") << 4 << "updated";
        // Index 5 still searches, by relevance. The next test shows that 6 and -1 send nothing, so
        // 5 is the upper edge.
        QTest::newRow("past the choices") << 5 << "relevance";
    }
    void sortIndexChoosesTheKey()
    {
        QFETCH(int, sort);
        QFETCH(QString, key);
        // The map key is the offset asked for. hits(0, 2) makes two entries numbered from 0, hence
        // the names Project 0 and Project 1 below.
        m_fixture->serveSearchPages({{0, ResourceDownloadFixture::hits(0, 2)}});
        search("skyblock", sort);
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        // This has to be a copy: the list that searches() returns is gone at the end of the
        // statement, and a reference into it would dangle.
        const auto request = searches().first();
        QCOMPARE(FakeModrinthApi::queryValue(request, "index"), key);
        QCOMPARE(FakeModrinthApi::queryValue(request, "query"), QString("skyblock"));
        QCOMPARE(FakeModrinthApi::queryValue(request, "offset"), QString("0"));
        // Checks for one part only, so further facets may stand beside the project type.
        QVERIFY(FakeModrinthApi::queryValue(request, "facets").contains("project_type:modpack"));
        QCOMPARE(names(), (QStringList{"Project 0", "Project 1"}));
    }

    void unknownSortOrSameSearchSendsNothing()
    {
        m_fixture->serveSearchPages({{0, ResourceDownloadFixture::hits(0, 2)}});
        search("a");
        // The first search must have finished, or the repeat would test the restart of a running
        // search instead.
        QVERIFY(settled());
        search("a");
        // Both calls use a new text and report a changed filter, so only the sort index can be
        // what stops them. The two rows of the first search must also survive.
        m_model->searchWithTerm("b", -1, nullptr, true);
        m_model->searchWithTerm("b", 6, nullptr, true);
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        QCOMPARE(m_model->rowCount(), 2);
        // A changed filter searches again.
        m_model->searchWithTerm("a", 0, std::make_shared<ModFilterWidget::Filter>(), true);
        QVERIFY(settled());
        QCOMPARE(searches().size(), 2);
    }

    void pagesAdvanceUntilAShortOne()
    {
        // A page of 25 is full: nextOffset() becomes 25 and more can be fetched. The next page has
        // only 20, which ends the list at 25 + 20 = 45 rows.
        m_fixture->serveSearchPages(
            {{0, ResourceDownloadFixture::hits(0, 25)}, {25, ResourceDownloadFixture::hits(25, 20)}});
        search("");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 25);
        QCOMPARE(m_model->nextOffset(), 25);
        QVERIFY(m_model->canFetchMore({}));
        // The list is flat, so only the invalid root index can fetch more; a row has no children
        // to load.
        QVERIFY(!m_model->canFetchMore(m_model->index(0)));
        m_model->fetchMore({});
        // A second request while the page runs starts no job.
        m_model->fetchMore({});
        QVERIFY(settled());
        // Two requests, not three, show that the second fetchMore() was dropped and not queued for
        // later.
        QCOMPARE(searches().size(), 2);
        QCOMPARE(FakeModrinthApi::queryValue(searches().at(1), "offset"), QString("25"));
        QCOMPARE(m_model->rowCount(), 45);
        QCOMPARE(m_model->fetchState(), PackListModel::FetchState::Exhausted);
        QVERIFY(!m_model->canFetchMore({}));
    }

    void hashIdLooksUpOneProject()
    {
        // The text after the hash is the id in the request path. The row takes its name from the
        // third argument, the title.
        m_fixture->modrinth.serveProject(ModrinthFixtures::project("abc", "abc-pack", "ABC Pack"));
        search("#abc");
        QVERIFY(settled());
        QCOMPARE(m_fixture->requestsTo("/v2/project/abc").size(), 1);
        QVERIFY(searches().isEmpty());
        QCOMPARE(names(), QStringList{"ABC Pack"});
        // A look-up yields one project and has no next page.
        QVERIFY(!m_model->canFetchMore({}));
    }

    void missingProjectFallsBackToTextSearch()
    {
        // Paths given to serve() leave out the /v2 prefix, while requestsTo() and route() need it.
        m_fixture->modrinth.serve("GET", "/project/abc", Response::withStatus(404));
        m_fixture->serveSearchPages({{0, ResourceDownloadFixture::hits(0, 1)}});
        search("#abc");
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        // The fall-back sends the whole text, hash included, and begins at offset 0.
        QCOMPARE(FakeModrinthApi::queryValue(searches().first(), "query"), QString("#abc"));
        QCOMPARE(FakeModrinthApi::queryValue(searches().first(), "offset"), QString("0"));
        QCOMPARE(names(), QStringList{"Project 0"});
    }

    void restartAfterFailureIsBounded()
    {
        // Both the look-up and the search it falls back to fail, which is where an endless chain
        // of restarts could arise.
        m_fixture->modrinth.serve("GET", "/project/abc", Response::withStatus(404));
        m_fixture->modrinth.serve("GET", "/search", Response::withStatus(500));
        // What one failing search job asks (the network layer may try a request more than once).
        search("plain");
        QVERIFY(settled());
        // The count is measured, not assumed, so the test holds however often a request is
        // repeated. If one job sends 3 requests, the total below must be 6.
        const int perJob = int(searches().size());
        QVERIFY(perJob > 0);
        search("#abc");
        QVERIFY(settled());
        // Leaves time for an unwanted further restart to show up before the requests are counted.
        QTest::qWait(200);
        QVERIFY(!m_model->runningJob());
        // One share belongs to the plain search and one to the fall-back, since the log was not
        // cleared between them.
        QCOMPARE(int(searches().size()), 2 * perJob);
        QCOMPARE(m_model->fetchState(), PackListModel::FetchState::Exhausted);
        QCOMPARE(m_model->rowCount(), 0);
    }

    void lonelyHashIsPlainText()
    {
        // With nothing after the hash there is no id to look up, so a search reply is all this
        // test needs.
        m_fixture->serveSearchPages({{0, ResourceDownloadFixture::hits(0, 1)}});
        search("#");
        QVERIFY(settled());
        QCOMPARE(searches().size(), 1);
        QCOMPARE(FakeModrinthApi::queryValue(searches().first(), "query"), QString("#"));
    }

    void newTextWhileRunningRestartsWithIt()
    {
        // The reply depends on the query: "old" gets Project 0 after 3 seconds, any other text
        // gets Project 7 at once. The name left in the list thus tells which search filled it.
        server().route("GET", "/v2/search", [](const LoopbackHttpServer::Request& request) {
            const bool slow = FakeModrinthApi::queryValue(request, "query") == "old";
            const QJsonArray hits = ResourceDownloadFixture::hits(slow ? 0 : 7, 1);
            const Response reply = Response::ok(hitsReply(hits));
            return slow ? reply.delayed(3000) : reply;
        });
        search("old");
        // Makes sure that the next search really meets a running one.
        QVERIFY(m_model->runningJob());
        search("#newid");
        QVERIFY(settled());
        // The project-id rule is skipped for the restarted search.
        QVERIFY(m_fixture->requestsTo("/v2/project").isEmpty());
        // The last request is the one to read, because the log may also hold the one for the old
        // text.
        QCOMPARE(FakeModrinthApi::queryValue(searches().last(), "query"), QString("#newid"));
        QCOMPARE(names(), QStringList{"Project 7"});
    }

    void refusedApiVersionIsTold()
    {
        m_fixture->modrinth.serve("GET", "/search", Response::withStatus(409));
        // Must exist before the search, because the box opens while settled() is still waiting and
        // something has to answer it.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        search("x");
        QVERIFY(settled());
        // Comparing the whole list also proves that there was just one box.
        QCOMPARE(answerer.texts(), QStringList{"Modrinth API version too old!\nPlease update Quillmere Launcher!"});
        QCOMPARE(answerer.titles(), QStringList{"Error"});
        QCOMPARE(m_model->fetchState(), PackListModel::FetchState::Exhausted);
    }

    // Two lists that cannot read their replies at the same time: one box, which names the failure once.
    void failuresWhileTheBoxIsOpenJoinIt()
    {
        // The request itself succeeds; it is reading the body as JSON that fails.
        m_fixture->modrinth.serve("GET", "/search", Response::ok("not json"));
        Modrinth::ModpackListModel second(m_fixture->net(), nullptr);
        QStringList shown;
        QElapsedTimer clock;
        clock.start();
        qint64 bothAskedAt = -1;
        QTimer poll;
        poll.setInterval(20);
        // The timer looks after the box because the test's own flow may be held up while a box is
        // open. It waits until both lists have asked, then 300 ms more so that both failures can
        // arrive: with both asked at 140 ms, the box is accepted from 440 ms on. After 8 seconds
        // it accepts whatever is shown, so the test cannot hang on an open box.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (bothAskedAt < 0 && searches().size() >= 2)
                bothAskedAt = clock.elapsed();
            if ((bothAskedAt < 0 || clock.elapsed() - bothAskedAt < 300) && clock.elapsed() < 8000)
                return;
            // Stopped before accepting, so no later tick can accept a second time.
            poll.stop();
            shown.append(acceptShownMessageBoxes());
        });
        poll.start();
        search("a");
        second.searchWithTerm("b", 0, std::make_shared<ModFilterWidget::Filter>(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 10000);
        QCOMPARE(shown, QStringList{"A network error occurred. Could not load modpacks."});
        QVERIFY(settled());
        // The second model lives on the stack, so its job must end before the function returns.
        QTRY_VERIFY_WITH_TIMEOUT(!second.runningJob(), 5000);
    }

    void rolesOfARow()
    {
        QJsonArray hits = ResourceDownloadFixture::hits(0, 2);
        QJsonObject second = hits.at(1).toObject();
        // The text is 121 characters long with its only space after the first 60. The tool tip is
        // cut at that space, giving 60 letters and three dots, and not in the middle of a word.
        second["description"] = QString(60, 'a') + " " + QString(60, 'b');
        // QJsonArray hands out copies, so the changed object has to be written back.
        hits[1] = second;
        m_fixture->modrinth.serveSearch(hits);
        search("");
        QVERIFY(settled());
        const QModelIndex first = m_model->index(0);
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), QString("About Project 0"));
        QCOMPARE(m_model->index(1).data(Qt::ToolTipRole).toString(), QString(60, 'a') + "...");
        QCOMPARE(first.data(Qt::UserRole + 2).toString(), QString("About Project 0"));
        QCOMPARE(first.data(Qt::UserRole + 3).toBool(), false);
        QCOMPARE(first.data(Qt::SizeHintRole).toSize(), QSize(0, 58));
        // The name is served under Qt::UserRole + 1, and the display role stays empty.
        QVERIFY(!first.data(Qt::DisplayRole).isValid());
        QCOMPARE(first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>()->projectId.toString(), QString("p0"));
        QCOMPARE(m_model->columnCount(), 1);
        QCOMPARE(m_model->rowCount(first), 0);

        auto replaced = std::make_shared<ModPlatform::IndexedPack>();
        replaced->name = "Stored";
        // Qt::UserRole replaces the whole pack, and the name role then reads from the new one.
        QVERIFY(m_model->setData(first, QVariant::fromValue(replaced), Qt::UserRole));
        QCOMPARE(first.data(Qt::UserRole + 1).toString(), QString("Stored"));

        // An index kept from before the list shrank.
        const QModelIndex stale = m_model->index(1);
        m_fixture->modrinth.serveSearch(ResourceDownloadFixture::hits(0, 1));
        search("shorter");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 1);
        // A plain QModelIndex is not updated when the model changes, so this one still says row 1
        // although only row 0 is left. Both data() and setData() have to check the row themselves.
        QCOMPARE(m_model->data(stale, Qt::UserRole + 1).toString(), QString("INVALID INDEX 1"));
        QVERIFY(!m_model->setData(stale, QVariant::fromValue(replaced), Qt::UserRole));
    }

    void logosDownloadOncePerName()
    {
        const QString icon = server().url("/icons/shared.png").toString();
        QJsonArray hits = ResourceDownloadFixture::hits(0, 2, icon);
        // Two rows of one logo name.
        QJsonObject twin = hits.at(1).toObject();
        // The logo name follows the slug, so equal slugs make the first two rows share one logo.
        twin["slug"] = "slug0";
        hits[1] = twin;
        hits.append(ResourceDownloadFixture::hits(2, 1).first());  // no logo address
        m_fixture->modrinth.serveSearch(hits);
        server().route("GET", "/icons/shared.png", Response::ok("png"));
        search("");
        QVERIFY(settled());
        QCOMPARE(m_model->rowCount(), 3);
        QString delivered;
        const auto pack = m_model->index(0).data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
        m_model->getLogo(pack->logoName, pack->logoUrl, [&delivered](const QString& path) { delivered = path; });
        // The value is dropped on purpose: asking for the decoration is what requests a logo. This
        // round runs before the file is known to be there, the one below after it was delivered.
        for (int row = 0; row < 3; ++row)
            m_model->index(row).data(Qt::DecorationRole);
        QVERIFY(QTest::qWaitFor([&delivered] { return !delivered.isEmpty(); }, 5000));
        QVERIFY(delivered.startsWith(m_fixture->dir() + "/cache/ModrinthModpacks/logos/"));
        for (int row = 0; row < 3; ++row)
            m_model->index(row).data(Qt::DecorationRole);
        QTest::qWait(50);
        QCOMPARE(server().requestCount("/icons/shared.png"), 1);
        // Counts everything below /icons, so it also shows that the row without an address asked
        // for nothing there.
        QCOMPARE(m_fixture->requestsTo("/icons").size(), 1);
    }
};

QUILL_GUI_TEST(ModrinthPackListModelTest)
#include "ModrinthPackListModelTest.moc"
