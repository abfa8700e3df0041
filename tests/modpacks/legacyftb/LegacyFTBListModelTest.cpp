/*
 * Tests a flat list model of modpacks and the sorting, filtering proxy placed over it. The list
 * tests run against a loopback server and a cache folder in a temporary directory: asking a row
 * for its decoration, or calling getLogo, starts a download, and its arrival is reported through
 * dataChanged or a waiting callback. Counting the server's requests shows when the model asks
 * again and when it does not. The proxy tests need no server and compare the names shown, in
 * order, for a fixed set of four packs.
 */
#include <QBuffer>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "FakeLegacyFtbServer.h"
#include "LogCapture.h"
#include "NetTestFixture.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/legacyftb/LegacyFTBFilterModel.h"
#include "modpacks/legacyftb/LegacyFTBListModel.h"

using LegacyFTB::Modpack;

namespace {
// Rows built with the defaults share one logo name, which the fetch tests use to have several rows
// wait for a single file.
Modpack legacyFtbRow(const QString& name, const QString& game = "1.7.10", const QString& logo = "logo.png")
{
    Modpack pack;
    pack.name = name;
    pack.mcVersion = game;
    pack.logo = logo;
    pack.description = name + " description";
    return pack;
}

}  // namespace

// One tab's pack list: what each row answers, and how logos are fetched into the cache.
class LegacyFTBListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<FakeLegacyFtbServer> m_ftb;
    std::unique_ptr<LegacyFTB::ListModel> m_model;

private Q_SLOTS:
    void init()
    {
        // The order matters: the server must run and the cache must exist before the base is
        // added, and the fake server is installed on the context before the model is built from
        // it.
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("FTBPacks", m_net->dir()->filePath("cache/FTBPacks"));
        m_ftb = std::make_unique<FakeLegacyFtbServer>(*m_net->server());
        m_ftb->install(*m_net->context());
        m_model = std::make_unique<LegacyFTB::ListModel>(*m_net->context());
    }
    void cleanup()
    {
        // Reverse of the setup order, since the model and the fake server were both built on what
        // m_net owns.
        m_model.reset();
        m_ftb.reset();
        m_net.reset();
    }

    void rowsAnswerTheirPack()
    {
        // Carries both flags to show that broken wins over repaired: row 0 must get the red
        // colour, not the yellow one of row 1.
        Modpack broken = legacyFtbRow("Broken");
        broken.broken = true;
        broken.repaired = true;
        Modpack repaired = legacyFtbRow("Repaired");
        repaired.repaired = true;
        m_model->fill({broken, repaired, legacyFtbRow("Fine")});
        QCOMPARE(m_model->rowCount(), 3);
        QCOMPARE(m_model->columnCount(), 1);
        // A row has no children, as the model is a list and not a tree.
        QCOMPARE(m_model->rowCount(m_model->index(0)), 0);
        QCOMPARE(m_model->index(0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 50));
        QCOMPARE(m_model->index(1).data(Qt::ForegroundRole).value<QColor>(), QColor(244, 229, 66));
        // A pack with neither flag answers with an invalid variant, which leaves the text colour
        // to the view.
        QVERIFY(!m_model->index(2).data(Qt::ForegroundRole).isValid());
        QCOMPARE(m_model->index(2).data(Qt::UserRole + 1).toString(), QString("Fine"));
        QCOMPARE(m_model->index(2).data(Qt::UserRole + 2).toString(), QString("Fine description"));
        QCOMPARE(m_model->index(2).data(Qt::UserRole + 3), QVariant(false));
        QCOMPARE(m_model->index(2).data(Qt::SizeHintRole).toSize(), QSize(0, 58));
        QCOMPARE(m_model->index(1).data(Qt::UserRole).value<Modpack>().name, QString("Repaired"));
        // An invalid index yields a text with its row number, here -1, instead of an empty
        // variant.
        QCOMPARE(m_model->data(QModelIndex(), Qt::UserRole).toString(), QString("INVALID INDEX -1"));
    }

    // The limit is 100 characters including the dots: 101 characters become 97 plus "...". If a
    // space comes before that cut, the text ends there, so 90 letters, a space and 14 more letters
    // keep just the 90. A <br> is a cutting point too and is dropped with what follows it.
    void toolTipsAreShortened_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tip");
        QTest::newRow("100 characters stay") << QString(100, 'a') << QString(100, 'a');
        QTest::newRow("101 characters") << QString(101, 'a') << QString(97, 'a') + "...";
        QTest::newRow("cut at the last space") << QString(90, 'a') + " bbbbbbbbbbbbbb" << QString(90, 'a') + "...";
        QTest::newRow("cut at a line break")
            << QString(50, 'a') + "<br>" + QString(60, 'b') << QString(50, 'a') + "...";
    }
    void toolTipsAreShortened()
    {
        QFETCH(QString, description);
        QFETCH(QString, tip);
        Modpack pack = legacyFtbRow("P");
        pack.description = description;
        m_model->addPack(pack);
        QCOMPARE(m_model->index(0).data(Qt::ToolTipRole).toString(), tip);
    }

    void addingAndRemovingRows()
    {
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        m_model->addPack(legacyFtbRow("A"));
        m_model->addPack(legacyFtbRow("B"));
        // Each addPack resets the whole model, whereas a removal below is announced as removed
        // rows.
        QCOMPARE(reset.size(), 2);
        LogCapture log;
        // With two rows, 2 is one past the end. Both bad rows must be turned down with a warning
        // and without a rowsRemoved signal.
        m_model->remove(2);
        m_model->remove(-1);
        QCOMPARE(removed.size(), 0);
        QVERIFY(log.contains("Attempt to remove FTB modpacks with invalid row", QtWarningMsg));
        m_model->remove(0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(m_model->at(0).name, QString("B"));
    }

    void logosAreFetchedOncePerName()
    {
        m_ftb->serve("static/logo.png",
                     LoopbackHttpServer::Response::ok(PackListFixtures::logoPng(Qt::red)).delayed(200));
        m_ftb->serve("static/other.png", PackListFixtures::logoPng(Qt::red));
        m_model->fill({legacyFtbRow("A"), legacyFtbRow("B"), legacyFtbRow("C", "1.7.10", "other.png")});
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // Nine reads stand in for repeated painting: six ask for logo.png and three for other.png.
        // The loop never returns to the event loop, so all of them happen before a reply can be
        // handled, and still one request per name may go out.
        for (int paint = 0; paint < 3; ++paint) {
            for (int row = 0; row < 3; ++row)
                m_model->index(row).data(Qt::DecorationRole);
        }
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 3, 5000);
        QCOMPARE(m_ftb->requestCount("static/logo.png"), 1);
        QCOMPARE(m_ftb->requestCount("static/other.png"), 1);
        QVERIFY(QFileInfo::exists(m_net->dir()->filePath("cache/FTBPacks/logos/logo.png")));
        // Only the rows that show a logo are told.
        QList<int> rows;
        for (const QList<QVariant>& signal : changed)
            rows << signal.at(0).toModelIndex().row();
        // The delayed logo.png may arrive after other.png, so the order of the signals is not
        // fixed and the rows are sorted before comparing.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{0, 1, 2}));
        QVERIFY(!m_model->index(0).data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    // The flag tells whether a request reaches the server at all. A plain name that gets a 404
    // costs one request; names with path parts, and the empty name, must be refused before any
    // request is made.
    void logosThatCannotBeHadAreNeverAskedAgain_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("served");
        QTest::newRow("missing on the server") << "gone.png" << true;
        QTest::newRow("climbing name") << "../x" << false;
        QTest::newRow("sub-folder") << "a/x.png" << false;
        QTest::newRow("backslash") << "a\\x.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void logosThatCannotBeHadAreNeverAskedAgain()
    {
        QFETCH(QString, logo);
        QFETCH(bool, served);
        m_ftb->serveStatus("static/gone.png", 404);
        m_model->fill({legacyFtbRow("A", "1.7.10", logo)});
        int delivered = 0;
        m_model->getLogo(logo, [&delivered](const QString&) { ++delivered; });
        if (served)
            QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requests().size(), 1, 5000);
        // Gives the 404 time to be handled before asking again; otherwise the logo might still be
        // pending and the later calls would prove nothing. The second wait leaves time for an
        // unwanted request to show up.
        QTest::qWait(150);
        for (int i = 0; i < 3; ++i)
            m_model->index(0).data(Qt::DecorationRole);
        m_model->getLogo(logo, [&delivered](const QString&) { ++delivered; });
        QTest::qWait(150);
        // Three more paints and a second getLogo must leave the count at 1 or 0, and neither
        // callback may have run.
        QCOMPARE(m_net->server()->requests().size(), served ? 1 : 0);
        QCOMPARE(delivered, 0);
    }

    void waitersGetTheLogoOnceItIsThere()
    {
        // The delay keeps the logo pending while both waiters below are registered.
        m_ftb->serve("static/logo.png",
                     LoopbackHttpServer::Response::ok(PackListFixtures::logoPng(Qt::red)).delayed(100));
        m_model->fill({legacyFtbRow("A")});
        QStringList first;
        QStringList replaced;
        m_model->getLogo("logo.png", [&replaced](const QString& path) { replaced << path; });
        // A pending logo is not asked for again; the later waiter takes the place of the earlier.
        m_model->getLogo("logo.png", [&first](const QString& path) { first << path; });
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 5000);
        QCOMPARE(replaced.size(), 0);
        QCOMPARE(m_ftb->requestCount("static/logo.png"), 1);
        QVERIFY(QFileInfo::exists(first.first()));
        // Once the logo is loaded, the callback runs inside getLogo itself: the result is compared
        // at once, without waiting, and must be the same path.
        QStringList loaded;
        m_model->getLogo("logo.png", [&loaded](const QString& path) { loaded << path; });
        QCOMPARE(loaded, first);
    }
};

// The sorted, filtered view over one pack list, as the page's views show it (column 0, descending).
class LegacyFTBFilterModelTest : public QObject
{
    Q_OBJECT

    Net::Context m_net;
    std::unique_ptr<LegacyFTB::ListModel> m_model;
    std::unique_ptr<LegacyFTB::FilterModel> m_filter;

private Q_SLOTS:
    void init()
    {
        m_model = std::make_unique<LegacyFTB::ListModel>(m_net);
        // One code is a prefix of the other, so a search for "#abc" shows whether codes are
        // matched whole or by their beginning.
        Modpack withCode = legacyFtbRow("Secret Pack", "1.6.4");
        withCode.packCode = "abc";
        Modpack otherCode = legacyFtbRow("Other Secret", "1.7.10");
        otherCode.packCode = "abcd";
        m_model->fill({legacyFtbRow("Direwolf20", "1.7.10"), withCode, legacyFtbRow("Infinity", "1.12.2"), otherCode});
        m_filter = std::make_unique<LegacyFTB::FilterModel>();
        m_filter->setSourceModel(m_model.get());
        m_filter->sort(0, Qt::DescendingOrder);
    }
    void cleanup()
    {
        m_filter.reset();
        m_model.reset();
    }

    void searchTermsFilter_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("shown");
        // A leading number sign searches by code, matched whole and with casing: "#abc" leaves out
        // the pack coded "abcd". A bare "#" shows the packs that have no code. Other terms are
        // trimmed and looked up in the names, where packs with a code are found too, and a term of
        // blanks filters nothing.
        QTest::newRow("a code") << "#abc" << QStringList{"Secret Pack"};
        QTest::newRow("a code in other casing") << "#ABC" << QStringList();
        QTest::newRow("a number sign alone") << "#" << QStringList{"Infinity", "Direwolf20"};
        QTest::newRow("part of a name in any casing") << "SECRET" << QStringList{"Other Secret", "Secret Pack"};
        QTest::newRow("trimmed") << "  infinity  " << QStringList{"Infinity"};
        QTest::newRow("blanks only") << "   " << QStringList{"Infinity", "Direwolf20", "Other Secret", "Secret Pack"};
    }
    void searchTermsFilter()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, shown);
        m_filter->setSearchTerm(term);
        QCOMPARE(PackListFixtures::shownNames(*m_filter), shown);
    }

    void sortingsOrderTheView()
    {
        QCOMPARE(m_filter->getCurrentSorting(), LegacyFTB::FilterModel::GameVersion);
        QCOMPARE(m_filter->translateCurrentSorting(), QString("Sort by Game Version"));
        QCOMPARE(m_filter->getAvailableSortings().keys(), (QStringList{"Sort by Game Version", "Sort by Name"}));
        // Versions compare by their numbers, so 1.12.2 comes before 1.7.10 in descending order and
        // 1.6.4 comes last; compared as text, 1.7.10 would lead.
        QCOMPARE(PackListFixtures::shownNames(*m_filter),
                 (QStringList{"Infinity", "Direwolf20", "Other Secret", "Secret Pack"}));
        // Switching the sorting reorders the view without another call to sort(). Names read from
        // A to Z although the proxy was set to descending, so this comparison runs the opposite
        // way to the one by version.
        m_filter->setSorting(LegacyFTB::FilterModel::Name);
        QCOMPARE(PackListFixtures::shownNames(*m_filter),
                 (QStringList{"Direwolf20", "Infinity", "Other Secret", "Secret Pack"}));
    }
};

QUILL_GUI_TEST(LegacyFTBListModelTest)
QUILL_GUI_TEST(LegacyFTBFilterModelTest)
#include "LegacyFTBListModelTest.moc"
