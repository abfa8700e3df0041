#include <QPointer>
#include <QTest>

#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modpacks/PackListRequest.h"
#include "net/ApiDownload.h"

using Modpacks::PackListRequest;
using Response = LoopbackHttpServer::Response;

// The one running document request of a pack list: which of its requests may still report, and how.
class PackListRequestTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<PackListRequest> m_request;
    QStringList m_answers;
    QStringList m_failures;

    LoopbackHttpServer* server() { return m_net->server(); }
    void start(const QString& path)
    {
        m_request->start(
            "Test::Request", Net::ApiDownload::makeByteArray(server()->url(path)),
            [this](const QByteArray& body) {
                // Answered only once the request no longer runs, so the answer may start the next one.
                m_answers << (m_request->isRunning() ? "still running" : QString::fromUtf8(body));
            },
            [this](const QString& reason) { m_failures << reason; });
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_request = std::make_unique<PackListRequest>(*m_net->context());
        m_answers.clear();
        m_failures.clear();
        server()->route("GET", "/slow", Response::ok("slow").delayed(300));
        server()->route("GET", "/fast", Response::ok("fast"));
        server()->route("GET", "/never", Response::ok("never").delayed(60000));
        server()->route("GET", "/missing", Response::withStatus(404));
    }
    void cleanup()
    {
        m_request.reset();
        m_net.reset();
    }

    void onlyTheLastStartedRequestReports()
    {
        start("/slow");
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/slow"), 1, 5000);
        start("/fast");
        QTRY_VERIFY_WITH_TIMEOUT(!m_request->isRunning(), 5000);
        // Past the time the replaced request would have answered.
        QTest::qWait(500);
        QCOMPARE(m_answers, QStringList{"fast"});
        QVERIFY(m_failures.isEmpty());
    }

    void aFailureIsReportedOnce()
    {
        start("/missing");
        QTRY_VERIFY_WITH_TIMEOUT(!m_failures.isEmpty(), 10000);
        QTest::qWait(100);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(m_answers.isEmpty());
        QVERIFY(!m_request->isRunning());
        QVERIFY(!m_request->job());
    }

    void anOwnAbortIsSilent()
    {
        start("/never");
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/never"), 1, 5000);
        QVERIFY(m_request->abort());
        QVERIFY(!m_request->isRunning());
        QTest::qWait(200);
        QVERIFY(m_answers.isEmpty());
        QVERIFY(m_failures.isEmpty());
    }

    void anAbortByWhoeverWatchesTheJobIsAFailure()
    {
        start("/never");
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/never"), 1, 5000);
        QVERIFY(m_request->job()->abort());
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(!m_request->isRunning());
        QVERIFY(m_answers.isEmpty());
    }

    void goingWhileRunningReportsNothing()
    {
        start("/never");
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/never"), 1, 5000);
        const QPointer<NetJob> job = m_request->job().get();
        m_request.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!job, 5000);
        QVERIFY(m_answers.isEmpty());
        QVERIFY(m_failures.isEmpty());
        QCOMPARE(server()->requests().size(), 1);
    }
};

QUILL_TEST(PackListRequestTest)
#include "PackListRequestTest.moc"
