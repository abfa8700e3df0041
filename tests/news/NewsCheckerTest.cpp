/*
 * Runs NewsChecker against feeds from a loopback server and tests its parser directly. Most tests
 * start a NewsFixture, route "/feed.xml", build a checker on the fixture's context and call
 * reloadNews(), then wait for newsLoaded or newsLoadingFailed and look at the entries kept.
 * Captured log lines show what the signals do not, such as an ignored reload or a dropped older
 * feed. For the overlap of two loads, ReloadWhileReading listens to the log and asks for the
 * second one at the right moment.
 */
#include <QSignalSpy>
#include <QTest>
#include <atomic>

#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "news/NewsChecker.h"

namespace {
using Response = LoopbackHttpServer::Response;

// The entries cover three cases: all fields present with escaped HTML, a title nested in the
// author ahead of the entry's own, and neither title nor id. XML decoding removes one level of
// escaping, so "&amp;amp;" becomes "&amp;" and stays HTML.
const QByteArray g_threeEntries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
    "  <title>Quillmere</title>\n"
    "  <entry><title>First</title><content type=\"html\">&lt;p&gt;Hello &amp;amp; welcome&lt;/p&gt;</content>\n"
    "    <id>https://example.test/1</id></entry>\n"
    "  <entry><author><title>Nested wins</title></author><title>Second</title><id>https://example.test/2</id></entry>\n"
    "  <entry><content>Only content</content></entry>\n"
    "</feed>";

// A feed of `count` entries titled by `prefix` and their number, each with `bodySize` bytes of content.
QByteArray feedOf(const QByteArray& prefix, int count, int bodySize = 16)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
    // Numbers start at 0, so the first title for "News " is "News 0".
    for (int i = 0; i < count; ++i)
        feed += "<entry><title>" + prefix + QByteArray::number(i) + "</title><content>" + QByteArray(bodySize, 'x') +
                "</content></entry>\n";
    return feed + "</feed>";
}

// The same feed grown to exactly `size` bytes by a comment before its end.
QByteArray paddedTo(const QByteArray& feed, qint64 size)
{
    // The feed has to end in exactly this tag, with nothing after it, because the tail is cut off
    // by length.
    const QByteArray end = "</feed>";
    const QByteArray head = feed.left(feed.size() - end.size());
    // 7 is the length of the comment's own marks, four to open and three to close. A feed of 300
    // bytes grown to 1000 gets 693 spaces: 300 + 7 + 693 = 1000. The size must be at least 7 above
    // the feed's.
    const qint64 padding = size - feed.size() - 7;
    return head + "<!--" + QByteArray(padding, ' ') + "-->" + end;
}

// Asks the checker for a reload as soon as its first download has ended: the request is posted before the
// feed's read can hand anything back, so the read of the first load is under way when the reload comes.
class ReloadWhileReading final
{
public:
    // The checker is stored before the handler goes in, so the first message handled already finds
    // it. Use one instance at a time: a second would save handle() as the previous handler and
    // forward to itself without end.
    explicit ReloadWhileReading(NewsChecker* checker)
    {
        s_checker.store(checker);
        s_previous = qInstallMessageHandler(&ReloadWhileReading::handle);
    }
    ~ReloadWhileReading()
    {
        // The old handler comes back first, so no new message is sent here once the checker is
        // forgotten.
        qInstallMessageHandler(s_previous);
        s_checker.store(nullptr);
    }
    Q_DISABLE_COPY_MOVE(ReloadWhileReading)

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Tied to the exact wording of the checker's log line; if that changes, no second reload
        // is asked for.
        if (message == "Finished loading RSS feed.") {
            // Taking the pointer out makes this work once. The second load logs the same line and
            // must not start a third.
            if (NewsChecker* checker = s_checker.exchange(nullptr))
                QMetaObject::invokeMethod(checker, &NewsChecker::reloadNews, Qt::QueuedConnection);
        }
        // Passed on, so that a handler installed earlier still gets its messages.
        if (s_previous)
            s_previous(type, context, message);
    }

    // Static, because a message handler is a plain function without an object; atomic, because
    // messages may come from any thread.
    static inline std::atomic<NewsChecker*> s_checker = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

struct NewsFixture
{
    NetTestFixture net;
    bool start()
    {
        if (!net.start())
            return false;
        // The checker's download is cached under this base, so it has to be there before the first
        // reload.
        net.useCache()->addBase("feed", net.dir()->filePath("cache/feed"));
        return true;
    }
};
}  // namespace

// Lets a Response be a column of a test's data table and be read back with QFETCH.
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
        // Gives signals or requests that were merely queued the time to appear.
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
        // The second call comes while the first load is under way; it is logged and ignored, which
        // is why the server sees one request.
        checker.reloadNews();
        QVERIFY(log.contains("Ignored request to reload news. Currently reloading already."));
        QVERIFY(loaded.wait(5000));
        QVERIFY(!checker.isLoadingNews());

        const QList<NewsEntry::Ptr> entries = checker.getNewsEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->title, QString("First"));
        QCOMPARE(entries[0]->content, QString("<p>Hello &amp; welcome</p>"));
        QCOMPARE(entries[0]->link, QString("https://example.test/1"));
        // The nested title comes first in the document, so it is used in place of the entry's own
        // "Second".
        QCOMPARE(entries[1]->title, QString("Nested wins"));
        // A missing content or title gets a fixed text, while a missing id leaves the link empty.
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
        // With max-age=0 the cached first feed is stale at once, so the second reload has to ask
        // the server and meets the failing response.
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
        // The stored message is the same text that the signal carried.
        QCOMPARE(checker.getLastLoadErrorMsg(), failed.first().first().toString());
        // The three entries of the first load outlive the failed one.
        QCOMPARE(checker.getNewsEntries().size(), 3);
    }

    // The cached feed is read and parsed on the pool, and one beyond the bound is refused unread.
    void feedFromTheServer_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("error");
        const QByteArray feed = feedOf("News ", 3);
        QTest::newRow("normal") << feed << 3 << QString();
        // This row and the next hold the same entries and differ by one byte of padding, so the
        // size alone decides: the bound itself is still accepted.
        QTest::newRow("at the bound") << paddedTo(feed, NewsChecker::maxFeedSize) << 3 << QString();
        QTest::newRow("oversized") << paddedTo(feed, NewsChecker::maxFeedSize + 1) << 0
                                   << "Failed to load news RSS feed:\n";
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first one, after 8 of the 14 bytes.
        QTest::newRow("junk") << QByteArray("\x89PNG\r\n\x1a\n\0\0junk", 14) << 0 << "Error parsing RSS feed XML. ";
    }
    void feedFromTheServer()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, entries);
        QFETCH(QString, error);
        NewsFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->route("GET", "/feed.xml", Response::ok(feed));
        NewsChecker checker(*fixture.net.context(), fixture.net.server()->url("/feed.xml").toString());
        QSignalSpy loaded(&checker, &NewsChecker::newsLoaded);
        QSignalSpy failed(&checker, &NewsChecker::newsLoadingFailed);
        LogCapture log;
        checker.reloadNews();
        // Exactly one of the two signals has to come; both together would never satisfy this.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() + failed.count() == 1, 10000);
        QVERIFY(!checker.isLoadingNews());
        QCOMPARE(checker.getNewsEntries().size(), entries);
        if (error.isEmpty()) {
            QCOMPARE(loaded.count(), 1);
            QCOMPARE(checker.getNewsEntries().first()->title, "News 0");
            return;
        }
        QCOMPARE(failed.count(), 1);
        QVERIFY2(checker.getLastLoadErrorMsg().startsWith(error), qPrintable(checker.getLastLoadErrorMsg()));
        // The warning belongs to the oversized row alone. The junk is small enough to be read and
        // fails in the parser instead.
        QCOMPARE(log.contains("Refused the news feed:", QtWarningMsg), error.startsWith("Failed to load"));
    }

    void reloadWhileTheFeedIsReadShowsOnlyTheNewerFeed()
    {
        NewsFixture fixture;
        QVERIFY(fixture.start());
        // The first feed is large, so its read is still going while the second downloads.
        fixture.net.server()->routeSequence(
            "GET", "/feed.xml",
            {Response::ok(feedOf("Older ", 200, 16 * 1024)).header("Cache-Control", "max-age=0").ignoringEtag(),
             Response::ok(feedOf("Newer ", 2)).ignoringEtag()});
        NewsChecker checker(*fixture.net.context(), fixture.net.server()->url("/feed.xml").toString());
        QSignalSpy loaded(&checker, &NewsChecker::newsLoaded);
        LogCapture log(true);
        {
            // Lives only for this block, so that the handler is taken out again before the results
            // are checked.
            ReloadWhileReading reload(&checker);
            checker.reloadNews();
            QVERIFY(loaded.wait(10000));
        }
        // The older read may end after the newer feed was shown, so its being dropped is waited
        // for before anything is counted.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("Dropped the news of an earlier load."), 10000);
        QCOMPARE(fixture.net.server()->requestCount("/feed.xml"), 2);
        // The two loads give one signal, and it comes from the newer: two entries and not 200.
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!checker.isLoadingNews());
        const QList<NewsEntry::Ptr> entries = checker.getNewsEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first()->title, "Newer 0");
    }

    void parseErrorNamesItsPlace()
    {
        QList<NewsEntry::Ptr> entries;
        QString error;
        QVERIFY(!NewsChecker::parseFeed("<feed>\n<entry></feed>", entries, error));
        QVERIFY(QRegularExpression("^Error parsing RSS feed XML\\. .+ at 2:\\d+\\.$").match(error).hasMatch());
        // A feed without entries is valid and gives an empty list, not an error.
        QVERIFY(NewsChecker::parseFeed("<feed/>", entries, error));
        QVERIFY(entries.isEmpty());
    }
};

QUILL_TEST(NewsCheckerTest)
#include "NewsCheckerTest.moc"
