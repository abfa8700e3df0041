/*
 * Drives a PackListRequest against a loopback HTTP server and checks what reaches its caller.
 * start() hands over three callbacks: the read belongs on a pool thread, while the answer and the
 * failure append to m_answers and m_failures, which the tests then compare. A test that must act
 * between the download and the answer uses startHeld(), which blocks the read on a semaphore until
 * the test releases it. init() builds a new server and request for each test row, and cleanup()
 * frees blocked reads before tearing both down.
 */
#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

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
    // Released by a test that holds the reads on the pool; each read takes one.
    std::shared_ptr<QSemaphore> m_readsAllowed;
    // Shared with the read callback by copy, as is the semaphore, because a read can still be
    // going on the pool after m_request is gone.
    std::shared_ptr<std::atomic<int>> m_readsOnTheGuiThread;

    LoopbackHttpServer* server() { return m_net->server(); }
    void start(const QString& path)
    {
        m_request->start(
            "Test::Request", Net::ApiDownload::makeByteArray(server()->url(path)),
            [allowed = m_readsAllowed, onGui = m_readsOnTheGuiThread](const QByteArray& body) {
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    ++*onGui;
                // Without a semaphore the read passes straight through; with one it blocks its
                // pool thread until a permit is released.
                if (allowed)
                    allowed->acquire();
                return QString::fromUtf8(body);
            },
            [this](const QString& body) {
                // Answered only once the request no longer runs, so the answer may start the next one.
                m_answers << (m_request->isRunning() ? "still running" : body);
            },
            [this](const QString& reason) { m_failures << reason; });
    }
    // Starts `path` with its read held on the pool; true once the read began.
    bool startHeld(const QString& path)
    {
        // Starts with no permits, and has to be set before start(), which copies the pointer into
        // the read callback.
        m_readsAllowed = std::make_shared<QSemaphore>();
        start(path);
        // The download has ended while the request still waits for its read. The count must be
        // exactly 1, so a path can be held once per test row.
        return QTest::qWaitFor(
            [this, path] { return server()->requestCount(path) == 1 && !m_request->job()->isRunning(); }, 5000);
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_request = std::make_unique<PackListRequest>(*m_net->context());
        m_answers.clear();
        m_failures.clear();
        m_readsAllowed.reset();
        m_readsOnTheGuiThread = std::make_shared<std::atomic<int>>(0);
        // 300 ms leaves time to start another request before this one answers; the 60 s of
        // "/never" outlast every wait in these tests.
        server()->route("GET", "/slow", Response::ok("slow").delayed(300));
        server()->route("GET", "/fast", Response::ok("fast"));
        server()->route("GET", "/never", Response::ok("never").delayed(60000));
        server()->route("GET", "/missing", Response::withStatus(404));
    }
    void cleanup()
    {
        // A test that failed early may leave a read blocked, and its pool thread would then never
        // finish. Eight permits are more than the two reads a test holds at most.
        if (m_readsAllowed)
            m_readsAllowed->release(8);
        // The request was built on the fixture's context, so it goes before the fixture.
        m_request.reset();
        m_net.reset();
    }

    void onlyTheLastStartedRequestReports()
    {
        start("/slow");
        // The first request must have reached the server, or the second would replace one that was
        // never under way.
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/slow"), 1, 5000);
        start("/fast");
        QTRY_VERIFY_WITH_TIMEOUT(!m_request->isRunning(), 5000);
        // Past the time the replaced request would have answered.
        QTest::qWait(500);
        QCOMPARE(m_answers, QStringList{"fast"});
        QVERIFY(m_failures.isEmpty());
        QCOMPARE(m_readsOnTheGuiThread->load(), 0);
    }

    // A reply is read on the pool: the request runs until what was read is answered, and a request silenced
    // meanwhile never answers.
    void aReplyReadOnThePoolAnswersOnlyIfStillCurrent_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("nothing") << "nothing" << QStringList{"fast"};
        QTest::newRow("an own abort") << "abort" << QStringList{};
        QTest::newRow("another request") << "restart" << QStringList{"slow"};
        QTest::newRow("the request goes") << "reset" << QStringList{};
    }
    void aReplyReadOnThePoolAnswersOnlyIfStillCurrent()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, answers);
        QVERIFY(startHeld("/fast"));
        QVERIFY(m_request->isRunning());
        QVERIFY(m_request->job());
        QVERIFY(m_answers.isEmpty());
        if (meanwhile == "abort") {
            QVERIFY(m_request->abort());
            QVERIFY(!m_request->isRunning());
        } else if (meanwhile == "restart") {
            start("/slow");
        } else if (meanwhile == "reset") {
            m_request.reset();
        }
        // One permit is for the held "/fast" read, the second for the "/slow" read that "restart"
        // adds; otherwise the second stays unused.
        m_readsAllowed->release(2);
        QTRY_VERIFY_WITH_TIMEOUT(!m_request || !m_request->isRunning(), 5000);
        QTest::qWait(100);
        QCOMPARE(m_answers, answers);
        QVERIFY(m_failures.isEmpty());
    }

    void aFailureIsReportedOnce()
    {
        start("/missing");
        QTRY_VERIFY_WITH_TIMEOUT(!m_failures.isEmpty(), 10000);
        // Leaves time for a second report to show up before the count is taken.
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
        // Aborts the job itself instead of the request. The failure is compared without waiting,
        // so it has to be reported before abort() returns.
        QVERIFY(m_request->job()->abort());
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(!m_request->isRunning());
        QVERIFY(m_answers.isEmpty());
    }

    void goingWhileRunningReportsNothing()
    {
        start("/never");
        QTRY_COMPARE_WITH_TIMEOUT(server()->requestCount("/never"), 1, 5000);
        // A QPointer owns nothing and turns null once the job is deleted, so it shows that
        // dropping the request also frees its job.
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
