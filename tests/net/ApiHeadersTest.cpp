/*
 * Runs real requests against loopback HTTP servers and inspects what those servers recorded, to
 * show when a host rule adds its headers to a request. Each network test starts its own fixture,
 * adds rules to the fixture's context and hands that context to each request before running it. A
 * second server on another port stands for a foreign origin where one is needed. The last test
 * needs no server: it checks from a table how network errors are classed.
 */
#include <QTest>

#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "net/ApiDownload.h"
#include "net/ApiUpload.h"
#include "net/NetErrors.h"

namespace {
// A download source's rule: its origin receives the key as a secret header.
Net::HostRule sourceRule(const QUrl& origin, const QByteArray& key)
{
    // The lambda holds its own copy of the key, so the rule does not depend on the caller's
    // argument staying alive.
    return {{origin}, {{"x-source-key", [key](const Net::DownloadPurpose&) { return key; }}}};
}
}  // namespace

class ApiHeadersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A rule for one loopback fake reaches neither another port of the same address nor a redirect target
    // there; a redirect within the origin keeps the header. The header name is one the request's own
    // redirect clean-up does not know, so only the rules guard it.
    void headersReachOnlyTheirOrigin()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        LoopbackHttpServer other;
        QVERIFY(other.start());
        using Response = LoopbackHttpServer::Response;
        LoopbackHttpServer* server = fixture.server();
        server->route("GET", "/file", Response::ok("x"));
        // The absolute address leads to the other server, while the relative one in the next route
        // stays within the origin.
        server->route("GET", "/away", Response::withStatus(302).header("Location", other.url("/file").toEncoded()));
        server->route("GET", "/here", Response::withStatus(302).header("Location", "/file"));
        other.route("GET", "/file", Response::ok("y"));
        // Only the first server's origin is named, so `other` differs from it by nothing but the
        // port.
        fixture.context()->hostRules().add(sourceRule(server->url("/"), "k3y"));

        // Runs one download to its end and also demands success, so a redirect that was not
        // followed to a good answer fails here.
        const auto fetch = [&fixture](const QUrl& url) {
            auto [download, output] = Net::ApiDownload::makeByteArray(url);
            download->setContext(*fixture.context());
            return runToEnd(download.get()) && download->wasSuccessful();
        };
        QVERIFY(fetch(server->url("/file")));
        QCOMPARE(server->requests().last().header("x-source-key"), QByteArray("k3y"));
        QVERIFY(fetch(other.url("/file")));
        QVERIFY(!other.requests().last().hasHeader("x-source-key"));

        QVERIFY(fetch(server->url("/away")));
        // The first hop goes to the rule's own origin, so the request for "/away" itself still
        // carries the key.
        QCOMPARE(server->requests().last().header("x-source-key"), QByteArray("k3y"));
        // One request came from the direct fetch and one from the redirect. Without this count,
        // the next check could be looking at the earlier request.
        QCOMPARE(other.requests().size(), 2);
        QVERIFY(!other.requests().last().hasHeader("x-source-key"));

        QVERIFY(fetch(server->url("/here")));
        // Shows that the last request is the one after the redirect, so the header check below is
        // not about "/here".
        QCOMPARE(server->requests().last().path, QString("/file"));
        QCOMPARE(server->requests().last().header("x-source-key"), QByteArray("k3y"));
    }

    // The value is asked for at every request, so a new key counts without building anything again, and the
    // purpose given to a file download reaches the rule.
    void keyAndPurposeAreReadPerRequest()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        LoopbackHttpServer* server = fixture.server();
        server->route("GET", "/file", LoopbackHttpServer::Response::ok("x"));
        QByteArray key = "first";
        fixture.context()->hostRules().add(
            {{server->url("/")},
             {{"x-source-key", [&key](const Net::DownloadPurpose&) { return key; }},
              {"x-reason", [](const Net::DownloadPurpose& purpose) { return purpose.reason.toUtf8(); }, false}}});

        // The first part of the purpose is what the rule reads as `reason`, so "update" must turn
        // up in x-reason.
        auto file = Net::ApiDownload::makeFile(server->url("/file"), fixture.dir()->filePath("a"),
                                               Net::NetRequest::Option::NoOptions, {"update", "1.20.1", "fabric"});
        file->setContext(*fixture.context());
        QVERIFY(runToEnd(file.get()));
        QCOMPARE(server->requests().last().header("x-source-key"), QByteArray("first"));
        QCOMPARE(server->requests().last().header("x-reason"), QByteArray("update"));

        key = "second";
        // Only the headers the server recorded matter here. Whether the upload succeeded is not
        // checked, as runToEnd() is about reaching the end and success is a separate question.
        auto [upload, output] = Net::ApiUpload::makeByteArray(server->url("/file"), "{}");
        upload->setContext(*fixture.context());
        QVERIFY(runToEnd(upload.get()));
        QCOMPARE(server->requests().last().header("x-source-key"), QByteArray("second"));
        // The upload was given no purpose, and the header is then left out altogether rather than
        // sent empty.
        QVERIFY(!server->requests().last().hasHeader("x-reason"));
    }

    // With rules only for other origins, an API download sends exactly what a plain download sends.
    void noMatchingRuleNoExtraHeader()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        LoopbackHttpServer other;
        QVERIFY(other.start());
        LoopbackHttpServer* server = fixture.server();
        server->route("GET", "/file", LoopbackHttpServer::Response::ok("x"));
        // A rule has to exist for this test to mean anything: it shows that a rule for a different
        // origin leaves no trace on the request.
        fixture.context()->hostRules().add(sourceRule(other.url("/"), "k3y"));

        auto [plain, plainOutput] = Net::Download::makeByteArray(server->url("/file"));
        plain->setContext(*fixture.context());
        QVERIFY(runToEnd(plain.get()));
        auto [api, apiOutput] = Net::ApiDownload::makeByteArray(server->url("/file"));
        api->setContext(*fixture.context());
        QVERIFY(runToEnd(api.get()));
        QCOMPARE(server->requests().size(), 2);
        // Compares names only, in lower case and sorted, so differing values, letter case or order
        // do not count. Repeated names stay in the list, so a header sent twice would show.
        const auto names = [](const LoopbackHttpServer::Request& request) {
            QList<QByteArray> result;
            for (const auto& header : request.headers)
                result.append(header.first.toLower());
            std::sort(result.begin(), result.end());
            return result;
        };
        QCOMPARE(names(server->requests().at(1)), names(server->requests().at(0)));
    }

    // Every step of a keyed request is logged, failures and refusals included; none of the lines shows the key.
    void noLogLineHoldsTheKey()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        using Response = LoopbackHttpServer::Response;
        LoopbackHttpServer* server = fixture.server();
        server->route("GET", "/file", Response::ok("x"));
        server->route("GET", "/missing", Response::withStatus(404, "no such file"));
        // The same server addressed by name instead of by its numeric address. A rule with the key
        // is added for this origin too, yet the request is expected to go out without it.
        QUrl byName = server->url("/file");
        byName.setHost("localhost");
        const QByteArray key = "s3cret-k3y-4711";
        fixture.context()->hostRules().add(sourceRule(server->url("/"), key));
        fixture.context()->hostRules().add(sourceRule(byName, key));

        // Begins after the set-up and before the first request, so the lines of all three requests
        // are captured.
        LogCapture capture(true);
        for (const QUrl& url : {server->url("/file"), server->url("/missing"), byName}) {
            auto [download, output] = Net::ApiDownload::makeByteArray(url);
            download->setContext(*fixture.context());
            // Success is not asked for, because "/missing" answers 404 and its log lines are
            // wanted as well.
            QVERIFY(runToEnd(download.get()));
        }
        // Proves that the key was really sent once; otherwise its absence from the log would prove
        // nothing.
        QCOMPARE(server->requests().at(0).header("x-source-key"), key);
        QVERIFY(!server->requests().last().hasHeader("x-source-key"));
        // The refusal for the host name must leave a line of its own, so a key that is held back
        // can be noticed.
        QVERIFY(capture.contains("Not sending"));
        QVERIFY(!capture.contains(QString::fromUtf8(key)));
    }

    void errorClasses_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("application");
        // In these rows a server error is also an application error, but not the other way round:
        // "not found" is only the latter.
        QTest::newRow("internal server error") << int(QNetworkReply::InternalServerError) << true << true;
        QTest::newRow("unavailable") << int(QNetworkReply::ServiceUnavailableError) << true << true;
        QTest::newRow("unknown server") << int(QNetworkReply::UnknownServerError) << true << true;
        QTest::newRow("not found") << int(QNetworkReply::ContentNotFoundError) << false << true;
        QTest::newRow("auth required") << int(QNetworkReply::AuthenticationRequiredError) << false << true;
        QTest::newRow("proxy auth") << int(QNetworkReply::ProxyAuthenticationRequiredError) << false << true;
        // Qt reports this when a request had to be sent again and could not be, so it is not an
        // answer from the server. Its enum value lies among the content errors, so a plain range
        // check would class it wrongly.
        QTest::newRow("resend") << int(QNetworkReply::ContentReSendError) << false << false;
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << false << false;
        QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << false << false;
        QTest::newRow("no error") << int(QNetworkReply::NoError) << false << false;
    }
    void errorClasses()
    {
        QFETCH(int, error);
        QFETCH(bool, server);
        QFETCH(bool, application);
        // The table carries the error as an int, which is cast back to Qt's enum for both calls.
        QCOMPARE(Net::isServerError(QNetworkReply::NetworkError(error)), server);
        QCOMPARE(Net::isApplicationError(QNetworkReply::NetworkError(error)), application);
    }
};

QUILL_TEST(ApiHeadersTest)
#include "ApiHeadersTest.moc"
