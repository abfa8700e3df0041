/*
 * Checks which addresses the community site's view may show and which go to the player's browser,
 * first as plain rules and then by clicking in a real web view. The view tests serve the wiki page
 * from a fake site, whose origin reaches the page through the session, and keep the web profile in
 * a temporary folder. They wait for the view to exist and for its status label to hide before they
 * look or click. A BrowserCatcher records the addresses that would have gone to the browser.
 */
#include <unistd.h>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include "BrowserCatcher.h"
#include "FakeCommunitySite.h"
#include "TestRegistry.h"
#include "WebPagesAvailable.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWebProfile.h"
#include "community/site/ui/SiteLinkRules.h"

using Response = LoopbackHttpServer::Response;

// The real web view inside the workspace needs a display; CI runs this test again under Xvfb. Without one,
// only the site's link rules are checked, as the view asks them.
#define SKIP_WITHOUT_A_WEB_VIEW()                     \
    do {                                              \
        if (!webPagesAvailable())                     \
            QSKIP("this build has no web pages");     \
        if (QGuiApplication::platformName() != "xcb") \
            QSKIP("the web view needs a display");    \
    } while (false)

class QuillmereSiteViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests, because the web engine reads these variables when it
    // starts and later changes would have no effect.
    void initTestCase()
    {
        // Chromium refuses to start as root with its sandbox on, which is the usual case in a
        // container.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Flags set by the caller win; the default only applies when there are none.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void linkRules_data()
    {
        // The two answers are independent. An address can be allowed in both places, in one, or in
        // neither, as a local file is.
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("toTheBrowser");
        // The browser rule is not given the origin, so a page of the site counts as fit for the
        // browser as well.
        QTest::newRow("a page of the site") << QUrl("https://site.invalid/launcher/wiki?lang=en") << true << true;
        QTest::newRow("an empty frame") << QUrl("about:blank") << true << false;
        QTest::newRow("another site") << QUrl("https://example.invalid/guide") << false << true;
        // Same host but plain http: it does not match the https origin, and the browser rule turns
        // it down too.
        QTest::newRow("the site's host without https") << QUrl("http://site.invalid/launcher/wiki") << false << false;
        // An origin includes the port, so 8443 makes this another site although the host is the
        // same. It is still https with a host, so the browser may have it.
        QTest::newRow("the site's host on another port") << QUrl("https://site.invalid:8443/") << false << true;
        QTest::newRow("a subdomain") << QUrl("https://map.site.invalid/") << false << true;
        QTest::newRow("a local file") << QUrl("file:///etc/passwd") << false << false;
        QTest::newRow("a script") << QUrl("javascript:alert(1)") << false << false;
        QTest::newRow("inline data") << QUrl("data:text/html,<b>x</b>") << false << false;
        QTest::newRow("https without a host") << QUrl("https:///guide") << false << false;
    }
    void linkRules()
    {
        QFETCH(QUrl, address);
        QFETCH(bool, shown);
        QFETCH(bool, toTheBrowser);
        const QUrl origin("https://site.invalid");
        QCOMPARE(SiteLinkRules::mayShow(address, origin), shown);
        QCOMPARE(SiteLinkRules::mayOpenInBrowser(address), toTheBrowser);
    }

    void theWikiShowsInTheWorkspace()
    {
        SKIP_WITHOUT_A_WEB_VIEW();
        FakeCommunitySite site;
        QVERIFY(site.start());
        site.server().route(
            "GET", "/launcher/wiki",
            Response::ok("<!doctype html><title>Wiki</title><body style=\"background:#0a0\">wiki</body>")
                .header("Content-Type", "text/html"));
        // The order of these declarations matters: locals are destroyed in reverse, so the
        // workspace goes before the profile, the profile before the session, and the session
        // before the network manager it points to.
        QNetworkAccessManager network;
        QTemporaryDir data;
        QuillmereSession session({&network, site.origin(), {}}, nullptr);
        QuillmereWebProfile profile(data.filePath("web"), &session, nullptr);
        QuillmereWorkspace workspace(nullptr, false);
        auto* wiki = new QuillmereSitePage(QuillmereSitePage::Wiki, &session, &profile, nullptr);
        workspace.setPages({wiki}, false);
        workspace.resize(1000, 700);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QVERIFY(workspace.selectPage("wiki"));
        // The view is not there right after the page is selected, so the test polls for it, with
        // time for a slow web engine start.
        QTRY_VERIFY_WITH_TIMEOUT(wiki->hasView(), 30000);
        auto* view = wiki->findChild<QWidget*>("siteView");
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(wiki->findChild<QLabel*>("siteStatus")->isHidden(), 30000);
        QCOMPARE(wiki->currentAddress().path(), QString("/launcher/wiki"));
        QVERIFY(view->isVisible());
        // The window is 1000 by 700, so these bounds leave room for the navigation and header but
        // fail if the layout squeezes the view to a sliver.
        QVERIFY(view->width() > 400 && view->height() > 300);
    }

    void whatThePlayerClicksOffTheSiteOpensInTheBrowser_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QUrl>("opened");
        // Stretches the element over the whole viewport, so a click in the middle of the view hits
        // it whatever the window size or font.
        const QByteArray cover = " style=\"position:fixed;left:0;top:0;width:100%;height:100%;display:block\"";
        QTest::newRow("link") << "<a href=\"https://example.invalid/guide\"" + cover + ">guide</a>"
                              << QUrl("https://example.invalid/guide");
        QTest::newRow("link to a new window")
            << "<a target=\"_blank\" href=\"https://example.invalid/popup\"" + cover + ">popup</a>"
            << QUrl("https://example.invalid/popup");
        // This row and the next leave the page by script and not by a link, which reaches the view
        // as a new window or as a navigation of the page itself.
        QTest::newRow("button that opens a window")
            << "<button onclick=\"window.open('https://example.invalid/popup')\"" + cover + ">popup</button>"
            << QUrl("https://example.invalid/popup");
        QTest::newRow("button that sends the page away")
            << "<button onclick=\"location.href = 'https://example.invalid/guide'\"" + cover + ">guide</button>"
            << QUrl("https://example.invalid/guide");
    }
    void whatThePlayerClicksOffTheSiteOpensInTheBrowser()
    {
        SKIP_WITHOUT_A_WEB_VIEW();
        QFETCH(QByteArray, body);
        QFETCH(QUrl, opened);
        FakeCommunitySite site;
        QVERIFY(site.start());
        site.server().route("GET", "/launcher/wiki",
                            Response::ok("<!doctype html><title>Wiki</title><body>" + body + "</body>")
                                .header("Content-Type", "text/html"));
        QNetworkAccessManager network;
        QTemporaryDir data;
        QuillmereSession session({&network, site.origin(), {}}, nullptr);
        QuillmereWebProfile profile(data.filePath("web"), &session, nullptr);
        QuillmereSitePage wiki(QuillmereSitePage::Wiki, &session, &profile, nullptr);
        wiki.resize(800, 600);
        wiki.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wiki));
        // Has to exist before the page opens and the click is sent, so that no address slips past
        // it.
        BrowserCatcher browser;
        // No workspace holds this page, so the test itself tells it that it was opened.
        wiki.opened();
        QTRY_VERIFY_WITH_TIMEOUT(wiki.hasView(), 30000);
        auto* view = wiki.findChild<QWidget*>("siteView");
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(wiki.findChild<QLabel*>("siteStatus")->isHidden(), 30000);
        // The web view passes its input to an inner widget that it names as focus proxy; a click
        // sent to the outer widget might not reach the page.
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        // The first frame must be on screen before a click can land on what it shows.
        QTest::qWait(500);
        QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!browser.opened.isEmpty(), 20000);
        QCOMPARE(browser.opened.first(), opened);
        // The address went to the browser instead of the view, so the view must still be on the
        // wiki.
        QCOMPARE(wiki.currentAddress().path(), QString("/launcher/wiki"));
        // What went to the browser is no failed load of the page.
        QTest::qWait(1000);
        // The wait before this gives a late load error time to appear; checking at once could pass
        // too early.
        QVERIFY2(wiki.findChild<QLabel*>("siteStatus")->isHidden(),
                 qPrintable(wiki.findChild<QLabel*>("siteStatus")->text()));
    }
};

QUILL_TEST(QuillmereSiteViewTest)
#include "QuillmereSiteViewTest.moc"
