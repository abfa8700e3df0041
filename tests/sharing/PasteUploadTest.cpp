/*
 * Runs PasteUpload against an HTTP server on the loopback interface and checks both the request it
 * sends and the link or fail reason it makes of the reply. init() provides a new server and
 * network manager for each row; a test then sets a route, builds a paste on base() and lets
 * finishPaste() run it to its end. The tables give the service as a number from 0 to 3, which is
 * cast to PasteType. Further tests need no server: they look at default addresses, refused types
 * and the thread a long body is encoded on.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <future>
#include <stdexcept>

#include "LoopbackHttpServer.h"
#include "TestRegistry.h"
#include "net/NetContext.h"
#include "sharing/PasteUpload.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Global because recordReport() is a plain function without an object to write to. A test that
// reads it has to clear it first.
QStringList g_reported;
void recordReport(const char* work)
{
    g_reported.append(QString::fromLatin1(work));
}

// Tells whether the paste ended within ten seconds, not whether it succeeded; callers ask
// wasSuccessful() for that.
bool finishPaste(PasteUpload& paste, QNetworkAccessManager& network)
{
    // Connected before start(), as a paste may finish inside that call. The isEmpty() check below
    // catches this case, where wait() would sit waiting for another signal.
    QSignalSpy finished(&paste, &Task::finished);
    const Net::Context net;
    paste.setContext(net);
    paste.setNetwork(&network);
    paste.start();
    return !finished.isEmpty() || finished.wait(10000);
}
}  // namespace

class PasteUploadTest : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer* m_server = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    // Has no trailing slash, so that expected links such as base() + "/k1" contain a single one.
    QString base() const { return m_server->url("").toString(QUrl::StripTrailingSlash); }

private Q_SLOTS:
    void init()
    {
        m_server = new LoopbackHttpServer;
        QVERIFY(m_server->start());
        m_network = new QNetworkAccessManager;
    }
    void cleanup()
    {
        // The network manager goes first, while the server its connections lead to still exists.
        delete m_network;
        delete m_server;
    }

    void replies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("succeeds");
        // The link, or the fail reason; "$" stands for the base address, "@" for its host, all a failure names.
        QTest::addColumn<QString>("expected");

        QTest::newRow("file host trims the link")
            << 0 << "/" << 200 << QByteArray("https://x/abc\n") << true << "https://x/abc";
        // An empty body still counts as success for this service and gives an empty link.
        QTest::newRow("file host empty body") << 0 << "/" << 200 << QByteArray() << true << "";
        QTest::newRow("hastebin key") << 1 << "/documents" << 200 << QByteArray(R"({"key":"k1"})") << true << "$/k1";
        // The key has to be a JSON string; the number 5 is not converted but treated as a
        // malformed reply.
        QTest::newRow("hastebin numeric key") << 1 << "/documents" << 200 << QByteArray(R"({"key":5})") << false
                                              << "Error: @ returned a malformed response body";
        QTest::newRow("hastebin not json")
            << 1 << "/documents" << 200 << QByteArray("oops") << false
            << "Failed to parse response from hastebin server: expected JSON but got an invalid response. Error: "
               "@ answered with something unreadable.";
        // The link is built on the custom base and not on the service's public address. The row
        // also shows that status 201 is accepted, while the last row refuses 202.
        QTest::newRow("multi-file paste on a custom base")
            << 2 << "/api/v1/pastes" << 201 << QByteArray(R"({"status":"success","result":{"id":"p7"}})") << true
            << "$/p/anonymous/p7";
        // The reply has no message field, so the fail reason says "none" in its place.
        QTest::newRow("multi-file paste error without message")
            << 2 << "/api/v1/pastes" << 200 << QByteArray(R"({"status":"error","error":"bad"})") << false
            << "Error: @ returned an error code: bad\nError message: none";
        QTest::newRow("log share url") << 3 << "/1/log" << 200 << QByteArray(R"({"success":true,"url":"u1"})") << true
                                       << "u1";
        QTest::newRow("log share without url")
            << 3 << "/1/log" << 200 << QByteArray(R"({"success":true})") << true << "";
        // The text "true" does not pass for the JSON value true.
        QTest::newRow("log share success as text") << 3 << "/1/log" << 200 << QByteArray(R"({"success":"true"})")
                                                   << false << "Error: @ returned a malformed response body";
        QTest::newRow("log share refused") << 3 << "/1/log" << 200 << QByteArray(R"({"success":false,"error":"big"})")
                                           << false << "Error: @ returned an error: big";
        QTest::newRow("accepted is not created") << 3 << "/1/log" << 202 << QByteArray(R"({"success":true})") << false
                                                 << "Error: @ returned unexpected status code 202 Status";
    }
    void replies()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, succeeds);
        QFETCH(QString, expected);
        // Filled in here because the server, and with it the base address, is not yet there when
        // the table is built.
        expected.replace("$", base());
        expected.replace("@", QUrl(base()).host());

        m_server->route("POST", path, Response::withStatus(status, reply));
        PasteUpload paste({PasteUpload::PasteType(type), CleanLogText("log text")}, base());
        QVERIFY(finishPaste(paste, *m_network));
        // One request exactly, so a failed reply must not lead to a second attempt.
        QCOMPARE(m_server->requestCount(path), 1);
        QCOMPARE(paste.wasSuccessful(), succeeds);
        QCOMPARE(succeeds ? paste.pasteLink() : paste.failReason(), expected);
    }

    void bodiesCarryTheAnonymisedText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("file host") << 0 << "/" << QByteArray("multipart/form-data");
        QTest::newRow("hastebin") << 1 << "/documents" << QByteArray();
        QTest::newRow("multi-file paste") << 2 << "/api/v1/pastes" << QByteArray("application/json");
        QTest::newRow("log share") << 3 << "/1/log" << QByteArray("application/x-www-form-urlencoded");
    }
    void bodiesCarryTheAnonymisedText()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        // "{}" is enough of an answer, as this test looks at the request and leaves the outcome of
        // the paste unchecked.
        m_server->route("POST", path, Response::ok("{}"));
        const QString log = "at /home/bob/.minecraft/x";
        PasteUpload paste({PasteUpload::PasteType(type), CleanLogText(log)}, base());
        QVERIFY(finishPaste(paste, *m_network));

        QCOMPARE(m_server->requests().size(), 1);
        const auto request = m_server->requests().first();
        // For hastebin the expected type is empty, and since any header starts with an empty text,
        // that row makes no demand on it.
        QVERIFY(request.header("Content-Type").startsWith(contentType));
        QString sent = QString::fromUtf8(request.body);
        // Each service wraps the log differently, so the text is unwrapped before the comparison.
        // Hastebin has no branch because its body is the log itself; the multipart body is
        // searched as it stands.
        if (type == PasteUpload::LogShare) {
            sent = QUrlQuery(sent).queryItemValue("content", QUrl::FullyDecoded);
        } else if (type == PasteUpload::MultiFilePaste) {
            const QJsonObject paste = QJsonDocument::fromJson(request.body).object();
            // The trailing Z marks the expiry time as UTC.
            QVERIFY(paste.value("expires").toString().endsWith("Z"));
            const QJsonObject file = paste.value("files").toArray().first().toObject();
            QCOMPARE(file.value("name").toString(), "log.txt");
            QCOMPARE(file.value("content").toObject().value("format").toString(), "text");
            sent = file.value("content").toObject().value("value").toString();
        } else if (type == PasteUpload::FileHost) {
            QVERIFY(sent.contains(R"(form-data; name="file"; filename="log.txt")"));
        }
        QVERIFY2(sent.contains("at /home/********/.minecraft/x"), qPrintable(sent));
        // The search for the mask alone would pass if the user name also stood somewhere else in
        // the text.
        QVERIFY(!sent.contains("bob"));
    }

    void addresses()
    {
        // A trailing slash of the base is kept, so the endpoint follows a doubled slash.
        m_server->route("POST", "/documents", Response::ok(R"({"key":"k"})"));
        PasteUpload paste({PasteUpload::Hastebin, CleanLogText("x")}, base() + "/");
        QVERIFY(finishPaste(paste, *m_network));
        QCOMPARE(paste.url().toString(), base() + "//documents");
        QVERIFY2(paste.wasSuccessful(), qPrintable(paste.failReason()));
        QCOMPARE(paste.pasteLink(), base() + "//k");

        const auto& multi = PasteUpload::PasteTypes[PasteUpload::MultiFilePaste];
        // An empty base selects the service's default API address.
        QCOMPARE(PasteUpload({PasteUpload::MultiFilePaste, CleanLogText("x")}, {}).url(),
                 QUrl(PasteUpload::MultiFilePasteApiUrl));
        // Any base that is given gets the path appended, even the default one with a slash added,
        // which again leads to a doubled slash.
        QCOMPARE(PasteUpload({PasteUpload::MultiFilePaste, CleanLogText("x")}, multi.defaultBase + "/").url(),
                 QUrl(multi.defaultBase + "//api/v1/pastes"));
        const auto& share = PasteUpload::PasteTypes[PasteUpload::LogShare];
        QCOMPARE(PasteUpload({PasteUpload::LogShare, CleanLogText("x")}, {}).url(), QUrl(share.defaultBase + "/1/log"));
    }

    void unknownTypesAreRefused()
    {
        // The valid types run from 0 to 3, so 4 and -1 lie just outside at either end. The
        // constructor throws, before anything could be sent.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, PasteUpload({PasteUpload::PasteType(4), CleanLogText("x")}, {}));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, PasteUpload({PasteUpload::PasteType(-1), CleanLogText("x")}, {}));
    }

    // Encoding a long log holds the window: the check names it on the GUI thread, and only there.
    void aLongBodyIsEncodedOffTheGuiThread_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("onGuiThread");
        QTest::addColumn<QStringList>("reported");
        // The limit itself still counts as short: 65536 characters bring no report, while the
        // 65537 of the next row do.
        QTest::newRow("short, GUI thread") << 64 * 1024 << true << QStringList();
        QTest::newRow("long, GUI thread")
            << 64 * 1024 + 1 << true << QStringList{"encoding a long log for a paste service"};
        QTest::newRow("long, pool") << 1024 * 1024 << false << QStringList();
    }
    void aLongBodyIsEncodedOffTheGuiThread()
    {
        QFETCH(int, size);
        QFETCH(bool, onGuiThread);
        QFETCH(QStringList, reported);
        // Runs the work on another thread and waits for its result, so what the work captures by
        // reference stays alive.
        const auto offTheGuiThread = [](auto work) { return std::async(std::launch::async, work).get(); };
        // Made on another thread and before g_reported is cleared, so that reports can only come
        // from the encoding below.
        const CleanLogText log = offTheGuiThread([size] { return CleanLogText(QString(size, 'x')); });
        g_reported.clear();
        const MainThreadCheck::Reporter before = MainThreadCheck::setReporter(recordReport);
        // Puts the earlier reporter back even when a failing QCOMPARE leaves the function early.
        const auto restore = qScopeGuard([before] { MainThreadCheck::setReporter(before); });
        const auto encode = [&log] { return PasteUpload::Body(PasteUpload::Hastebin, log); };
        const PasteUpload::Body body = onGuiThread ? encode() : offTheGuiThread(encode);
        // The hastebin body is the bare text, and each 'x' takes one byte in UTF-8, so the body
        // has as many bytes as the log has characters.
        QCOMPARE(body.bytes().size(), size);
        QCOMPARE(g_reported, reported);
    }

    void serverErrorsFail()
    {
        m_server->route("POST", "/1/log", Response::withStatus(500, "down"));
        PasteUpload paste({PasteUpload::LogShare, CleanLogText("x")}, base());
        QVERIFY(finishPaste(paste, *m_network));
        QVERIFY(!paste.wasSuccessful());
        // A failed paste must leave no link behind. The wording of the reason is left open here;
        // it only has to be there.
        QVERIFY(paste.pasteLink().isEmpty());
        QVERIFY(!paste.failReason().isEmpty());
    }
};

QUILL_TEST(PasteUploadTest)
#include "PasteUploadTest.moc"
