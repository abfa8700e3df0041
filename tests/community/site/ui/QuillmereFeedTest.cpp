/*
 * Drives the feed, the news page and the post photo against two loopback servers, one in the part
 * of the site and one in that of the face service. FeedRig starts both, restores a session and
 * hands out feeds that point at them. A test then sets the answers, starts a fetch or passes
 * entries in directly, and waits on labels, pictures or request counts, since answers arrive
 * through the event loop. Where nothing is supposed to happen there is no sign to wait for, so
 * those tests pause briefly and then check.
 */
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <optional>

#include "FakeCommunitySite.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereFeed.h"
#include "community/site/ui/QuillmereNewsPage.h"
#include "community/site/ui/QuillmerePostPhoto.h"
#include "ui/widgets/OutsideTextBrowser.h"

using Response = LoopbackHttpServer::Response;

namespace {
// The picture a news view shows for `url`, null while only the stand-in of a picture not arrived is there.
QImage arrivedImage(QTextBrowser* browser, const QUrl& url)
{
    const QVariant resource = browser->document()->resource(QTextDocument::ImageResource, url);
    if (resource == OutsideTextBrowser::refusedResource(QTextDocument::ImageResource))
        return {};
    return resource.value<QImage>();
}

// Pads the number with zeros to the twelve digits of the last group, so the id has the form of a
// UUID: 7 ends in 000000000007.
QString postId(int n)
{
    return QString("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'));
}

// One feed entry as the site sends it. The title is made from the number, which lets the tests
// below name a post as Post 1 or Post 2 when they look for it or click it.
QJsonObject post(int n, const QString& author = "Miner_01", bool photo = false)
{
    return {{"id", postId(n)},
            {"author_name", author},
            {"title", QString("Post %1").arg(n)},
            {"body", QString("Body %1").arg(n)},
            {"has_photo", photo}};
}

QJsonArray posts(std::initializer_list<int> numbers)
{
    QJsonArray array;
    for (int n : numbers)
        array.append(post(n));
    return array;
}

// Encodes a picture of one flat colour in memory. A quality of -1 leaves the choice to Qt. The
// format needs an image plugin that can write it; without one the array comes back empty.
QByteArray image(int width, int height, const char* format, int quality = -1)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x66, 0x99));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

// A JPEG padded with a comment-free tail to an exact size; decoders stop at the end marker.
QByteArray jpegOfSize(int width, int height, qsizetype size)
{
    // The size asked for must be at least that of the encoded picture. A smaller one leaves
    // nothing to pad, and the array keeps its encoded length.
    QByteArray bytes = image(width, height, "JPG", 90);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray feedReply(const QJsonArray& entries)
{
    return QJsonDocument(QJsonObject{{"version", 1}, {"entries", entries}}).toJson(QJsonDocument::Compact);
}

// The fake site, a second loopback server as the face service, and a session with a token whose profile has
// the given access.
struct FeedRig
{
    // The order of these members matters, as they are destroyed from the last to the first: the
    // session goes while the network manager and the servers it talks to still exist. Tests
    // declare the rig before their feeds for the same reason, since a feed is given the network
    // manager and the session.
    FakeCommunitySite site;
    LoopbackHttpServer faces;
    QNetworkAccessManager network;
    std::unique_ptr<QuillmereSession> session;

    bool start(const QString& access = "granted")
    {
        if (!site.start() || !faces.start())
            return false;
        // The profile route has to be in place before the token is restored, because the session
        // then asks for it.
        site.routeJson("GET", "profile", FakeCommunitySite::profile(access));
        session = std::make_unique<QuillmereSession>(QuillmereSessionContext{&network, site.origin(), {}}, nullptr);
        session->setFrench(false);
        session->restoreToken(FakeCommunitySite::token);
        // Waits until the session has settled, so that no profile request is still under way when
        // a test starts to count. A session that ends without a token fails the start; pending
        // access does not.
        return QTest::qWaitFor([this] { return !session->isBusy(); }, 10000) && session->hasToken();
    }

    // The face service base has a path of its own, so the requests also show that this path is
    // kept in front of the part added to it.
    QuillmereFeedContext context() { return {&network, site.origin(), QUrl(faces.url("/faces").toString())}; }

    // The feed gets a size but is not shown. Tests that depend on visibility or on the width of
    // the view call show themselves.
    std::unique_ptr<QuillmereFeed> feed(const QString& kind, bool withSession = true)
    {
        auto made = std::make_unique<QuillmereFeed>(kind, nullptr, context());
        made->setFrench(false);
        if (withSession)
            made->setSession(session.get());
        made->resize(480, 600);
        return made;
    }

    void serveFeed(const QJsonArray& entries)
    {
        site.server().route("GET", site.apiPath("feed"), Response::ok(feedReply(entries)));
    }
};

// Asks isHidden rather than isVisible: most tests never show the feed, and a child of a window not
// shown is never visible, though it need not be hidden itself.
QList<QWidget*> shownPosts(QuillmereFeed* feed)
{
    QList<QWidget*> found;
    for (QWidget* post : feed->findChildren<QWidget*>("communityPost")) {
        if (!post->isHidden())
            found.append(post);
    }
    return found;
}

// Gives the heading of the first post whose details are not hidden, or an empty string when all
// are closed. Each post must have children named postDetails and postTitle, as the pointers are
// used unchecked.
QString openPostTitle(QuillmereFeed* feed)
{
    for (QWidget* post : shownPosts(feed)) {
        if (!post->findChild<QWidget*>("postDetails")->isHidden())
            return post->findChild<QLabel*>("postTitle")->property("heading").toString();
    }
    return {};
}

// Sends the signal the label sends when its link is clicked, so no mouse or visible window is
// needed. A heading that no shown post has does nothing, and the mistake appears only in the
// caller's next check.
void clickTitle(QuillmereFeed* feed, const QString& heading)
{
    for (QWidget* post : shownPosts(feed)) {
        auto* title = post->findChild<QLabel*>("postTitle");
        if (title->property("heading").toString() == heading)
            emit title->linkActivated("toggle");
    }
}
}  // namespace

class QuillmereFeedTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newsPageShowsTheSiteNews()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        QByteArray page = "<table>";
        for (int i = 0; i < 25; ++i)
            page += "<tr id=\"version-" + QByteArray::number(i) + "\"><th>V" + QByteArray::number(i) +
                    "</th><td><p>N</p></td></tr>";
        // The script is left open at the end of the page; its text must not reach the view.
        page += "</table><script>alert(1)";
        rig.site.server().route("GET", "/actualites", Response::ok(page));
        QuillmereNewsPage newsPage(nullptr, rig.context());
        QCOMPARE(newsPage.id(), QString("news"));
        QVERIFY(!newsPage.icon().isNull());
        newsPage.setFrench(false);
        newsPage.opened();
        QTRY_COMPARE_WITH_TIMEOUT(newsPage.feed()->findChild<QLabel*>("feedStatus")->text(),
                                  QString("Latest website posts"), 10000);
        // The page has no images, so the last request the site has seen is the one for the news.
        const auto request = rig.site.server().requests().last();
        QCOMPARE(request.query, QString("lang=en"));
        QCOMPARE(request.header("Accept"), QByteArray("text/html"));
        auto* browser = newsPage.findChild<QTextBrowser*>("feedContent-news");
        // QTextDocument writes a rule in this form. Each of the 20 blocks kept from the 25 rows
        // ends in one.
        QCOMPARE(browser->toHtml().count("<hr />"), 20);
        QVERIFY(!browser->toPlainText().contains("alert"));

        // A failed fetch keeps what is shown and offers a retry; each opening fetches again.
        rig.site.server().route("GET", "/actualites", Response::withStatus(404));
        newsPage.opened();
        QTRY_COMPARE_WITH_TIMEOUT(newsPage.feed()->findChild<QLabel*>("feedStatus")->text(),
                                  QString("Content unavailable — Retry"), 10000);
        QCOMPARE(rig.site.server().requestCount("/actualites"), 2);
        // V19 is the last of the twenty rows kept, numbered from 0, so finding it shows that the
        // failed fetch did not clear the view.
        QVERIFY(browser->toPlainText().contains("V19"));
        QVERIFY(!newsPage.feed()->findChild<QPushButton*>("refresh-news")->isHidden());
    }

    // The feed is made at the first opening, visible at once and in the language set before it existed.
    void newsPageMakesItsFeedWhenOpened_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("French") << true << QString("Actualiser") << QString("Dernières publications du site");
        QTest::newRow("English") << false << QString("Refresh") << QString("Latest website posts");
    }

    void newsPageMakesItsFeedWhenOpened()
    {
        QFETCH(bool, french);
        QFETCH(QString, refresh);
        QFETCH(QString, loaded);
        FeedRig rig;
        QVERIFY(rig.start());
        rig.site.server().route("GET", "/actualites",
                                Response::ok("<table><tr id=\"version-1\"><th>V1</th><td><p>N</p></td></tr></table>"));
        QuillmereNewsPage newsPage(nullptr, rig.context());
        // The other language is set first, so the second call is a real change in both rows and
        // the last value is the one that must count.
        newsPage.setFrench(!french);
        newsPage.setFrench(french);
        // The page is shown before the feed exists. A child added to a shown parent stays hidden
        // until it is shown itself, which the visibility check below depends on.
        newsPage.show();
        // Looks with findChild rather than through feed(), as a search among the children cannot
        // create anything.
        QVERIFY(!newsPage.findChild<QuillmereFeed*>());
        QCOMPARE(rig.site.server().requestCount("/actualites"), 0);

        newsPage.opened();
        auto* feed = newsPage.findChild<QuillmereFeed*>();
        QVERIFY(feed);
        QCOMPARE(newsPage.feed(), feed);
        QVERIFY(feed->isVisible());
        QCOMPARE(feed->findChild<QPushButton*>("refresh-news")->text(), refresh);
        QTRY_COMPARE_WITH_TIMEOUT(feed->findChild<QLabel*>("feedStatus")->text(), loaded, 10000);
        QCOMPARE(rig.site.server().requestCount("/actualites"), 1);
    }

    void newsLinksStayOnTheSite_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("requested");  // empty: nothing
        // The server's port is known only once the rig has started, so %1 stands for the origin
        // and is filled in by the test.
        QTest::newRow("relative") << "/carte/"
                                  << "%1/carte/";
        QTest::newRow("same site") << "%1/wiki"
                                   << "%1/wiki";
        QTest::newRow("other host") << "https://example.net/x"
                                    << "";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/x"
                                      << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
    }
    void newsLinksStayOnTheSite()
    {
        QFETCH(QString, link);
        QFETCH(QString, requested);
        FeedRig rig;
        QVERIFY(rig.start());
        auto feed = rig.feed("news", false);
        QSignalSpy links(feed.get(), &QuillmereFeed::linkRequested);
        const QString origin = rig.site.origin().toString();
        // The signal is sent as if the link had been clicked. A link without %1 comes out of arg
        // unchanged, so the relative link reaches the feed still relative and has to be resolved
        // there.
        emit feed->findChild<QTextBrowser*>("feedContent-news")->anchorClicked(QUrl(link.arg(origin)));
        // No waiting is needed: the feed decides while the click is handled, and the spy has been
        // connected since before it.
        QCOMPARE(links.count(), requested.isEmpty() ? 0 : 1);
        if (!requested.isEmpty())
            QCOMPARE(links.at(0).at(0).toUrl(), QUrl(requested.arg(origin)));
    }

    void newsImagesComeOnlyFromTheSite()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        rig.site.server().route("GET", "/img/a.png", Response::ok(image(800, 100, "PNG")));
        // This picture has 20,000 pixels against 80,000 in the one above, so a limit on area that
        // passes the first would pass this too. Its width is what gets it refused.
        rig.site.server().route("GET", "/img/huge.png", Response::ok(image(2000, 10, "PNG")));
        rig.site.server().route("GET", "/actualites",
                                Response::ok("<table><tr id=\"version-1\"><th>H</th><td>"
                                             "<img src=\"file:///dev/zero\"><img src=\"/img/a.png\">"
                                             "<img src=\"/img/huge.png\"></td></tr></table>"));
        auto feed = rig.feed("news", false);
        feed->show();
        feed->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/img/a.png"), 1, 10000);
        auto* browser = feed->findChild<QTextBrowser*>("feedContent-news");
        const QUrl shown(rig.site.origin().toString() + "/img/a.png");
        QTRY_VERIFY_WITH_TIMEOUT(!arrivedImage(browser, shown).isNull(), 10000);
        const QImage loaded = arrivedImage(browser, shown);
        QVERIFY(loaded.width() <= browser->viewport()->width());
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/img/huge.png"), 1, 10000);
        // The count above shows only that the request arrived. The pause gives the answer time to
        // be read and, if the limit failed, to be shown.
        QTest::qWait(50);
        const QUrl huge(rig.site.origin().toString() + "/img/huge.png");
        const QVariant refused = OutsideTextBrowser::refusedResource(QTextDocument::ImageResource);
        QCOMPARE(browser->document()->resource(QTextDocument::ImageResource, huge), refused);
        // Nothing outside the site is read, not even by asking directly.
        QCOMPARE(browser->loadResource(QTextDocument::ImageResource, QUrl("file:///dev/zero")), refused);
    }

    // The page is parsed and cleaned, and its images decoded, on the pool: while the pool is held nothing shows.
    void newsIsReadAndDecodedOnThePool_data()
    {
        QTest::addColumn<bool>("decoding");
        QTest::newRow("page") << false;
        QTest::newRow("image") << true;
    }
    void newsIsReadAndDecodedOnThePool()
    {
        QFETCH(bool, decoding);
        FeedRig rig;
        QVERIFY(rig.start());
        // The delay keeps the image's answer back long enough for the test to take the pool
        // between the request and the decoding.
        rig.site.server().route("GET", "/img/a.png", Response::ok(image(800, 100, "PNG")).delayed(400));
        rig.site.server().route("GET", "/actualites",
                                Response::ok("<table><tr id=\"version-1\"><th>Heading</th><td>Body"
                                             "<img src=\"/img/a.png\"></td></tr></table>"));
        auto feed = rig.feed("news", false);
        feed->show();
        auto* browser = feed->findChild<QTextBrowser*>("feedContent-news");
        const QUrl shown(rig.site.origin().toString() + "/img/a.png");
        const auto shownImage = [&] { return arrivedImage(browser, shown); };
        // Empty at first, because the two rows take the pool at different moments. Held before the
        // reload, it would also stop the page from being read in the image row, and the image
        // would never be asked for.
        std::optional<ThreadPoolBlocker> pool;
        if (!decoding)
            pool.emplace();
        feed->reload();
        if (decoding) {
            // Taken while the image's answer is still on its way.
            QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/img/a.png"), 1, 10000);
            pool.emplace();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/actualites"), 1, 10000);
        }
        // Without this a pool that was not really held would make the check for nothing shown
        // meaningless.
        QVERIFY(pool->isBlocking());
        // Long enough for the answer to arrive over the loopback.
        QTest::qWait(decoding ? 700 : 300);
        // Read while the pool is still held but checked only after the release, since a failed
        // QVERIFY leaves the method and would skip the release below.
        const bool shownMeanwhile = decoding ? !shownImage().isNull() : browser->toPlainText().contains("Body");
        pool->release();
        QVERIFY(!shownMeanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(browser->toPlainText().contains("Body"), 10000);
        QCOMPARE(feed->findChild<QLabel*>("feedStatus")->text(), QString("Latest website posts"));
        QTRY_VERIFY_WITH_TIMEOUT(!shownImage().isNull(), 10000);
        // Decoded to the view's width, in its own proportions.
        const QImage loaded = shownImage();
        QVERIFY(loaded.width() <= browser->viewport()->width());
        // The source is 800 by 100, or 8 to 1. Rounding the height may move it by up to one row,
        // which is 8 in width: 470 by 59 differs by 2 and passes.
        QVERIFY(qAbs(loaded.width() - 8 * loaded.height()) <= 8);
    }

    void articleFeedBuildsThreePostsAndOpensTheFirst()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        // Five posts are sent so that the limit of three shown has something to cut.
        rig.serveFeed(posts({1, 2, 3, 4, 5}));
        auto feed = rig.feed("article");
        feed->reload();
        QTRY_COMPARE_WITH_TIMEOUT(shownPosts(feed.get()).size(), 3, 10000);
        const auto request = rig.site.requestsTo("feed").last();
        QCOMPARE(request.query, QString("kind=article&lang=en&sort=recent"));
        QCOMPARE(request.header("Authorization"), "Bearer " + QByteArray(FakeCommunitySite::token));
        QCOMPARE(openPostTitle(feed.get()), QString("Post 1"));

        // The same answer rebuilds nothing.
        const QList<QWidget*> before = shownPosts(feed.get());
        // The number of requests must grow while the widgets stay, so the same answer is fetched
        // again and then recognised.
        feed->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("feed").size(), 2, 10000);
        QTest::qWait(50);
        // Compares the widget pointers: a rebuild with the same content would still give other
        // widgets and fail here.
        QCOMPARE(shownPosts(feed.get()), before);

        // A new first post opens and the list goes to the top...
        feed->findChild<QScrollArea*>("postScroll")->verticalScrollBar()->setValue(5);
        // Post 0 is new and stands first. Post 1 was opened by the feed and not by a click, so it
        // gives way.
        feed->setEntries(posts({0, 1, 2}));
        QCOMPARE(openPostTitle(feed.get()), QString("Post 0"));
        QCOMPARE(feed->findChild<QScrollArea*>("postScroll")->verticalScrollBar()->value(), 0);
        // ...unless the player opened another post that is still listed.
        clickTitle(feed.get(), "Post 2");
        // Post 9 is now first and new, but Post 2 was opened by a click and is still in the list,
        // so it stays open at its new place.
        feed->setEntries(posts({9, 2, 0}));
        QCOMPARE(openPostTitle(feed.get()), QString("Post 2"));
        // Clicking the open post closes it.
        clickTitle(feed.get(), "Post 2");
        QCOMPARE(openPostTitle(feed.get()), QString());
    }

    void postKindsDiffer()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        auto bulletin = rig.feed("bulletin");
        // A bulletin shows one post out of the two, opens it, and has no face beside it.
        bulletin->setEntries(posts({1, 2}));
        QCOMPARE(shownPosts(bulletin.get()).size(), 1);
        QVERIFY(!bulletin->findChild<QLabel*>("playerFace"));
        QCOMPARE(bulletin->findChild<QWidget*>("postDetails")->layout()->contentsMargins().left(), 0);
        QCOMPARE(openPostTitle(bulletin.get()), QString("Post 1"));
        QCOMPARE(bulletin->accessibleName(), QString("Stewardship"));

        auto notice = rig.feed("notice");
        // Four entries give one shown post: the second has an id that is no UUID, the third
        // repeats Post 1, and the fourth, though valid, does not move up into a place left free.
        QJsonArray entries = posts({1, 2, 3, 4});
        entries[1] = QJsonObject{{"id", "not-a-uuid"}};
        entries[2] = post(1);
        notice->setEntries(entries);
        QCOMPARE(shownPosts(notice.get()).size(), 1);
        // Unlike the other two kinds, a notice opens nothing by itself.
        QCOMPARE(openPostTitle(notice.get()), QString());
        QCOMPARE(notice->findChild<QWidget*>("postDetails")->layout()->contentsMargins().left(), 42);
    }

    void privateFeedNeedsGrantedAccess()
    {
        FeedRig rig;
        // The session has its token here but its access is still pending, so this shows that a
        // token alone is not enough.
        QVERIFY(rig.start("pending"));
        auto feed = rig.feed("article");
        feed->reload();
        // The text is there as soon as reload returns. The pause after it is for a request that
        // might still go out.
        QCOMPARE(feed->findChild<QLabel*>("feedStatus")->text(), QString("Connect Discord to read posts."));
        QTest::qWait(30);
        QCOMPARE(rig.site.requestsTo("feed").size(), 0);
    }

    void redirectAsksTheSessionAgain()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        rig.site.server().route("GET", rig.site.apiPath("feed"),
                                Response::withStatus(302).header("Location", "/connexion"));
        // The rig's start has already asked for the profile, so the count is taken as a baseline
        // and one more is expected.
        const int profiles = rig.site.requestsTo("profile").size();
        auto feed = rig.feed("article");
        feed->reload();
        QTRY_COMPARE_WITH_TIMEOUT(feed->findChild<QLabel*>("feedStatus")->text(), QString("Reconnect Discord."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("profile").size(), profiles + 1, 10000);

        // Without a session the same answer explains that posts stay private.
        auto local = rig.feed("article", false);
        // A feed without a session asks this page of the site and not the API path used above, and
        // its query carries no sort.
        rig.site.server().route("GET", "/communaute/flux", Response::withStatus(302).header("Location", "/x"));
        local->reload();
        QTRY_VERIFY_WITH_TIMEOUT(
            local->findChild<QLabel*>("feedStatus")->text().startsWith("Community posts stay private."), 10000);
        QCOMPARE(rig.site.server().requests().last().query, QString("kind=article&lang=en"));
    }

    void faces_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QByteArray>("face");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("shown");
        // A name of two characters is never sent to the face service, even though the server has a
        // good picture ready for it.
        QTest::newRow("two letters") << "ab" << image(64, 64, "PNG") << false << false;
        QTest::newRow("good png") << "Miner_01" << image(64, 64, "PNG") << true << true;
        QTest::newRow("webp") << "Miner_01" << image(64, 64, "WEBP") << true << true;
        // The dimensions are those of the PNG above, so the format is what keeps this one out.
        QTest::newRow("jpeg") << "Miner_01" << image(64, 64, "JPG") << true << false;
        QTest::newRow("600 by 600") << "Miner_01" << image(600, 600, "PNG") << true << false;
        QByteArray large = image(64, 64, "PNG");
        // Zero bytes after the end of the PNG leave the picture itself readable, so the length of
        // 300 KiB is what refuses it.
        large.append(QByteArray(300 * 1024 - large.size(), '\0'));
        QTest::newRow("300 KiB") << "Miner_01" << large << true << false;
    }
    void faces()
    {
        QFETCH(QString, author);
        QFETCH(QByteArray, face);
        QFETCH(bool, requested);
        QFETCH(bool, shown);
        FeedRig rig;
        QVERIFY(rig.start());
        const QString path = "/faces/render/FACE/" + author + "/JAVA";
        rig.faces.route("GET", path, Response::ok(face));
        auto feed = rig.feed("notice");
        feed->setEntries(QJsonArray{post(1, author)});
        auto* label = feed->findChild<QLabel*>("playerFace");
        // The first letter of the name, in capitals, is there from the start and remains when no
        // face arrives.
        QCOMPARE(label->text(), author.left(1).toUpper());
        if (requested) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.faces.requestCount(path), 1, 10000);
            QCOMPARE(rig.faces.requests().first().query, QString("size=64"));
        }
        // A face that is refused leaves no sign to wait for, so every row gets the same pause
        // before the final checks.
        QTest::qWait(100);
        QCOMPARE(rig.faces.requests().size(), requested ? 1 : 0);
        QCOMPARE(!label->pixmap().isNull(), shown);
        // The 64 by 64 picture asked for is shown at half that size.
        if (shown)
            QCOMPARE(label->pixmap().size(), QSize(32, 32));
    }

    void faceCacheIsEmptiedAtItsLimit()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        const QByteArray face = image(64, 64, "PNG");
        // The loop includes the limit itself, so there is one player more than the cache may hold.
        for (int i = 0; i <= QuillmereFeed::faceCacheLimit; ++i)
            rig.faces.route("GET", QString("/faces/render/FACE/Player_%1/JAVA").arg(i), Response::ok(face));
        auto feed = rig.feed("notice");
        // Goes on in steps of three because a feed shows at most three posts at once, and only
        // shown posts fetch a face.
        for (int i = 0; i <= QuillmereFeed::faceCacheLimit; i += 3) {
            QJsonArray entries;
            for (int n = i; n < i + 3 && n <= QuillmereFeed::faceCacheLimit; ++n)
                entries.append(post(n, QString("Player_%1").arg(n)));
            // The faces asked for so far, this batch included: for i = 3 the batch is players 3, 4
            // and 5 and the count is 6. The last batch may be shorter and stops at limit + 1.
            const int known = std::min(i + 3, QuillmereFeed::faceCacheLimit + 1);
            feed->setEntries(entries);
            // Each batch lands before the next rebuild, which would drop its replies.
            QTRY_COMPARE_WITH_TIMEOUT(rig.faces.requests().size(), known, 10000);
            // Left out for the last batch, where the cache is emptied and its count no longer
            // follows the number of requests.
            if (known <= QuillmereFeed::faceCacheLimit)
                QTRY_COMPARE_WITH_TIMEOUT(feed->cachedFaceCount(), known, 10000);
        }
        // The face that comes after the cache is full empties it and is then stored alone, which
        // leaves a count of 1.
        QTRY_COMPARE_WITH_TIMEOUT(feed->cachedFaceCount(), 1, 10000);
    }

    void noFaceServiceSendsNothing()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        QuillmereFeedContext context = rig.context();
        // With an empty address no face may be requested, and the letter stays in its place.
        context.faceService = {};
        QuillmereFeed feed("notice", nullptr, context);
        feed.setEntries(QJsonArray{post(1)});
        QTest::qWait(50);
        QCOMPARE(rig.faces.requests().size(), 0);
        QCOMPARE(feed.findChild<QLabel*>("playerFace")->text(), QString("M"));
    }

    void authorTextIsShownLiterally()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        auto feed = rig.feed("notice");
        const QString author = "<img src=\"file:///dev/zero\">";
        feed->setEntries(QJsonArray{post(1, author)});
        const QString tip = feed->findChild<QLabel*>("playerFace")->toolTip();
        // Tool tips can be read as rich text, so the name has to be escaped. Reading the tip back
        // as HTML must give exactly the name that went in.
        QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), author);
        QVERIFY(!tip.contains("<img"));
        QCOMPARE(feed->findChild<QLabel*>("postAuthor")->textFormat(), Qt::PlainText);
    }

    void photos_data()
    {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("960 by 540 of 40 KiB") << jpegOfSize(960, 540, 40 * 1024) << true;
        // The low quality keeps the file small, so that the dimensions and not the bytes get this
        // photo refused.
        QTest::newRow("1200 by 800") << image(1200, 800, "JPG", 20) << false;
        // One byte more than 48 KiB (49,152 bytes), in a small picture that would pass on its
        // dimensions.
        QTest::newRow("49153 bytes") << jpegOfSize(64, 64, 49153) << false;
        QTest::newRow("a png") << image(64, 64, "PNG") << false;
    }
    void photos()
    {
        QFETCH(QByteArray, photo);
        QFETCH(bool, shown);
        // Guards the table: a photo with more bytes than this would be refused for its length, and
        // its row would no longer test what it names.
        QVERIFY(photo.size() <= 49153);
        FeedRig rig;
        QVERIFY(rig.start());
        rig.site.server().route("GET", rig.site.apiPath("posts/" + postId(2) + "/photo"), Response::ok(photo));
        auto feed = rig.feed("article");
        // Post 1 opens by itself and has no photo, so nothing is fetched until Post 2 is opened.
        feed->setEntries(QJsonArray{post(1), post(2, "Miner_01", true)});
        QCOMPARE(rig.site.requestsTo("posts/" + postId(2) + "/photo").size(), 0);
        clickTitle(feed.get(), "Post 2");
        auto* label = feed->findChild<QuillmerePostPhoto*>("postPhoto");
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("posts/" + postId(2) + "/photo").size(), 1, 10000);
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!label->source().isNull(), 10000);
            QCOMPARE(label->source().size(), QSize(960, 540));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString("Image unavailable. Reopen the post to retry."), 10000);
            // Reopening tries again.
            clickTitle(feed.get(), "Post 2");
            // The click before closed the post; this one opens it again and brings the second
            // request.
            clickTitle(feed.get(), "Post 2");
            QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("posts/" + postId(2) + "/photo").size(), 2, 10000);
        }
    }

    void photoHeightFollowsItsWidth()
    {
        QuillmerePostPhoto photo(nullptr);
        // Without a photo there are no proportions to follow, so the layout must not ask for a
        // height.
        QVERIFY(!photo.hasHeightForWidth());
        QPixmap source(640, 400);
        source.fill(Qt::red);
        photo.setSource(source);
        QVERIFY(photo.hasHeightForWidth());
        // 640 by 400 at a width of 320 gives 400 * 320 / 640 = 200.
        QCOMPARE(photo.heightForWidth(320), 200);
        // Past the photo's own width of 640 the height stops at 400 and does not grow to 625.
        QCOMPARE(photo.heightForWidth(1000), 400);
        QCOMPARE(photo.sizeHint(), QSize(320, 200));
        photo.resize(320, 200);
        photo.show();
        QTRY_COMPARE(photo.pixmap().width(), 320);
        // A wider label shows the photo at its own size, never enlarged.
        photo.resize(1000, 400);
        QTRY_COMPARE(photo.pixmap().width(), 640);
        // Growing past the photo or only in height shows the same form, not a new scale of it.
        const qint64 shown = photo.pixmap().cacheKey();
        // The cache key changes when the pixmap is replaced, so an equal key after both resizes
        // means that no new scaling was stored.
        photo.resize(1200, 500);
        QCoreApplication::processEvents();
        photo.resize(1200, 700);
        QCoreApplication::processEvents();
        QCOMPARE(photo.pixmap().cacheKey(), shown);
        // A new photo of the same width is shown, not the old one.
        QPixmap other(640, 400);
        other.fill(Qt::blue);
        // The new photo has the same size as the old one, so a test of width alone would wrongly
        // keep the red one. The colour is checked without waiting, as the label must change at
        // once.
        photo.setSource(other);
        QCOMPARE(photo.pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void languageSwitchRebuildsWithoutARequest()
    {
        FeedRig rig;
        QVERIFY(rig.start());
        auto feed = rig.feed("article");
        feed->setEntries(posts({1, 2, 3}));
        const QList<QWidget*> before = shownPosts(feed.get());
        feed->setFrench(true);
        QCOMPARE(feed->accessibleName(), QString("Gazette"));
        QCOMPARE(shownPosts(feed.get()).size(), 3);
        // The widgets have to be new ones, since their texts are in the other language, while the
        // same post stays open.
        QVERIFY(shownPosts(feed.get()) != before);
        QCOMPARE(openPostTitle(feed.get()), QString("Post 1"));
        // The entries were passed in directly, so the rebuild works from what the feed has kept
        // and the site never sees a feed request.
        QCOMPARE(rig.site.requestsTo("feed").size(), 0);
    }
};

QUILL_TEST(QuillmereFeedTest)
#include "QuillmereFeedTest.moc"
