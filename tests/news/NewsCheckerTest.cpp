#include <QSignalSpy>
#include <QTest>

#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "news/NewsChecker.h"

namespace {
using Response = LoopbackHttpServer::Response;

const QByteArray g_threeEntries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
    "  <title>Quillmere</title>\n"
    "  <entry><title>First</title><content type=\"html\">&lt;p&gt;Hello &amp;amp; welcome&lt;/p&gt;</content>\n"
    "    <id>https://example.test/1</id></entry>\n"
    "  <entry><author><title>Nested wins</title></author><title>Second</title><id>https://example.test/2</id></entry>\n"
    "  <entry><content>Only content</content></entry>\n"
    "</feed>";

struct NewsFixture
{
    NetTestFixture net;
    bool start()
    {
        if (!net.start())
            return false;
        net.useCache()->addBase("feed", net.dir()->filePath("cache/feed"));
        return true;
    }
};
}  // namespace

Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

class NewsCheckerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyAddressFetchesNothing()
    {
        NewsFixture fixture;
        QVERIFY(fixture.start());
        NewsChecker checker(*fixture.net.context(), QString());
        QSignalSpy loaded(&checker, &NewsChecker::newsLoaded);
        QSignalSpy failed(&checker, &NewsChecker::newsLoadingFailed);
        checker.reloadNews();
        QVERIFY(!checker.isLoadingNews());
        QTest::qWait(50);
        QCOMPARE(loaded.count() + failed.count(), 0);
        QVERIFY(fixture.net.server()->requests().isEmpty());
    }

    void readsEntriesInDocumentOrder()
    {
        NewsFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->route("GET", "/feed.xml", Response::ok(g_threeEntries));
        NewsChecker checker(*fixture.net.context(), fixture.net.server()->url("/feed.xml").toString());
        QSignalSpy loaded(&checker, &NewsChecker::newsLoaded);
        LogCapture log(true);
        checker.reloadNews();
        checker.reloadNews();
        QVERIFY(log.contains("Ignored request to reload news. Currently reloading already."));
        QVERIFY(loaded.wait(5000));
        QVERIFY(!checker.isLoadingNews());

        const QList<NewsEntry::Ptr> entries = checker.getNewsEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->title, QString("First"));
        QCOMPARE(entries[0]->content, QString("<p>Hello &amp; welcome</p>"));
        QCOMPARE(entries[0]->link, QString("https://example.test/1"));
        QCOMPARE(entries[1]->title, QString("Nested wins"));
        QCOMPARE(entries[1]->content, QString("No content."));
        QCOMPARE(entries[2]->title, QString("Untitled"));
        QCOMPARE(entries[2]->link, QString());
        QCOMPARE(fixture.net.server()->requestCount("/feed.xml"), 1);
        QVERIFY(QFile::exists(fixture.net.dir()->filePath("cache/feed/feed.xml")));
    }

    void failuresKeepTheEntries_data()
    {
        QTest::addColumn<Response>("second");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad XML") << Response::ok("<feed><entry>").ignoringEtag() << "Error parsing RSS feed XML. ";
        QTest::newRow("not found") << Response::withStatus(404) << "Failed to load news RSS feed:\n";
    }
    void failuresKeepTheEntries()
    {
        QFETCH(Response, second);
        QFETCH(QString, error);
        NewsFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->routeSequence(
            "GET", "/feed.xml", {Response::ok(g_threeEntries).header("Cache-Control", "max-age=0"), second});
        NewsChecker checker(*fixture.net.context(), fixture.net.server()->url("/feed.xml").toString());
        QSignalSpy loaded(&checker, &NewsChecker::newsLoaded);
        QSignalSpy failed(&checker, &NewsChecker::newsLoadingFailed);
        checker.reloadNews();
        QVERIFY(loaded.wait(5000));
        checker.reloadNews();
        QVERIFY(failed.wait(10000));
        QVERIFY2(failed.first().first().toString().startsWith(error), qPrintable(failed.first().first().toString()));
        QCOMPARE(checker.getLastLoadErrorMsg(), failed.first().first().toString());
        QCOMPARE(checker.getNewsEntries().size(), 3);
    }

    void parseErrorNamesItsPlace()
    {
        QList<NewsEntry::Ptr> entries;
        QString error;
        QVERIFY(!NewsChecker::parseFeed("<feed>\n<entry></feed>", entries, error));
        QVERIFY(QRegularExpression("^Error parsing RSS feed XML\\. .+ at 2:\\d+\\.$").match(error).hasMatch());
        QVERIFY(NewsChecker::parseFeed("<feed/>", entries, error));
        QVERIFY(entries.isEmpty());
    }
};

QUILL_TEST(NewsCheckerTest)
#include "NewsCheckerTest.moc"
