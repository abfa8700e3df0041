/*
 * Drives the ATLauncher pack list model against a loopback HTTP server and checks what it lists
 * and how its filter view searches and sorts. The helpers build a pack index as JSON, the server
 * serves it at the path the model requests, and the tests read the result back through model
 * roles. QTest calls init and cleanup around each test function and each data row, so server,
 * cache, settings and model are fresh every time. The requests are asynchronous, so a test has to
 * keep the event loop running until the model has no active request before it reads rows.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "FixtureSettings.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/atlauncher/ATLPackFilterModel.h"
#include "modpacks/atlauncher/ATLPackListModel.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/HttpMetaCache.h"
#include "settings/INISettingsObject.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Each game yields one version object, so {"1.12.2"} becomes version "v-1.12.2" for minecraft
// "1.12.2", and an empty list yields a pack with no versions. The defaults describe a pack the
// model lists, so a test spells out just the property it varies.
QJsonObject atlIndexEntry(int id,
                          const QString& name,
                          int position,
                          const QStringList& games = {"1.20.1"},
                          const QString& type = "public",
                          bool system = false)
{
    QJsonArray versions;
    for (const QString& game : games)
        versions.append(QJsonObject{{"version", "v-" + game}, {"minecraft", game}});
    return QJsonObject{{"id", id},
                       {"position", position},
                       {"name", name},
                       {"type", type},
                       {"versions", versions},
                       {"system", system},
                       {"description", name + " description"}};
}

// The index is a bare top-level array; entries keep the order given, which need not be the order
// of their positions.
QByteArray atlIndex(const QList<QJsonObject>& entries)
{
    QJsonArray array;
    for (const QJsonObject& entry : entries)
        array.append(entry);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace

// The ATLauncher pack index as a list: which packs are listed, tool tips and logos, and the sorted,
// filtered view over it.
class ATLPackListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Holds the settings file, so it is declared before m_settings and m_model and is destroyed
    // after them. The model gets a raw pointer to the settings, so it must be the first of these
    // to go.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<INISettingsObject> m_settings;
    std::unique_ptr<Atl::ListModel> m_model;

    LoopbackHttpServer* server() { return m_net->server(); }
    // True means the request ended within 10 seconds, not that the index was accepted: a body that
    // fails to parse also returns true, which the unreadable index tests rely on. qWait processes
    // events while polling; a plain sleep would keep the reply from being handled.
    bool loaded(const QByteArray& index)
    {
        server()->route("GET", "/atl/launcher/json/packsnew.json", Response::ok(index));
        m_model->request();
        QElapsedTimer timer;
        timer.start();
        while (m_model->activeRequest() && timer.elapsed() < 10000)
            QTest::qWait(10);
        return !m_model->activeRequest();
    }
private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // The server must be running before its URL is written to the settings below.
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("ATLauncherPacks", m_net->dir()->filePath("cache/ATLauncherPacks"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = fixtureSettings(m_dir->filePath("launcher.cfg"));
        ATLauncher::downloadUrlOverride.registerOn(*m_settings);
        // The "/atl/" prefix is what makes the model's requests match the routes the tests
        // register, such as "/atl/launcher/json/packsnew.json".
        ATLauncher::downloadUrlOverride.set(*m_settings, server()->url("/atl/").toString());
        m_model = std::make_unique<Atl::ListModel>(*m_net->context(), m_settings.get());
    }
    void cleanup()
    {
        // Teardown runs against the order of creation: the model was handed the settings and the
        // network context, so it goes before both.
        m_model.reset();
        m_settings.reset();
        m_net.reset();
    }

    void onlyInstallablePacksAreListed()
    {
        // Three entries must drop out: one for its private type, one for its system flag and one
        // for having no versions. Ids 1 and 5 remain.
        QVERIFY(loaded(atlIndex({atlIndexEntry(1, "Open", 2), atlIndexEntry(2, "Hidden", 1, {"1.20.1"}, "private"),
                                 atlIndexEntry(3, "System", 3, {"1.20.1"}, "public", true),
                                 atlIndexEntry(4, "Empty", 4, {}), atlIndexEntry(5, "Second", 5)})));
        QCOMPARE(server()->requestCount("/atl/launcher/json/packsnew.json"), 1);
        QCOMPARE(PackListFixtures::shownNames(*m_model), (QStringList{"Open", "Second"}));
        // Row 1 is the second listed pack, not the second index entry, so it holds id 5. Its
        // safeName is the lower-cased name plus ".png", and the logo tests use names of that form
        // as keys.
        const auto pack = m_model->data(m_model->index(1), Qt::UserRole).value<ATLauncher::IndexedPack>();
        QCOMPARE(pack.id, 5);
        QCOMPARE(pack.safeName, QString("second.png"));
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole + 1).toString(), QString("Open"));
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole + 2).toString(), QString("Open description"));
        QCOMPARE(m_model->data(m_model->index(0), Qt::UserRole + 3), QVariant(false));
        QCOMPARE(m_model->data(m_model->index(0), Qt::SizeHintRole).toSize(), QSize(0, 58));
        // An invalid QModelIndex has row -1, which is the number shown in the text.
        QCOMPARE(m_model->data(QModelIndex(), Qt::DisplayRole).toString(), QString("INVALID INDEX -1"));
        // A new request starts from an empty list.
        QVERIFY(loaded(atlIndex({atlIndexEntry(9, "Other", 1)})));
        QCOMPARE(PackListFixtures::shownNames(*m_model), QStringList{"Other"});
    }

    void unreadableIndexesListNothing_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not JSON") << QByteArray("[{") << "Error while parsing JSON response from ATL at";
        // Valid JSON of the wrong shape; the empty warning means that just the empty list is
        // checked for this row.
        QTest::newRow("a top-level object") << QByteArray("{\"id\":1}") << QString();
        // The nameless entry follows a good one, so the row shows that a single bad entry rejects
        // the whole index and "Good" is not listed either.
        QJsonObject noName = atlIndexEntry(2, "x", 2);
        noName.remove("name");
        QTest::newRow("one entry without name")
            << atlIndex({atlIndexEntry(1, "Good", 1), noName}) << "Error while reading pack manifest from ATLauncher:";
        QTest::newRow("an entry that is no object")
            << QByteArray("[1]") << "Error while reading pack manifest from ATLauncher:";
    }
    void unreadableIndexesListNothing()
    {
        QFETCH(QByteArray, index);
        QFETCH(QString, warning);
        // Must exist before the load, since the warning is logged while the reply is handled.
        LogCapture log;
        QVERIFY(loaded(index));
        QCOMPARE(m_model->rowCount(), 0);
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning, QtWarningMsg));
    }

    void aFailedDownloadLeavesTheListEmpty()
    {
        // The route is set by hand because loaded() would register a successful reply at the same
        // path.
        server()->route("GET", "/atl/launcher/json/packsnew.json", Response::withStatus(500));
        m_model->request();
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->activeRequest(), 10000);
        QCOMPARE(m_model->rowCount(), 0);
    }

    void toolTipsAreShortened_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tip");
        // 100 characters is the longest text left alone. One more and the text is cut to 97 plus
        // "...", which makes 100 again.
        QTest::newRow("100 characters stay") << QString(100, 'a') << QString(100, 'a');
        QTest::newRow("101 characters, no break") << QString(101, 'a') << QString(97, 'a') + "...";
        // The text has 105 characters. Its first 97 end inside the b's, so the cut moves back to
        // the space at index 90 and drops the partial word.
        QTest::newRow("cut at the last space") << QString(90, 'a') + " bbbbbbbbbbbbbb" << QString(90, 'a') + "...";
        QTest::newRow("cut at a line break")
            << QString(50, 'a') + "<br>" + QString(60, 'b') << QString(50, 'a') + "...";
        // The space at index 64 lies within the first 97 characters, yet the cut falls at the line
        // break at index 40: a break takes precedence over a later space.
        QTest::newRow("a space after the line break is not used")
            << QString(40, 'a') + "<br>" + QString(20, 'b') + " " + QString(60, 'c') << QString(40, 'a') + "...";
    }
    void toolTipsAreShortened()
    {
        QFETCH(QString, description);
        QFETCH(QString, tip);
        // Checked twice, first on the function alone and then through the model's tool tip role,
        // so that both give the same text.
        QCOMPARE(Atl::shortenedPackDescription(description), tip);
        QJsonObject entry = atlIndexEntry(1, "P", 1);
        entry["description"] = description;
        QVERIFY(loaded(atlIndex({entry})));
        QCOMPARE(m_model->data(m_model->index(0), Qt::ToolTipRole).toString(), tip);
    }

    void logosAreFetchedOnceAndFailuresStay()
    {
        // The 200 ms delay keeps the download in flight while the next calls ask for the same
        // logo; an instant reply could hide a duplicate request.
        server()->route("GET", "/atl/launcher/images/good.png",
                        Response::ok(PackListFixtures::logoPng(Qt::blue)).delayed(200));
        server()->route("GET", "/atl/launcher/images/bad.png", Response::withStatus(404));
        QVERIFY(loaded(atlIndex({atlIndexEntry(1, "Good", 1), atlIndexEntry(2, "Bad", 2)})));

        QStringList delivered;
        // Asking for the decoration is enough to start the download; the returned value does not
        // matter yet.
        m_model->data(m_model->index(0), Qt::DecorationRole);
        // A caller waiting for a logo that is coming gets it without a second request.
        m_model->getLogo("good.png", m_model->logoUrl("good.png"),
                         [&delivered](const QString& path) { delivered << path; });
        m_model->data(m_model->index(0), Qt::DecorationRole);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QVERIFY(QFileInfo::exists(delivered.first()));
        QCOMPARE(server()->requestCount("/atl/launcher/images/good.png"), 1);
        QVERIFY(!m_model->data(m_model->index(0), Qt::DecorationRole).value<QIcon>().isNull());

        m_model->getLogo("bad.png", m_model->logoUrl("bad.png"),
                         [&delivered](const QString& path) { delivered << path; });
        QTRY_VERIFY_WITH_TIMEOUT(server()->requestCount("/atl/launcher/images/bad.png") >= 1, 5000);
        // The request count rises when the server sees the request, so this wait gives the model
        // time to handle the 404 before it is asked again.
        QTest::qWait(200);
        for (int i = 0; i < 3; ++i)
            m_model->data(m_model->index(1), Qt::DecorationRole);
        m_model->getLogo("bad.png", m_model->logoUrl("bad.png"),
                         [&delivered](const QString& path) { delivered << path; });
        // Time for an unwanted retry to reach the server; without it the count of 1 would prove
        // nothing.
        QTest::qWait(200);
        QCOMPARE(server()->requestCount("/atl/launcher/images/bad.png"), 1);
        // Still the one delivery of good.png: a failed logo never calls its waiting callbacks.
        QCOMPARE(delivered.size(), 1);

        // A loaded logo comes at once.
        m_model->getLogo("good.png", QString(), [&delivered](const QString& path) { delivered << path; });
        // No events are processed between the call and this check, so the callback must have run
        // inside getLogo. The empty URL shows that a loaded logo needs no address.
        QCOMPARE(delivered.size(), 2);
        QCOMPARE(delivered.last(), delivered.first());
    }

    void searchTermsFilter_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << QStringList{"Sky Factory", "Vanilla Plus", "Pack 123", "Number One"};
        QTest::newRow("an id") << "#123" << QStringList{"Number One"};
        // Id 123 starts with 12 but does not match, so ids are not compared by prefix.
        QTest::newRow("an id is matched whole") << "#12" << QStringList();
        // A "#" without digits matches nothing, unlike the empty term, which matches everything.
        QTest::newRow("a number sign alone") << "#" << QStringList();
        QTest::newRow("trimmed") << "  sky " << QStringList{"Sky Factory"};
        QTest::newRow("upper case") << "VANILLA" << QStringList{"Vanilla Plus"};
        // Without "#" the term is compared with names, so "Number One" with id 123 stays out.
        QTest::newRow("digits in a name are text") << "123" << QStringList{"Pack 123"};
    }
    void searchTermsFilter()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, shown);
        QVERIFY(loaded(atlIndex({atlIndexEntry(1, "Sky Factory", 1), atlIndexEntry(2, "Vanilla Plus", 2),
                                 atlIndexEntry(3, "Pack 123", 3), atlIndexEntry(123, "Number One", 4)})));
        auto filter = PackListFixtures::pageView<Atl::FilterModel>(m_model.get());
        filter->setSearchTerm(term);
        QCOMPARE(PackListFixtures::shownNames(*filter), shown);
    }

    void sortingsOrderTheView_data()
    {
        QTest::addColumn<int>("sorting");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("popularity: position 1 first")
            << int(Atl::FilterModel::Popularity) << QStringList{"alpha", "Pack 10", "Beta", "Pack 9", "Pack 2"};
        // Versions compare by number: 1.10 ranks above 1.7.10, which plain text order would
        // reverse. "Pack 2" ranks by its 1.20.1 although it also lists 1.7.10.
        QTest::newRow("game version: newest first")
            << int(Atl::FilterModel::GameVersion) << QStringList{"Pack 2", "Pack 10", "Pack 9", "alpha", "Beta"};
        // Numbers inside names compare by value, giving 2, 9, 10, and upper case sorts before
        // lower case, which puts "alpha" last.
        QTest::newRow("name: natural, case kept, equal names by id")
            << int(Atl::FilterModel::Name) << QStringList{"Beta", "Pack 2", "Pack 9", "Pack 10", "alpha"};
    }
    void sortingsOrderTheView()
    {
        QFETCH(int, sorting);
        QFETCH(QStringList, order);
        QVERIFY(loaded(atlIndex({atlIndexEntry(7, "Pack 9", 4, {"1.12.2"}), atlIndexEntry(3, "Pack 10", 2, {"1.16.5"}),
                                 atlIndexEntry(5, "Beta", 3, {"1.7.10"}), atlIndexEntry(1, "alpha", 1, {"1.10"}),
                                 atlIndexEntry(2, "Pack 2", 5, {"1.20.1", "1.7.10"})})));
        auto filter = PackListFixtures::pageView<Atl::FilterModel>(m_model.get());
        filter->setSorting(Atl::FilterModel::Sorting(sorting));
        QCOMPARE(filter->getCurrentSorting(), Atl::FilterModel::Sorting(sorting));
        QCOMPARE(PackListFixtures::shownNames(*filter), order);
    }

    void equalNamesKeepIdOrderUnderName()
    {
        // The positions would give 30, 10, 20, 5, so the expected 5, 10, 20, 30 can come from
        // neither index order nor popularity.
        QVERIFY(loaded(atlIndex({atlIndexEntry(30, "Same", 1), atlIndexEntry(10, "Same", 2),
                                 atlIndexEntry(20, "Same", 3), atlIndexEntry(5, "Other", 4)})));
        auto filter = PackListFixtures::pageView<Atl::FilterModel>(m_model.get());
        filter->setSorting(Atl::FilterModel::Name);
        // Ids are collected because three of the names are the same and could not show the order.
        QList<int> ids;
        for (int row = 0; row < filter->rowCount(); ++row)
            ids << filter->data(filter->index(row, 0), Qt::UserRole).value<ATLauncher::IndexedPack>().id;
        QCOMPARE(ids, (QList<int>{5, 10, 20, 30}));
    }

    void sortChoicesAndTheirTexts()
    {
        Atl::FilterModel filter;
        QCOMPARE(filter.getAvailableSortings().keys(),
                 (QStringList{"Sort by Game Version", "Sort by Name", "Sort by Popularity"}));
        QCOMPARE(filter.getCurrentSorting(), Atl::FilterModel::Popularity);
        QCOMPARE(filter.translateCurrentSorting(), QString("Sort by Popularity"));
        filter.setSorting(Atl::FilterModel::Name);
        QCOMPARE(filter.translateCurrentSorting(), QString("Sort by Name"));
        // 7 matches none of the offered sortings, and the text is then empty rather than that of
        // another choice.
        filter.setSorting(Atl::FilterModel::Sorting(7));
        QCOMPARE(filter.translateCurrentSorting(), QString());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, and
// it has to come after that class.
QUILL_GUI_TEST(ATLPackListModelTest)
#include "ATLPackListModelTest.moc"
