/*
 * Runs the FTB pack list model and its filter view against a loopback HTTP server that plays the
 * pack API. init() points the model's API address at that server, a test installs its routes, and
 * loaded() then starts the fetch and spins the event loop until the model reports no running
 * request. The outcome is read from two sides: the rows the model shows and the paths the server
 * recorded. Routes have to be in place before the model asks for them, and the network context and
 * settings have to outlive the model that was built on them.
 */
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/ftb/FTBPackFilterModel.h"
#include "modpacks/ftb/FTBPackListModel.h"
#include "modpacks/ftb/FTBUrls.h"
#include "settings/INISettingsObject.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Builds a pack reply whose synopsis is the name plus " in short", so the two texts can be told
// apart in tooltips and searches. An empty `versions` gives a pack that the model skips; an empty
// `squareArt` gives one without a logo.
QJsonObject ftbListedPack(int id,
                          const QString& name,
                          int plays = 0,
                          int installs = 0,
                          const QStringList& versions = {"1.0"},
                          const QStringList& squareArt = {})
{
    // Version ids are the pack id times ten plus the position. The array's size is read before the
    // entry goes in, so pack 7 with two versions gets 70 and 71.
    QJsonArray versionArray;
    for (const QString& version : versions)
        versionArray.append(QJsonObject{{"id", id * 10 + versionArray.size()},
                                        {"name", version},
                                        {"type", "release"},
                                        {"updated", 1},
                                        {"specs", QJsonObject{{"id", 1}, {"minimum", 1}, {"recommended", 1}}}});
    // The splash picture comes first in the array whatever the caller passes, so a logo can only
    // be found by its type, not by taking the first entry.
    QJsonArray art{QJsonObject{{"id", 0},
                               {"url", "https://unused.example/wide.png"},
                               {"type", "splash"},
                               {"width", 1},
                               {"height", 1},
                               {"compressed", false},
                               {"sha1", ""},
                               {"updated", 1}}};
    // Square pictures follow in the caller's order. With the splash already in the array, two urls
    // get the ids 1 and 2, and the first url is the one the model is expected to download.
    for (const QString& url : squareArt)
        art.append(QJsonObject{{"id", art.size()},
                               {"url", url},
                               {"type", "square"},
                               {"width", 1},
                               {"height", 1},
                               {"compressed", false},
                               {"sha1", ""},
                               {"updated", 1}});
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"synopsis", name + " in short"},
                       {"description", ""},
                       {"type", "modpack"},
                       {"featured", false},
                       {"installs", installs},
                       {"plays", plays},
                       {"updated", 1},
                       {"art", art},
                       {"authors", QJsonArray()},
                       {"versions", versionArray},
                       {"tags", QJsonArray()}};
}

QByteArray ftbJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

// The packs of the FTB API as a list: fetched one after another, logos on demand, and the sorted, filtered
// view over them.
class FTBPackListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Holds launcher.cfg. cleanup() leaves it alone, so the folder stays until the next init()
    // replaces it or the test object goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<INISettingsObject> m_settings;
    // Built on the network context and a raw pointer to the settings, neither of which it owns
    // here.
    std::unique_ptr<Ftb::ListModel> m_model;

    LoopbackHttpServer* server() { return m_net->server(); }
    // `listed` sets the ids that the list reply names; left empty, the ids of `packs` are used in
    // their order. Passing it apart from `packs` lets a test list one id twice, as in {5, 5}, or
    // an id that gets its route elsewhere, as 7 in {5, 7, 9}.
    void servePacks(const QList<QJsonObject>& packs, const QList<int>& listed = {})
    {
        QJsonArray ids;
        for (int id : listed)
            ids.append(id);
        for (const QJsonObject& pack : packs) {
            if (listed.isEmpty())
                ids.append(pack.value("id"));
            // Each pack reply is delayed, so requests sent side by side would overlap at the
            // server and show in the concurrency count.
            server()->route("GET", QString("/ftb/modpack/%1").arg(pack.value("id").toInt()),
                            Response::ok(ftbJson(pack)).delayed(20));
        }
        server()->route("GET", "/ftb/modpack/all", Response::ok(ftbJson(QJsonObject{{"packs", ids}})));
    }
    // True means only that the fetching ended within ten seconds. A broken reply or an unusable
    // list also gives true, so callers check the rows and requests themselves.
    bool loaded()
    {
        m_model->request();
        QElapsedTimer timer;
        timer.start();
        // qWait() keeps the event loop running; with a plain sleep neither the replies nor the
        // model's reaction to them would be handled, and the loop would run into its time limit.
        while (m_model->isRequestRunning() && timer.elapsed() < 10000)
            QTest::qWait(10);
        return !m_model->isRequestRunning();
    }
    // Lists the paths in the order the server recorded them, repeats included, so it shows both
    // what was asked for and in which sequence.
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const LoopbackHttpServer::Request& request : m_net->server()->requests())
            paths << request.path;
        return paths;
    }
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so request counts start at
    // zero and the model starts empty.
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        // Files cached under this base land below the fixture's own folder, and each test gets a
        // new fixture.
        m_net->cache()->addBase("FTBPacks", m_net->dir()->filePath("cache/FTBPacks"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = fixtureSettings(m_dir->filePath("launcher.cfg"));
        // The setting is registered before it is set, and both happen before the model is made.
        // With the root ending in /ftb/, the request for pack 5 reaches the server as
        // /ftb/modpack/5.
        FTB::apiUrlOverride.registerOn(*m_settings);
        FTB::apiUrlOverride.set(*m_settings, server()->url("/ftb/").toString());
        m_model = std::make_unique<Ftb::ListModel>(*m_net->context(), m_settings.get());
    }
    void cleanup()
    {
        // The reverse of the order in init(): the model was given the settings and the network
        // context, so it goes before either of them.
        m_model.reset();
        m_settings.reset();
        m_net.reset();
    }

    void packsArriveOneAfterAnother()
    {
        servePacks({ftbListedPack(5, "Five"), ftbListedPack(7, "Seven", 0, 0, {}), ftbListedPack(9, "Nine")});
        LogCapture log;
        // Counts insertions apart from rows: two signals for two usable packs show that packs are
        // added one by one, and that the skipped one inserts nothing.
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QVERIFY(loaded());
        // The list comes first, then one request per id in list order. Pack 7 has no versions, yet
        // 9 is still asked for, so a skipped pack does not end the fetching the way a broken reply
        // does.
        QCOMPARE(requestedPaths(),
                 (QStringList{"/ftb/modpack/all", "/ftb/modpack/5", "/ftb/modpack/7", "/ftb/modpack/9"}));
        QCOMPARE(server()->maxConcurrentRequests(), 1);
        QCOMPARE(PackListFixtures::shownNames(*m_model), (QStringList{"Five", "Nine"}));
        QCOMPARE(inserted.size(), 2);
        QVERIFY(log.contains("FTB Pack 7 ignored. reason: lacking any versions", QtWarningMsg));
        // Row 1 is "Nine" because the skipped pack leaves no gap between the rows.
        QCOMPARE(m_model->data(m_model->index(1), Qt::ToolTipRole).toString(), QString("Nine in short"));
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole).value<FTB::Modpack>().id, 5);
        // A default QModelIndex has row -1, and that number is what the text carries.
        QCOMPARE(m_model->data(QModelIndex(), Qt::DisplayRole).toString(), QString("INVALID INDEX -1"));
        QVERIFY(!m_model->wasAborted());
    }

    // Ids are not made unique: each entry of the list costs its own request and gives its own row.
    void sameIdTwiceIsListedTwice()
    {
        servePacks({ftbListedPack(5, "Five")}, {5, 5});
        QVERIFY(loaded());
        QCOMPARE(PackListFixtures::shownNames(*m_model), (QStringList{"Five", "Five"}));
        QCOMPARE(server()->requestCount("/ftb/modpack/5"), 2);
    }

    // An empty `warning` means that the log is not checked for that row.
    void aBrokenReplyEndsTheFetching_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("warning");
        QJsonObject noName = ftbListedPack(7, "x");
        noName.remove("name");
        // The text breaks off after the key, so it fails as JSON; the next row parses well and
        // fails only when the record is read.
        QTest::newRow("not JSON") << QByteArray("{\"id\":") << 200 << "Error while parsing JSON response from FTB at";
        QTest::newRow("a required key missing")
            << ftbJson(noName) << 200 << "Error while reading pack manifest from FTB:";
        QTest::newRow("a failed request") << QByteArray() << 500 << QString();
    }
    void aBrokenReplyEndsTheFetching()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, warning);
        // Pack 9 has a working route, so a count of zero for it shows that the fetching stopped at
        // 7 and not that 9 was unreachable.
        servePacks({ftbListedPack(5, "Five"), ftbListedPack(9, "Nine")}, {5, 7, 9});
        server()->route("GET", "/ftb/modpack/7", Response::withStatus(status, reply));
        m_net->context()->manualRetries = 0;
        LogCapture log;
        QVERIFY(loaded());
        // The pack read before the broken reply keeps its row.
        QCOMPARE(PackListFixtures::shownNames(*m_model), QStringList{"Five"});
        QCOMPARE(server()->requestCount("/ftb/modpack/9"), 0);
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning, QtWarningMsg));
    }

    void unusableListsRequestNothingMore_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("no packs") << QByteArray("{\"packs\":[]}");
        QTest::newRow("not JSON") << QByteArray("[");
        // This one is valid JSON, but the number 5 stands where the array belongs. Like the other
        // two rows it must leave the model empty and the request finished.
        QTest::newRow("packs not an array") << QByteArray("{\"packs\":5}");
    }
    void unusableListsRequestNothingMore()
    {
        QFETCH(QByteArray, list);
        server()->route("GET", "/ftb/modpack/all", Response::ok(list));
        QVERIFY(loaded());
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(requestedPaths(), QStringList{"/ftb/modpack/all"});
    }

    void anAbortedListIgnoresLateRepliesAndStartsOver()
    {
        servePacks({ftbListedPack(5, "Five"), ftbListedPack(7, "Seven")});
        // This reply has to be outstanding still when abortRequest() runs, hence a delay far
        // longer than that of the other packs.
        server()->route("GET", "/ftb/modpack/7", Response::ok(ftbJson(ftbListedPack(7, "Seven"))).delayed(300));
        m_model->request();
        // Packs are fetched one after another, so once the server has seen the request for 7, pack
        // 5 has already been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/ftb/modpack/7") == 1, 5000);
        m_model->abortRequest();
        QVERIFY(m_model->wasAborted());
        QVERIFY(!m_model->isRequestRunning());
        // Waits longer than the delay of 300, so the late reply has had time to come in; if the
        // model still took it, "Seven" would show up in the next check.
        QTest::qWait(500);
        QCOMPARE(PackListFixtures::shownNames(*m_model), QStringList{"Five"});

        // The new request clears the abort mark and the old rows: "Five" appears once, not twice.
        QVERIFY(loaded());
        QVERIFY(!m_model->wasAborted());
        QCOMPARE(PackListFixtures::shownNames(*m_model), (QStringList{"Five", "Seven"}));
    }

    void logosAreSharedAndAskedForOnce()
    {
        // The delay keeps this download running while the rows below ask for the same logo.
        server()->route("GET", "/img/first.png", Response::ok(PackListFixtures::logoPng(Qt::green)).delayed(100));
        server()->route("GET", "/img/second.png", Response::ok(PackListFixtures::logoPng(Qt::green)));
        const QString first = server()->url("/img/first.png").toString();
        const QString second = server()->url("/img/second.png").toString();
        // "Sky!" and "sky" both make "sky.png".
        servePacks({ftbListedPack(1, "Sky!", 0, 0, {"1"}, {first, second}),
                    ftbListedPack(2, "sky", 0, 0, {"1"}, {second}), ftbListedPack(3, "Plain")});
        QVERIFY(loaded());

        QStringList delivered;
        // Never asked for yet: the download starts, the callback is dropped.
        m_model->getLogo("sky.png", first, [&delivered](const QString& path) { delivered << path; });
        QVERIFY(delivered.isEmpty());
        // The spy is set up before the rows are asked for their icons, so it sees each change that
        // the finished download reports.
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // Rows 0 and 1 share the name sky.png, whose download is already under way, so neither
        // starts another. Row 2 has no square picture to ask for.
        for (int row = 0; row < 3; ++row)
            m_model->data(m_model->index(row), Qt::DecorationRole);
        // One download, two signals: each row that waits for the shared logo gets its own
        // dataChanged.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 5000);
        QCOMPARE(server()->requestCount("/img/first.png"), 1);
        QCOMPARE(server()->requestCount("/img/second.png"), 0);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::DecorationRole});
        // Row 1 has its icon from first.png. Its own url was not requested, because the logo's
        // name decides what counts as the same picture.
        QVERIFY(!m_model->data(m_model->index(1), Qt::DecorationRole).value<QIcon>().isNull());

        // Asked for already: the callback runs at once with the cache file.
        m_model->getLogo("sky.png", first, [&delivered](const QString& path) { delivered << path; });
        QCOMPARE(delivered.size(), 1);
        QVERIFY(QFileInfo::exists(delivered.first()));
        QVERIFY(delivered.first().endsWith("logos/sky.png"));
        // A pack without square art asks for nothing.
        QCOMPARE(server()->requests().size(), 5);
    }

    // Both packs have "in short" in their synopsis, so the term "short" would find them if that
    // text were searched. A term of blanks is trimmed to nothing and lets both through.
    void searchTermsFilterOnNames_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("blanks only") << "   " << QStringList{"Sky Factory", "Vanilla Plus"};
        QTest::newRow("trimmed, any casing") << "  sKY " << QStringList{"Sky Factory"};
        QTest::newRow("the synopsis is not searched") << "short" << QStringList();
    }
    void searchTermsFilterOnNames()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, shown);
        // The plays of 2 and 1 fix the order of the blank search, since the view sorts by plays
        // unless told otherwise.
        servePacks({ftbListedPack(1, "Sky Factory", 2), ftbListedPack(2, "Vanilla Plus", 1)});
        QVERIFY(loaded());
        auto filter = PackListFixtures::pageView<Ftb::FilterModel>(m_model.get());
        filter->setSearchTerm(term);
        QCOMPARE(PackListFixtures::shownNames(*filter), shown);
    }

    void sortingsOrderTheView_data()
    {
        QTest::addColumn<int>("sorting");
        QTest::addColumn<QStringList>("order");
        // Plays are 30, 20 and 1 for Pack 9, Apex and Pack 10, while installs run 30, 20 and 10
        // for Pack 10, Pack 9 and Apex. The three expected orders differ, so mixing up two
        // sortings fails a row.
        QTest::newRow("plays: most first") << int(Ftb::FilterModel::Plays) << QStringList{"Pack 9", "Apex", "Pack 10"};
        QTest::newRow("installs: most first")
            << int(Ftb::FilterModel::Installs) << QStringList{"Pack 10", "Pack 9", "Apex"};
        // Natural order compares the digits as numbers, so 9 comes before 10; by plain characters
        // "Pack 10" would come first.
        QTest::newRow("name: natural A to Z")
            << int(Ftb::FilterModel::Name) << QStringList{"Apex", "Pack 9", "Pack 10"};
    }
    void sortingsOrderTheView()
    {
        QFETCH(int, sorting);
        QFETCH(QStringList, order);
        servePacks(
            {ftbListedPack(1, "Pack 10", 1, 30), ftbListedPack(2, "Pack 9", 30, 20), ftbListedPack(3, "Apex", 20, 10)});
        QVERIFY(loaded());
        auto filter = PackListFixtures::pageView<Ftb::FilterModel>(m_model.get());
        filter->setSorting(Ftb::FilterModel::Sorting(sorting));
        QCOMPARE(PackListFixtures::shownNames(*filter), order);
    }

    void sortChoicesAndTheirTexts()
    {
        Ftb::FilterModel filter;
        QCOMPARE(filter.getAvailableSortings().keys(),
                 (QStringList{"Sort by Installs", "Sort by Name", "Sort by Plays"}));
        // No sorting was set yet, so this is the default that searchTermsFilterOnNames() relies
        // on.
        QCOMPARE(filter.translateCurrentSorting(), QString("Sort by Plays"));
        // The value 7 belongs to none of the offered sortings; its text is then empty.
        filter.setSorting(Ftb::FilterModel::Sorting(7));
        QCOMPARE(filter.translateCurrentSorting(), QString());
    }
};

// Registered as a GUI test because the logo checks work with icons, which Qt supports only with a
// GUI application. The .moc include below is needed since the Q_OBJECT class is defined in a
// source file.
QUILL_GUI_TEST(FTBPackListModelTest)
#include "FTBPackListModelTest.moc"
