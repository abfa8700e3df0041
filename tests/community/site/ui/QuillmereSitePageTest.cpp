/*
 * Drives the map and wiki pages, and the web profile they share, against a loopback site. A test
 * starts the rig, signs in where the map needs it, makes a page and calls opened() or reload().
 * For the map, the launcher page leads to a ticket asked for with the session's token; the ticket
 * is posted to map/session, which sets a cookie, and the page ends on /carte/. Checks read the
 * requests the server received and the page's status, buttons and address. Pages must go before
 * the profile and session they point to, and tests that need a web engine are skipped in builds
 * without one.
 */
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "BrowserCatcher.h"
#include "FakeCommunitySite.h"
#include "TestRegistry.h"
#include "WebPagesAvailable.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWebProfile.h"

#ifdef QUILL_WEBENGINE
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#endif

using Response = LoopbackHttpServer::Response;

namespace {
// The shape the map accepts: 64 lower-case hexadecimal digits. The refused tickets are derived
// from it by changing case or dropping a digit, so it has to contain letters.
constexpr const char* goodTicket = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";

// Starts the profile's engine and waits for it.
bool engineStarted(QuillmereWebProfile& profile)
{
    bool answered = false;
    profile.whenEngineReady(&profile, [&answered](SiteEngine*) { answered = true; });
    // An answer alone is not enough: the profile must also hold an engine afterwards.
    return QTest::qWaitFor([&answered] { return answered; }, 20000) && profile.engine();
}

// The body is inserted without escaping, so tests can pass whole script elements in it.
Response sitePageHtml(const QByteArray& body)
{
    return Response::ok(
               "<!doctype html><html><head><meta charset=\"utf-8\"></head><body data-load-error=\"Map "
               "unavailable\">" +
               body + "</body></html>")
        .header("Content-Type", "text/html; charset=utf-8");
}

// The site with its launcher pages, the map's web-session exchange and the live map.
struct SiteRig
{
    FakeCommunitySite site;
    QNetworkAccessManager network;
    QTemporaryDir data;
    std::unique_ptr<QuillmereSession> session;
    // Declared last so that it is destroyed first, before the session it points to and before the
    // temporary directory that holds its storage is removed.
    std::unique_ptr<QuillmereWebProfile> profile;

    // Session and profile stay null when this returns false, so nothing else in the rig may be
    // used then. The routes are defaults: a test replaces one by setting the same method and path
    // again after start().
    bool start()
    {
        if (!site.start() || !data.isValid())
            return false;
        site.routeJson("GET", "profile", FakeCommunitySite::profile());
        site.routeJson("POST", "map/ticket", {{"ticket", goodTicket}});
        site.server().route("GET", "/launcher/map", sitePageHtml("entry"));
        site.server().route("GET", "/launcher/wiki", sitePageHtml("wiki"));
        site.server().route("GET", "/carte/", sitePageHtml("live map"));
        // The cookie has no lifetime, which makes it a session cookie, and Path=/ has it sent with
        // the wiki's requests as well as the map's.
        site.server().route("POST", site.apiPath("map/session"),
                            Response::ok("{}")
                                .header("Content-Type", "application/json")
                                .header("Set-Cookie", "map_session=1; Path=/; HttpOnly"));
        session = std::make_unique<QuillmereSession>(QuillmereSessionContext{&network, site.origin(), {}}, nullptr);
        // Set explicitly, so the English texts the tests expect do not rest on a starting
        // language.
        session->setFrench(false);
        // Making the profile does not start the web engine; that waits until a page or a test asks
        // for it.
        profile = std::make_unique<QuillmereWebProfile>(data.filePath("web"), session.get(), nullptr);
        return true;
    }
    void signIn() { session->restoreToken(FakeCommunitySite::token); }
    // Pages from one rig share its session and profile. The caller owns the page, which loads
    // nothing until opened() or reload() is called.
    std::unique_ptr<QuillmereSitePage> page(QuillmereSitePage::Section section)
    {
        auto made = std::make_unique<QuillmereSitePage>(section, session.get(), profile.get(), nullptr);
        made->setFrench(false);
        return made;
    }
    // Compares the path without the query, so /launcher/wiki?lang=en counts as /launcher/wiki. The
    // result is a copy of what has arrived so far; call again to see later requests.
    QList<LoopbackHttpServer::Request> pageRequests(const QString& path)
    {
        QList<LoopbackHttpServer::Request> found;
        for (const auto& request : site.server().requests())
            if (request.path == path)
                found << request;
        return found;
    }
};

// Returns an empty string when the label is hidden, which the tests read as "no message".
// isVisibleTo() asks whether the label would show if the page did, since the tests never call
// show() on it.
QString statusOf(const QuillmereSitePage& page)
{
    auto* status = page.findChild<QLabel*>("siteStatus");
    return status->isVisibleTo(&page) ? status->text() : QString();
}

bool shows(const QuillmereSitePage& page, const char* button)
{
    return page.findChild<QPushButton*>(button)->isVisibleTo(&page);
}

// The same text covers a missing web engine and a refused ticket.
const QString failureText = "The page could not load. Try Refresh.";

// A short write counts as failure too. The file is closed when the function returns, so its
// content is on disk for the caller.
bool writeFileOf(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Looks for the name followed by an equals sign, so a cookie counts whatever its value is.
bool cookieOffered(const LoopbackHttpServer::Request& request, const QByteArray& name)
{
    return request.header("Cookie").contains(name + '=');
}
}  // namespace

class QuillmereSitePageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests, because Chromium reads these variables when the engine
    // starts and later changes would come too late.
    void initTestCase()
    {
        // Chromium refuses to start as root with its sandbox, and there is no GPU here.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Flags already set in the environment win over this default.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    // First in the run, so that no test asked for the plugin before: the pages' first opening loads it.
    void theFirstOpeningLoadsTheWebEngineOffTheWindowsThread()
    {
#ifdef QUILL_WEBENGINE
        SiteRig rig;
        QVERIFY(rig.start());
        rig.signIn();
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        const auto map = rig.page(QuillmereSitePage::Map);
        // A second wiki page, dropped below while it still waits for the engine.
        auto gone = rig.page(QuillmereSitePage::Wiki);
        // The loader checks that its disk work is off this thread; this thread only waits for the answer.
        wiki->opened();
        map->opened();
        gone->opened();
        // Nothing has run the event loop yet: opened() must return with the engine still to come,
        // not load it on the spot.
        QCOMPARE(statusOf(*wiki), QString("Loading…"));
        QVERIFY(!wiki->hasBrowser());
        QVERIFY(!map->hasBrowser());
        // Pages may go while the web engine starts, and a profile too.
        gone.reset();
        {
            // This profile is destroyed right after asking, so its callback must be dropped with
            // it.
            QuillmereWebProfile other(rig.data.filePath("other"), rig.session.get(), nullptr);
            other.whenEngineReady(&other, [](SiteEngine*) { QFAIL("answered after its profile went"); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(wiki->hasView(), 20000);
        // No wait of its own: both pages waited for the same engine start, so the map has its view
        // when the wiki has.
        QVERIFY(map->hasView());
        // One request, though two wiki pages were opened: the dropped page must not load.
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
#else
        QSKIP("this build has no web pages");
#endif
    }

    void identifiesItself()
    {
        SiteRig rig;
        QVERIFY(rig.start());
        const auto map = rig.page(QuillmereSitePage::Map);
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        QCOMPARE(map->id(), QString("map"));
        QCOMPARE(map->displayName(), QString("Map"));
        QCOMPARE(wiki->id(), QString("wiki"));
        QCOMPARE(wiki->displayName(), QString("Wiki"));
        // The page renames itself and its buttons in place, without having been opened.
        map->setFrench(true);
        QCOMPARE(map->displayName(), QString("Carte"));
        QCOMPARE(map->findChild<QPushButton*>("siteConnect")->text(), QString("Connecter Discord"));
        QVERIFY(!map->icon().isNull());
    }

    // Without a token the map has nothing to load or go back to, so the prompt replaces Refresh
    // and Back, and no browser is made. This needs no web engine and runs in all builds.
    void theMapWithoutATokenOffersOnlyConnect()
    {
        SiteRig rig;
        QVERIFY(rig.start());
        const auto map = rig.page(QuillmereSitePage::Map);
        map->opened();
        QVERIFY(shows(*map, "siteConnect"));
        QVERIFY(!shows(*map, "siteRefresh"));
        QVERIFY(!shows(*map, "siteBack"));
        QCOMPARE(statusOf(*map), QString("Connect Discord to view the live map."));
        QVERIFY(!map->hasBrowser());
        QVERIFY(!map->hasView());
    }

    void withoutAWebEngineReadyPagesFail()
    {
        // The reverse of the other skips: this test only makes sense where no web pages are built
        // in.
        if (webPagesAvailable())
            QSKIP("this build embeds web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        wiki->opened();
        // The engine is asked for once the stored cookies went, on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(*wiki), failureText, 5000);
        QVERIFY(!wiki->hasBrowser());
    }

    void theWikiLoadsInTheLanguageAndRefreshReloads()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        // reload() loads the page without opening it, which is why there is a browser but no view
        // further down.
        wiki->reload();
        // The rig is not signed in, and the wiki still offers no connect button: it needs no
        // token.
        QVERIFY(!shows(*wiki, "siteConnect"));
        QVERIFY(shows(*wiki, "siteRefresh"));
        QVERIFY(shows(*wiki, "siteBack"));
        QCOMPARE(statusOf(*wiki), QString("Loading…"));
        // The status empties once the page has loaded, so the request can be counted right after.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(*wiki), QString(), 20000);
        QCOMPARE(rig.pageRequests("/launcher/wiki").size(), 1);
        QCOMPARE(rig.pageRequests("/launcher/wiki").first().query, QString("lang=en"));
        // Not opened: the page loads without a view.
        QVERIFY(wiki->hasBrowser());
        QVERIFY(!wiki->hasView());

        // Refresh must ask the server again for the same address, so the address is kept and the
        // requests are counted.
        const QUrl address = wiki->currentAddress();
        wiki->findChild<QPushButton*>("siteRefresh")->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 2, 20000);
        QCOMPARE(wiki->currentAddress(), address);
    }

    void switchingTheLanguageReloadsOnlyAnOpenedPage()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        wiki->setFrench(true);
        QCOMPARE(wiki->findChild<QPushButton*>("siteRefresh")->text(), QString("Actualiser"));
        // Leaves time for an unwanted load to reach the server; a count taken at once would prove
        // nothing.
        QTest::qWait(50);
        QCOMPARE(rig.pageRequests("/launcher/wiki").size(), 0);

        wiki->opened();
        QTRY_VERIFY_WITH_TIMEOUT(wiki->hasView(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 1, 20000);
        QCOMPARE(rig.pageRequests("/launcher/wiki").last().query, QString("lang=fr"));
        // The page is open now, so this switch has to load it again: the second request asks for
        // lang=en.
        wiki->setFrench(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 2, 20000);
        QCOMPARE(rig.pageRequests("/launcher/wiki").last().query, QString("lang=en"));
    }

    void theMapTradesItsTicketForTheLiveMap()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        rig.signIn();
        const auto map = rig.page(QuillmereSitePage::Map);
        map->reload();
        QVERIFY(!shows(*map, "siteConnect"));
        // Reaching /carte/ means the ticket was asked for and exchanged, so the checks below need
        // no waiting.
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
        QCOMPARE(statusOf(*map), QString());
        QCOMPARE(rig.pageRequests("/launcher/map").first().query, QString("lang=en"));
        const auto tickets = rig.site.requestsTo("map/ticket");
        // Arriving on the live map must not ask for another ticket.
        QCOMPARE(tickets.size(), 1);
        QCOMPARE(tickets.first().method, QByteArray("POST"));
        QCOMPARE(tickets.first().header("Authorization"), QByteArray("Bearer ") + FakeCommunitySite::token);
        const auto exchanges = rig.site.requestsTo("map/session");
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(exchanges.first().method, QByteArray("POST"));
        // The whole body is compared, so the exchange may carry the ticket and nothing else.
        QCOMPARE(QJsonDocument::fromJson(exchanges.first().body).object(), (QJsonObject{{"ticket", goodTicket}}));
        // The web session is the site's business: the launcher's token never reaches the page's requests.
        QVERIFY(!exchanges.first().hasHeader("Authorization"));
    }

    // Each of the first three rows breaks one rule: toUpper() keeps the length at 64, left(63)
    // keeps the case, and 12 is not a string. The last row sends a good ticket, so only the status
    // 403 can fail it.
    void refusedTicketsFailThePage_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("upper-case letter") << QJsonObject{{"ticket", QString(goodTicket).toUpper()}} << 200;
        QTest::newRow("63 digits") << QJsonObject{{"ticket", QString(goodTicket).left(63)}} << 200;
        QTest::newRow("a number") << QJsonObject{{"ticket", 12}} << 200;
        QTest::newRow("refused by the site") << QJsonObject{{"ticket", goodTicket}} << 403;
    }
    void refusedTicketsFailThePage()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        QFETCH(QJsonObject, reply);
        QFETCH(int, status);
        SiteRig rig;
        QVERIFY(rig.start());
        rig.site.routeJson("POST", "map/ticket", reply, status);
        rig.signIn();
        const auto map = rig.page(QuillmereSitePage::Map);
        map->reload();
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(*map), failureText, 20000);
        // A single request shows that a refusal is not retried.
        QCOMPARE(rig.site.requestsTo("map/ticket").size(), 1);
        // Gives a wrongly started exchange time to reach the server before its absence is checked.
        QTest::qWait(100);
        QCOMPARE(rig.site.requestsTo("map/session").size(), 0);
        // The browser stays on the launcher's page; only the status tells of the failure.
        QCOMPARE(map->currentAddress().path(), QString("/launcher/map"));
    }

    void onlyOneTicketIsAskedForAtATime()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        // The answer takes 1500 ms, which leaves a window for reporting the page ready again while
        // the first ticket is still pending.
        rig.site.server().route(
            "POST", rig.site.apiPath("map/ticket"),
            Response::ok(QJsonDocument(QJsonObject{{"ticket", goodTicket}}).toJson()).delayed(1500));
        rig.signIn();
        const auto map = rig.page(QuillmereSitePage::Map);
        map->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.requestsTo("map/ticket").size(), 1, 20000);
        map->pageReady(map->currentAddress());
        // Addresses off the site's origin are not the site's pages.
        QUrl elsewhere = map->currentAddress();
        // Host and path stay the same, so the port alone makes this another origin.
        elsewhere.setPort(1);
        map->pageReady(elsewhere);
        // 200 ms is well short of the 1500 ms delay, so the first ticket is still on its way when
        // the requests are counted.
        QTest::qWait(200);
        QCOMPARE(rig.site.requestsTo("map/ticket").size(), 1);
        // The repeated reports must not disturb the pending ticket either: it still leads to the
        // live map.
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
    }

    void signingOutEmptiesTheMap()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        rig.signIn();
        const auto map = rig.page(QuillmereSitePage::Map);
        // Never opened or reloaded, but tied to the same session, so the sign-out reaches it too.
        const auto unopened = rig.page(QuillmereSitePage::Map);
        map->reload();
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
        rig.session->clearCredentials();
        // The prompt appears within clearCredentials(); the browser needs the event loop to blank
        // its page, so the address below is polled.
        QCOMPARE(statusOf(*map), QString("Connect Discord to view the live map."));
        QVERIFY(shows(*map, "siteConnect"));
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress(), QUrl("about:blank"), 20000);
        // A map never shown made no page and makes none now.
        QVERIFY(!unopened->hasBrowser());
    }

    void signingOutEndsTheMapsWebSession()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        rig.signIn();
        const auto map = rig.page(QuillmereSitePage::Map);
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        map->reload();
        QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
        // The pages share one profile: the site's session cookie goes with every page.
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 1, 20000);
        // Shows first that the cookie is sent with the wiki, without which its absence later would
        // mean nothing.
        QVERIFY(rig.pageRequests("/launcher/wiki").last().header("Cookie").contains("map_session=1"));

        rig.session->clearCredentials();
        // Cookies are removed inside the web engine in its own time, so the next request has to
        // wait for that.
        QTest::qWait(300);
        // The wiki still loads without a token, which makes it the way to see which cookies are
        // left.
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 2, 20000);
        QVERIFY(!rig.pageRequests("/launcher/wiki").last().header("Cookie").contains("map_session"));
    }

    void permissionRequestsAreRefused()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        SiteRig rig;
        QVERIFY(rig.start());
        // The page reports the answer by loading its own address again with it.
        rig.site.server().route("GET", "/launcher/wiki", [](const LoopbackHttpServer::Request& request) {
            // The first load has lang= in its query and gets the script; the load that brings the
            // answer gets a plain page, so the script does not run again and loop.
            if (!request.query.startsWith("lang="))
                return sitePageHtml("answered");
            return sitePageHtml(
                "<script>Notification.requestPermission().then("
                "function (answer) { location.href = '/launcher/wiki?' + answer; });</script>");
        });
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 2, 20000);
        // The permission has to be refused outright: a request left unanswered would never bring
        // the second load.
        QCOMPARE(rig.pageRequests("/launcher/wiki").last().query, QString("denied"));
    }

    // Two separate ways into a download: a response that declares itself an attachment, and a link
    // whose download attribute asks for one.
    void downloadsTheSiteAsksForAreRefused_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("file sent as an attachment") << QByteArray("location.href = '/files/pack.zip';");
        QTest::newRow("link with a download name") << QByteArray(
            "var link = document.createElement('a'); link.href = '/files/pack.zip'; "
            "link.download = 'pack.zip'; document.body.appendChild(link); link.click();");
    }
    void downloadsTheSiteAsksForAreRefused()
    {
#ifdef QUILL_WEBENGINE
        QFETCH(QByteArray, script);
        SiteRig rig;
        QVERIFY(rig.start());
        // The timer lets the page settle before the script tries its download.
        rig.site.server().route("GET", "/launcher/wiki",
                                sitePageHtml("<script>setTimeout(function () {" + script + "}, 10);</script>"));
        rig.site.server().route("GET", "/files/pack.zip",
                                Response::ok(QByteArray(4096, 'z'))
                                    .header("Content-Type", "application/zip")
                                    .header("Content-Disposition", "attachment; filename=\"pack.zip\""));
        QTemporaryDir downloads;
        // The engine's profile object is looked up below as a child, and it exists only once the
        // engine has started.
        QVERIFY(engineStarted(*rig.profile));
        auto* engine = rig.profile->findChild<QWebEngineProfile*>();
        QVERIFY(engine);
        // A download that got through would land in this empty directory, where the test looks for
        // it.
        engine->setDownloadPath(downloads.path());
        // Seen after the launcher's own handler, which was connected when the profile was made.
        QList<QWebEngineDownloadRequest::DownloadState> states;
        QObject::connect(engine, &QWebEngineProfile::downloadRequested, engine,
                         [&states](QWebEngineDownloadRequest* download) { states << download->state(); });
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, 20000);
        QCOMPARE(states.first(), QWebEngineDownloadRequest::DownloadCancelled);
        // Leaves time for a file to be written despite the cancelled state.
        QTest::qWait(300);
        // Hidden entries are listed as well, so a partial file under a dotted name would be
        // noticed.
        QCOMPARE(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // The refused download must leave the wiki page where it was.
        QCOMPARE(wiki->currentAddress().path(), QString("/launcher/wiki"));
#else
        QSKIP("this build has no web pages");
#endif
    }

    void theMapsWebSessionIsNeverStored()
    {
#ifdef QUILL_WEBENGINE
        SiteRig rig;
        QVERIFY(rig.start());
        // A lasting cookie, which a profile that stores cookies would keep on disk for the next run.
        rig.site.server().route("POST", rig.site.apiPath("map/session"),
                                Response::ok("{}")
                                    .header("Content-Type", "application/json")
                                    .header("Set-Cookie", "map_session=1; Path=/; Max-Age=86400; HttpOnly"));
        const QString storage = rig.data.filePath("web");
        {
            // An earlier run: the player opened the map, then quit signed in.
            rig.signIn();
            auto map = rig.page(QuillmereSitePage::Map);
            map->reload();
            QTRY_COMPARE_WITH_TIMEOUT(map->currentAddress().path(), QString("/carte/"), 20000);
            // The page goes before the profile it points to.
            map.reset();
            rig.profile.reset();
        }
        // Gives the engine time to finish any writing after its profile went, so that the missing
        // file means something.
        QTest::qWait(500);
        QVERIFY(!QFileInfo::exists(storage + "/storage/Cookies"));

        // This run, still signed in: the wiki is the first page, and the site sees no session from before.
        QuillmereWebProfile profile(storage, rig.session.get(), nullptr);
        auto wiki = std::make_unique<QuillmereSitePage>(QuillmereSitePage::Wiki, rig.session.get(), &profile, nullptr);
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(rig.pageRequests("/launcher/wiki").size(), 1, 20000);
        // The first request counts: it goes out before this run has opened a map that could have
        // set a new cookie.
        QVERIFY(!cookieOffered(rig.pageRequests("/launcher/wiki").first(), "map_session"));
#else
        QSKIP("this build has no web pages");
#endif
    }

    // Either event alone must remove the files: a sign-out with no engine running, or the start of
    // the engine.
    void cookiesAnEarlierVersionStoredAreRemoved_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signing out before any page") << true;
        QTest::newRow("starting the web engine") << false;
    }
    void cookiesAnEarlierVersionStoredAreRemoved()
    {
#ifdef QUILL_WEBENGINE
        QFETCH(bool, signOut);
        SiteRig rig;
        QVERIFY(rig.start());
        rig.signIn();
        const QString storage = rig.data.filePath("web");
        QVERIFY(QDir().mkpath(storage + "/storage"));
        // The content is no real cookie database; the test only looks at whether the files
        // disappear.
        for (const char* name : {"Cookies", "Cookies-journal"})
            QVERIFY(writeFileOf(storage + "/storage/" + name, "map_session"));
        QuillmereWebProfile profile(storage, rig.session.get(), nullptr);
        QuillmereWebProfile unstored(QString(), rig.session.get(), nullptr);
        if (signOut) {
            // Both profiles belong to this session, so one sign-out reaches them both.
            rig.session->clearCredentials();
            // Without starting the web engine for it.
            QVERIFY(!profile.findChild<QWebEngineProfile*>());
            QVERIFY(!unstored.findChild<QWebEngineProfile*>());
        } else {
            QVERIFY(engineStarted(profile));
        }
        // Both go in one step on the pool, one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(storage + "/storage/Cookies"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(storage + "/storage/Cookies-journal"), 5000);
#else
        QSKIP("this build has no web pages");
#endif
    }

    // Covers leaving the site by https and by http, opening a window, and clicks made by script on
    // plain and new-window links. None comes from a player's click. The .invalid domain is
    // reserved and never resolves, so no real site is contacted.
    void aScriptAloneOpensNoBrowser_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("sends the page to another https site")
            << QByteArray("location.href = 'https://example.invalid/guide';");
        QTest::newRow("sends the page to plain http") << QByteArray("location.href = 'http://example.invalid/guide';");
        QTest::newRow("opens a window") << QByteArray("window.open('https://example.invalid/popup');");
        QTest::newRow("clicks a link itself") << QByteArray(
            "var link = document.createElement('a'); link.href = 'https://example.invalid/guide'; "
            "document.body.appendChild(link); link.click();");
        QTest::newRow("clicks a link to a new window itself") << QByteArray(
            "var link = document.createElement('a'); link.href = 'https://example.invalid/popup'; "
            "link.target = '_blank'; document.body.appendChild(link); link.click();");
    }
    void aScriptAloneOpensNoBrowser()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        QFETCH(QByteArray, script);
        SiteRig rig;
        QVERIFY(rig.start());
        // After its try the page moves on within the site, so the test knows the try is behind it.
        rig.site.server().route("GET", "/launcher/wiki", [script](const LoopbackHttpServer::Request& request) {
            if (request.query == "tried")
                return sitePageHtml("tried");
            // The try runs after 10 ms and the move to ?tried follows 300 ms later. The second
            // timer is set after the try, so a script that throws never gets there and the test
            // fails instead of passing unnoticed.
            return sitePageHtml("<script>setTimeout(function () {" + script +
                                " setTimeout(function () { location.href = '/launcher/wiki?tried'; }, 300);"
                                "}, 10);</script>");
        });
        // In place before the page loads, so that it catches whatever would be handed to the
        // desktop browser.
        BrowserCatcher browser;
        const auto wiki = rig.page(QuillmereSitePage::Wiki);
        wiki->reload();
        QTRY_COMPARE_WITH_TIMEOUT(wiki->currentAddress().query(), QString("tried"), 20000);
        // A browser opened late would still be caught in this pause.
        QTest::qWait(300);
        QCOMPARE(browser.opened, QList<QUrl>{});
    }
};

// As Q_OBJECT is used in this source file, the moc file has to follow the class.
QUILL_TEST(QuillmereSitePageTest)
#include "QuillmereSitePageTest.moc"
