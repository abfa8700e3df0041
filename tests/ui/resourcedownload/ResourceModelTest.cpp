/*
 * Drives a search model against a loopback HTTP server and checks the rows, the search phase, the
 * message boxes, the icons and the requests that reach the server. A case builds its own fixture,
 * sets the server's replies, starts a search and then runs events until the job has ended, because
 * replies, boxes and icons arrive through the event loop. The fixture is declared before the
 * model, so the model, which uses the fixture's network context, is destroyed first. Request
 * counts matter as much as rows, since retries, fall-backs and caching show only there.
 */
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "LogCapture.h"
#include "MessageBoxAnswerer.h"
#include "ResourceDownloadFixture.h"
#include "ShownMessageBoxes.h"
#include "TestRegistry.h"

using ResourceDownload::ResourceModel;
using Phase = ResourceModel::SearchPhase;
using Response = LoopbackHttpServer::Response;

namespace {
// Encodes a 16 by 16 image of one colour in memory, so that an icon reply is a real PNG and a test
// can recognise it by a single pixel.
QByteArray pngBytes(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Waits (bounded) until the model's search job ended.
bool searchEnds(ResourceModel& model)
{
    // This is true at once when no job is running, so the search has to be started before the
    // call. A false result means that 5000 ms went by with the job still there.
    return QTest::qWaitFor([&] { return !model.runningSearchJob(); }, 5000);
}

// Fills only the file id and the file name: "a" gives the id "a" and the file "a.jar".
ModPlatform::IndexedVersion versionOf(const QString& id)
{
    ModPlatform::IndexedVersion version;
    version.fileId = id;
    version.fileName = id + ".jar";
    return version;
}
}  // namespace

// Qt Test runs the private slots as cases, and a slot ending in _data fills the table of the case
// it is named after. The cases share no members. The pixmap cache belongs to the whole process, so
// the icon cases clear it first.
class ResourceModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A page of 25 hits leaves more to fetch, the shorter page of 24 ends the list: 25 rows, then
    // 49. The served total_hits is only the size of the page at hand, so on the first page it
    // equals the rows already there and gives no hint that more follow.
    void pagesFollowTheView()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.serveSearchPages(
            {{0, ResourceDownloadFixture::hits(0, 25)}, {25, ResourceDownloadFixture::hits(25, 24)}});
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("sodium");
        QVERIFY(searchEnds(model));
        QCOMPARE(model.rowCount(), 25);
        QCOMPARE(model.searchPhase(), Phase::MoreAvailable);
        QVERIFY(model.canFetchMore({}));

        model.fetchMore({});
        QVERIFY(searchEnds(model));
        QCOMPARE(model.rowCount(), 49);
        QCOMPARE(model.searchPhase(), Phase::Complete);
        QVERIFY(!model.canFetchMore({}));
        // Fetching past the end has to do nothing: no job exists right after the call, and the two
        // requests counted below leave no room for a third.
        model.fetchMore({});
        QVERIFY(!model.runningSearchJob());

        const auto searches = fixture.requestsTo("/v2/search");
        QCOMPARE(searches.size(), 2);
        QCOMPARE(FakeModrinthApi::queryValue(searches.at(0), "offset"), QString("0"));
        QCOMPARE(FakeModrinthApi::queryValue(searches.at(1), "offset"), QString("25"));
        QCOMPARE(FakeModrinthApi::queryValue(searches.at(1), "query"), QString("sodium"));
        // The second page names projects 25 to 48, so row 48 holding "Project 48" shows that the
        // page was appended in order and did not replace the first.
        QCOMPARE(model.data(model.index(48), Qt::UserRole + 1).toString(), QString("Project 48"));
    }

    // A term made of # and an id asks for that project directly. Of the failures only 404 leads on
    // to a text search without a box; the other statuses end the search with a box and no rows.
    void directLookUp_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("projectRequests");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("found") << "#abc" << 200 << 1 << 0 << 1 << QStringList();
        QTest::newRow("404 falls back to one text search") << "#abc" << 404 << 1 << 1 << 2 << QStringList();
        // One job each: the network layer tries a failing request three times.
        QTest::newRow("409") << "#abc" << 409 << 3 << 0 << 0
                             << QStringList{"API version too old!\nPlease update Quillmere Launcher!"};
        QTest::newRow("500") << "#abc" << 500 << 3 << 0 << 0
                             << QStringList{"A network error occurred. Could not load mods."};
        // With nothing after the # there is no id to ask for, so the project route stays unused
        // and its status of 200 plays no part.
        QTest::newRow("a lone # searches") << "#" << 200 << 0 << 1 << 2 << QStringList();
    }
    void directLookUp()
    {
        QFETCH(QString, term);
        QFETCH(int, status);
        QFETCH(int, projectRequests);
        QFETCH(int, searches);
        QFETCH(int, rows);
        QFETCH(QStringList, boxes);
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        QJsonObject project = ModrinthFixtures::project("abc", "abc", "Abc");
        fixture.modrinth.serve(
            "GET", "/project/abc",
            status == 200 ? Response::ok(ModrinthFixtures::bytes(project)) : Response::withStatus(status, "{}"));
        // Two hits are on offer in every row of the table, so the row count tells the path taken:
        // 2 for the text search, 1 for the direct hit, 0 for a failure.
        fixture.serveSearchPages({{0, ResourceDownloadFixture::hits(0, 2)}});
        // Set up before the search, because a box can open while searchEnds runs events.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        PlainResourceModel model(fixture.net());
        model.searchWithTerm(term);
        QVERIFY(searchEnds(model));
        QCOMPARE(fixture.requestsTo("/v2/project/").size(), projectRequests);
        const auto textSearches = fixture.requestsTo("/v2/search");
        QCOMPARE(textSearches.size(), searches);
        // first() needs a list that is not empty. The expected query is the whole term, so the
        // fall-back for "#abc" keeps the #.
        if (searches)
            QCOMPARE(FakeModrinthApi::queryValue(textSearches.first(), "query"), term);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(answerer.texts(), boxes);
        // A failed search ends in Complete too, the phase in which pagesFollowTheView finds
        // canFetchMore false.
        QCOMPARE(model.searchPhase(), Phase::Complete);
    }

    // Two models over one network context fail at about the same time and leave one box between
    // them. The boxes stay open until both have failed, since answering the first early could let
    // the second failure open its own.
    void failuresOfOneOutageShareABox()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.modrinth.serve("GET", "/search", Response::withStatus(500, "{}"));
        PlainResourceModel first(fixture.net());
        PlainResourceModel second(fixture.net());
        // Once both searches have used their three tries, note the boxes on screen and answer them.
        QStringList shown;
        QElapsedTimer clock;
        clock.start();
        // Stays -1 until the server has seen all tries of both searches, then holds the time of
        // that moment.
        qint64 bothFailedAt = -1;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            // Two searches of three tries each make six requests.
            if (bothFailedAt < 0 && fixture.requestsTo("/v2/search").size() >= 6)
                bothFailedAt = clock.elapsed();
            // The sixth request has only arrived at this point, and its failure still has to reach
            // the model, so the boxes are read 300 ms later: seen at 900 ms, read from 1200 ms on.
            // After 8000 ms they are read whatever happened, so the case ends in a failed
            // comparison and not in a box nobody answers.
            if ((bothFailedAt < 0 || clock.elapsed() - bothFailedAt < 300) && clock.elapsed() < 8000)
                return;
            // Stopped before the boxes are accepted, so a timeout delivered meanwhile cannot
            // collect them twice. The stopped timer is also what the wait below looks for.
            poll.stop();
            shown.append(acceptShownMessageBoxes());
        });
        poll.start();
        first.searchWithTerm("a");
        second.searchWithTerm("b");
        QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive(), 10000);
        QCOMPARE(shown, QStringList{"A network error occurred. Could not load mods."});
        QVERIFY(searchEnds(first));
        QVERIFY(searchEnds(second));
    }

    // The 404 of the look-up is not told to the user, only the failure of the text search that
    // follows it. Three answers are prepared for one expected box, so a surplus box would be
    // answered and show up in the comparison.
    void failingServerShowsOneBox()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.modrinth.serve("GET", "/project/abc", Response::withStatus(404, "{}"));
        fixture.modrinth.serve("GET", "/search", Response::withStatus(500, "{}"));
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("#abc");
        QVERIFY(searchEnds(model));
        // Leaves time for a second box that would open only after the job has ended.
        QTest::qWait(200);
        QCOMPARE(answerer.texts(), QStringList{"A network error occurred. Could not load mods."});
        // One text search, which the network layer tries three times.
        QCOMPARE(fixture.requestsTo("/v2/search").size(), 3);
        QCOMPARE(model.searchPhase(), Phase::Complete);
    }

    void newTextDuringASearchRestartsFromTheStart()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.server().route("GET", "/v2/search", [](const LoopbackHttpServer::Request& request) {
            // Both replies carry three hits, so the row count cannot tell them apart. The titles
            // can: "slow" gives projects 0 to 2, other text gives 100 to 102.
            const bool slow = FakeModrinthApi::queryValue(request, "query") == "slow";
            const QJsonArray hits = ResourceDownloadFixture::hits(slow ? 0 : 100, 3);
            const Response reply =
                Response::ok(ModrinthFixtures::bytes(QJsonObject{{"hits", hits}, {"total_hits", 3}}));
            // The delay of 3000 ms keeps the first search running when the second term comes in.
            return slow ? reply.delayed(3000) : reply;
        });
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("slow");
        QVERIFY(model.runningSearchJob());
        LogCapture log;
        // A new look-up text while the search runs is searched as text: the phase stays a pending reset.
        model.searchWithTerm("#fast");
        QCOMPARE(model.searchPhase(), Phase::ResetPending);
        // Both conditions are needed: with the job alone, the wait could end between the old
        // search and the new one, before a hit has arrived.
        QVERIFY(QTest::qWaitFor([&] { return model.rowCount() == 3 && !model.runningSearchJob(); }, 5000));
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 1).toString(), QString("Project 100"));
        // On an idle model a term like this one makes a project request, as directLookUp shows;
        // here the count has to stay 0.
        QCOMPARE(fixture.requestsTo("/v2/project/").size(), 0);
        QVERIFY(!log.contains("aborted by an unknown reason"));
    }

    void tooltipIsShortened_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tooltip");
        const QString hundred = QString(100, 'a');
        QTest::newRow("100 characters whole") << hundred << hundred;
        // 150 characters with spaces at positions 60 and 91. The later space within the first 100
        // characters wins, which leaves 91 characters and the dots.
        const QString words = QString(60, 'b') + " " + QString(30, 'c') + " " + QString(58, 'd');
        QTest::newRow("cut at the last space") << words << QString(60, 'b') + " " + QString(30, 'c') + "...";
        // 155 characters with the break at position 20 and a space at 74. The cut falls at the
        // break although the space would keep more text.
        const QString broken = QString(20, 'e') + "<br>" + QString(50, 'f') + " " + QString(80, 'g');
        QTest::newRow("cut at the last break") << broken << QString(20, 'e') + "...";
    }
    void tooltipIsShortened()
    {
        QFETCH(QString, description);
        QFETCH(QString, tooltip);
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        QJsonArray hits = ResourceDownloadFixture::hits(0, 1);
        QJsonObject hit = hits.first().toObject();
        hit["description"] = description;
        fixture.modrinth.serveSearch({hit});
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("x");
        QVERIFY(searchEnds(model));
        QCOMPARE(model.data(model.index(0), Qt::ToolTipRole).toString(), tooltip);
        // Only the tooltip is cut; this role gives the description as the server sent it.
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 2).toString(), description);
        QCOMPARE(model.data(model.index(0), Qt::SizeHintRole).toSize(), QSize(0, 58));
        // The model has one row, so the index past the end is row 1. It yields a text and does not
        // read beyond the list.
        QCOMPARE(model.data(model.indexPastTheEnd(), Qt::UserRole + 1).toString(), QString("INVALID INDEX 1"));
    }

    void iconsAreFetchedOncePerAddress()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        QPixmapCache::clear();
        const QString icon = fixture.server().url("/icons/one.png").toString();
        // The delay keeps the first fetch running while the second row asks for the same address,
        // so a single request shows that the two rows share it.
        fixture.server().route("GET", "/icons/one.png", Response::ok(pngBytes(Qt::blue)).delayed(100));
        fixture.modrinth.serveSearch(ResourceDownloadFixture::hits(0, 2, icon));
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("x");
        QVERIFY(searchEnds(model));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Asking for the decoration is what starts the fetch; the picture comes later and is
        // announced through dataChanged.
        model.data(model.index(0), Qt::DecorationRole);
        model.data(model.index(1), Qt::DecorationRole);
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0));
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{Qt::DecorationRole});
        QCOMPARE(fixture.requestsTo("/icons/").size(), 1);

        // The file in the cache is named after the SHA-1 of the fully encoded address, in
        // hexadecimal and without a suffix.
        const QString key =
            QCryptographicHash::hash(QUrl(icon).toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha1).toHex();
        QVERIFY(QFile::exists(fixture.cache().getBasePath("ModrinthPacks") + "/logos/" + key));
        const QIcon shown = model.data(model.index(1), Qt::DecorationRole).value<QIcon>();
        // Pixel 8,8 lies in the middle of the 16 by 16 picture.
        QCOMPARE(shown.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        QCOMPARE(fixture.requestsTo("/icons/").size(), 1);
    }

    void iconsOnlyComeFromTheWeb()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        QPixmapCache::clear();
        fixture.modrinth.serveSearch(ResourceDownloadFixture::hits(0, 1, "file:///etc/hostname"));
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("x");
        QVERIFY(searchEnds(model));
        // Counted after the search, so that the search request itself does not blur the
        // comparison.
        const int before = fixture.server().requests().size();
        model.data(model.index(0), Qt::DecorationRole);
        QTest::qWait(100);
        QCOMPARE(fixture.server().requests().size(), before);
    }

    // Row 0 is p0 when its versions are asked for and p50 when they arrive. The late reply must
    // neither send the signal nor mark the new row as loaded.
    void lateVersionsOfAReplacedRowAreDropped()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.server().route("GET", "/v2/search", [](const LoopbackHttpServer::Request& request) {
            const int first = FakeModrinthApi::queryValue(request, "query") == "one" ? 0 : 50;
            return Response::ok(ModrinthFixtures::bytes(
                QJsonObject{{"hits", ResourceDownloadFixture::hits(first, 1)}, {"total_hits", 1}}));
        });
        fixture.modrinth.serve(
            "GET", "/project/p0/version",
            Response::ok(ModrinthFixtures::bytes(QJsonArray{ModrinthFixtures::version("v1", "p0", "2024-01-10")}))
                .delayed(500));
        fixture.modrinth.serve(
            "GET", "/project/p0",
            Response::ok(ModrinthFixtures::bytes(ModrinthFixtures::project("p0", "slug0", "Project 0"))));
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("one");
        QVERIFY(searchEnds(model));
        QSignalSpy versions(&model, &ResourceModel::versionListUpdated);
        model.loadEntry(model.index(0));
        model.searchWithTerm("two");
        QVERIFY(searchEnds(model));
        QCOMPARE(model.at(0)->projectId.toString(), QString("p50"));
        // The versions come 500 ms after their request, so 800 ms covers their arrival.
        QTest::qWait(800);
        QCOMPARE(versions.size(), 0);
        QVERIFY(!model.at(0)->versionsLoaded);
    }

    // loadEntry asks for versions and project details. Once both loaded flags are set, a second
    // call for the same row sends no request.
    void versionsAndInformationLoadOnce()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        QJsonArray hits = ResourceDownloadFixture::hits(0, 1);
        fixture.modrinth.serveSearch(hits);
        fixture.modrinth.serveProjectVersions("p0", {ModrinthFixtures::version("v1", "p0", "2024-01-10")});
        fixture.modrinth.serveProject(ModrinthFixtures::project("p0", "slug0", "Project 0"));
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("x");
        QVERIFY(searchEnds(model));
        QSignalSpy versions(&model, &ResourceModel::versionListUpdated);
        QSignalSpy info(&model, &ResourceModel::projectInfoUpdated);
        model.loadEntry(model.index(0));
        QVERIFY(QTest::qWaitFor([&] { return versions.size() == 1 && info.size() == 1; }, 5000));
        QVERIFY(model.at(0)->versionsLoaded);
        QVERIFY(model.at(0)->extraDataLoaded);
        QCOMPARE(model.at(0)->versions.size(), 1);
        const int before = fixture.server().requests().size();
        model.loadEntry(model.index(0));
        QTest::qWait(100);
        QCOMPARE(fixture.server().requests().size(), before);
    }

    void chosenProjectsKeepTheirRecord()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.modrinth.serveSearch(ResourceDownloadFixture::hits(0, 2));
        PlainResourceModel model(fixture.net());
        model.searchWithTerm("x");
        QVERIFY(searchEnds(model));
        auto chosen = model.at(1);
        // The versions are set by hand with their loaded flag, so the record carries something
        // that a fresh one from the next search would lack.
        chosen->versions = {versionOf("a"), versionOf("b")};
        chosen->versionsLoaded = true;
        model.addPack(chosen, chosen->versions[0], fixture.folder());
        model.addPack(chosen, chosen->versions[1], fixture.folder());
        QCOMPARE(model.selectedPacks().size(), 2);

        model.searchWithTerm("y");
        QVERIFY(searchEnds(model));
        // The second search returns the same ids. The model has to put the very object chosen
        // before into the row, not an equal copy.
        QCOMPARE(model.at(1), chosen);
        QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // Removal goes by the project's name and takes both chosen versions with it, from 2 to 0.
        model.removePack("Project 1");
        QCOMPARE(model.selectedPacks().size(), 0);
        QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void repliesAfterTheModelDiedDoNothing()
    {
        ResourceDownloadFixture fixture;
        QVERIFY(fixture.started());
        fixture.modrinth.serve("GET", "/search", Response::withStatus(500, "{}").delayed(300));
        MessageBoxAnswerer answerer({});
        {
            // The inner scope destroys the model while the reply is held back for 300 ms; the wait
            // of 600 ms after it covers the reply's arrival.
            PlainResourceModel model(fixture.net());
            model.searchWithTerm("x");
            QVERIFY(model.runningSearchJob());
        }
        QTest::qWait(600);
        QCOMPARE(answerer.texts(), QStringList());
    }
};

// The generated moc source is included below because a class with Q_OBJECT that is defined in a
// .cpp file needs it in the same translation unit.
QUILL_TEST(ResourceModelTest)
#include "ResourceModelTest.moc"
