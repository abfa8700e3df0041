/*
 * Runs NetJob against a loopback HTTP server and judges it by what the server counted, which
 * signals the job sent and which downloads it lists as failed. init() builds a new server, context
 * and scripted prompt before each test, so routes and counts start empty. A test sets its routes
 * and context fields first, then builds a job, usually with jobOf(), and either runs it through
 * runToEnd() or starts it by hand to abort it midway. A retry question reaches the prompt only in
 * tests that put m_prompt into the context.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "LoopbackHttpServer.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "net/Download.h"
#include "net/NetJob.h"
#include "net/RetryPrompt.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Answers the retry question as told and remembers what it was asked.
class ScriptedRetryPrompt : public Net::RetryPrompt
{
public:
    // Read when the question is asked, not when the answer is delivered, so a change in between
    // does not alter an answer already queued.
    bool retry = true;
    QList<Net::RetryQuestion> questions;

    // The answer function and the flag are copied into the queued call, so nothing of the prompt
    // is touched later. If the context object is gone by then, Qt drops the call.
    void ask(const Net::RetryQuestion& question, QObject* context, std::function<void(bool)> answer) override
    {
        questions.append(question);
        // Answered later, as a dialog would be.
        QMetaObject::invokeMethod(
            context, [answer, r = retry] { answer(r); }, Qt::QueuedConnection);
    }
};
}  // namespace

class NetJobTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;
    // Owned here; the context gets only a raw pointer, and only in tests that want questions
    // asked.
    std::unique_ptr<ScriptedRetryPrompt> m_prompt;

    // Queues one in-memory download for each path, in the given order; a repeated path makes a
    // separate request. Only the first half of what makeByteArray returns is kept, as the tests
    // using this look at outcomes and not at bodies. A limit of -1 leaves the number of parallel
    // requests to the context's setting.
    NetJob::Ptr jobOf(const QStringList& paths, int limit = -1)
    {
        auto job = makeShared<NetJob>("test job", *m_net->context(), limit);
        for (const QString& path : paths)
            job->addNetAction(Net::Download::makeByteArray(m_net->server()->url(path)).first);
        return job;
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        // A failure here makes Qt Test skip the test function, so no test runs without a server.
        QVERIFY(m_net->start());
        m_prompt = std::make_unique<ScriptedRetryPrompt>();
    }
    void cleanup()
    {
        // The fixture goes first, because its context may still hold the raw pointer to the
        // prompt.
        m_net.reset();
        m_prompt.reset();
    }

    void retryPassesSkipNotFound()
    {
        m_net->server()->route("GET", "/missing", Response::withStatus(404));
        m_net->server()->route("GET", "/broken", Response::withStatus(500));
        m_net->server()->route("GET", "/fine", Response::ok("ok"));
        auto job = jobOf({"/missing", "/broken", "/fine"});
        QVERIFY(runToEnd(job.get()));
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(m_net->server()->requestCount("/missing"), 1);
        // The 500 is tried three times, once at first and twice in retry passes. The 404 counts as
        // a final answer and the 200 needs no second request, so both stay at 1.
        QCOMPARE(m_net->server()->requestCount("/broken"), 3);
        QCOMPARE(m_net->server()->requestCount("/fine"), 1);
        QVERIFY(job->failReason().startsWith("Multiple subtasks failed\n"));
        QStringList failed = job->getFailedFiles();
        // The order of the failed list is not part of what is checked; sorted, "/broken" comes
        // before "/missing".
        failed.sort();
        QCOMPARE(failed, QStringList({m_net->server()->url("/broken").toString(),
                                      m_net->server()->url("/missing").toString()}));
        // The size still covers all three downloads at the end, whether they failed or not.
        QCOMPARE(job->size(), 3);
    }

    void concurrencyLimit_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        // With a limit of -1 the context's setting decides, so 2 gives 2.
        QTest::newRow("setting 2") << 2 << -1 << 2;
        QTest::newRow("setting 3") << 3 << -1 << 3;
        // A setting of 0 counts as none given, and the job falls back to six.
        QTest::newRow("no setting") << 0 << -1 << 6;
        QTest::newRow("one at a time whatever the setting") << 3 << 1 << 1;
        // An explicit limit wins over the setting even when it is 0: the result is six, not the
        // setting's 2 and not an unlimited number.
        QTest::newRow("zero means six") << 2 << 0 << 6;
    }
    void concurrencyLimit()
    {
        QFETCH(int, setting);
        QFETCH(int, limit);
        QFETCH(int, expected);
        m_net->context()->concurrentDownloads = setting;
        QStringList paths;
        // Eight requests are more than the largest expected peak of six, so it is the limit that
        // caps them and not a lack of work. The slowed bodies keep them overlapping long enough to
        // reach that peak.
        for (int i = 0; i < 8; ++i) {
            paths.append(QString("/slow%1").arg(i));
            m_net->server()->route("GET", paths.last(), Response::ok(QByteArray(2048, 'x')).slow(1024, 60));
        }
        auto job = jobOf(paths, limit);
        QVERIFY(runToEnd(job.get(), 20000));
        QVERIFY(job->wasSuccessful());
        // Equality catches a job that runs too few at once as well as one that runs too many.
        // Connections only have an upper bound.
        QCOMPARE(m_net->server()->maxConcurrentRequests(), expected);
        QVERIFY(m_net->server()->maxConcurrentConnections() <= expected);
    }

    void retryQuestionRerunsOnlyTheFailed()
    {
        m_net->context()->prompt = m_prompt.get();
        const Response broken = Response::withStatus(500);
        // The three 500s use up the automatic attempts of the first round. The fourth response can
        // only be reached if the question is asked and answered with yes.
        m_net->server()->routeSequence("GET", "/flaky", {broken, broken, broken, Response::ok("at last")});
        m_net->server()->route("GET", "/missing", Response::withStatus(404));
        m_net->server()->route("GET", "/fine", Response::ok("ok"));
        auto job = jobOf({"/flaky", "/missing", "/fine"});
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(m_prompt->questions.size(), 1);
        const Net::RetryQuestion question = m_prompt->questions.first();
        QCOMPARE(question.jobName, "test job");
        QCOMPARE(question.attempts, 3);
        // Counts all requests of the job, including "/fine", while the failed list below holds
        // just the two that went wrong.
        QCOMPARE(question.requests, 3);
        QCOMPARE(question.failed.size(), 2);
        QStringList errors{question.failed.at(0).error, question.failed.at(1).error};
        // Sorted so that the check does not depend on which download failed first.
        errors.sort();
        QCOMPARE(errors, (QStringList{"127.0.0.1 does not have what was asked for.",
                                      "127.0.0.1 is busy or having trouble; try again later."}));
        // Three automatic attempts plus one after the answer. The 404 is not requested again even
        // though the user agreed to retry.
        QCOMPARE(m_net->server()->requestCount("/flaky"), 4);
        QCOMPARE(m_net->server()->requestCount("/missing"), 1);
        QCOMPARE(m_net->server()->requestCount("/fine"), 1);
        // The 404 is still failed; asked once only, the job then fails.
        QVERIFY(!job->wasSuccessful());
        QCOMPARE(job->getFailedFiles(), QStringList({m_net->server()->url("/missing").toString()}));
    }

    // Each row takes away one of the three things a question needs: a manual retry left, a job
    // that may ask, and a prompt in the context.
    void noQuestionWhenNotAllowed_data()
    {
        QTest::addColumn<int>("manualRetries");
        QTest::addColumn<bool>("askRetry");
        QTest::addColumn<bool>("withPrompt");
        QTest::newRow("no manual retries") << 0 << true << true;
        QTest::newRow("background job") << 1 << false << true;
        QTest::newRow("nobody to ask") << 1 << true << false;
    }
    void noQuestionWhenNotAllowed()
    {
        QFETCH(int, manualRetries);
        QFETCH(bool, askRetry);
        QFETCH(bool, withPrompt);
        m_net->context()->manualRetries = manualRetries;
        m_net->context()->prompt = withPrompt ? m_prompt.get() : nullptr;
        m_net->server()->route("GET", "/broken", Response::withStatus(500));
        auto job = jobOf({"/broken"});
        job->setAskRetry(askRetry);
        QVERIFY(runToEnd(job.get()));
        QVERIFY(!job->wasSuccessful());
        // The prompt object exists in every row, even where the context does not know it, so this
        // can be checked throughout.
        QVERIFY(m_prompt->questions.isEmpty());
        // The automatic attempts do not depend on any of the three conditions.
        QCOMPARE(m_net->server()->requestCount("/broken"), 3);
    }

    void declinedQuestionFailsTheJob()
    {
        m_net->context()->prompt = m_prompt.get();
        m_prompt->retry = false;
        m_net->server()->route("GET", "/broken", Response::withStatus(500));
        auto job = jobOf({"/broken"});
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(m_prompt->questions.size(), 1);
        QVERIFY(!job->wasSuccessful());
        // Still the three automatic attempts: a refusal starts no further round.
        QCOMPARE(m_net->server()->requestCount("/broken"), 3);
    }

    void abortBeforeAnythingRunsStartsNothing()
    {
        m_net->server()->route("GET", "/a", Response::ok("a"));
        auto job = jobOf({"/a", "/a", "/a"});
        QSignalSpy aborted(job.get(), &Task::aborted);
        QSignalSpy finished(job.get(), &Task::finished);
        job->start();
        // No event loop has run since start(), so no request has gone out yet. The counts right
        // below show that abort() ends the job before it returns.
        QVERIFY(job->abort());
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!job->isRunning());
        // Lets the event loop run, so that a start still queued from before the abort would show
        // up as a request or a second finish.
        QTest::qWait(200);
        QCOMPARE(m_net->server()->requestCount("/a"), 0);
        QCOMPARE(finished.count(), 1);
        // Downloads that never started are listed as failed too.
        QCOMPARE(job->getFailedActions().size(), 3);
    }

    void abortWhileRequestsRun()
    {
        m_net->server()->route("GET", "/slow", Response::ok(QByteArray(64 * 1024, 'x')).slow(1024, 30));
        auto job = jobOf({"/slow", "/slow"});
        QSignalSpy aborted(job.get(), &Task::aborted);
        QSignalSpy failed(job.get(), &Task::failed);
        job->start();
        // Waits until both requests have reached the server; an abort before that would repeat the
        // previous test's case.
        QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requestCount("/slow"), 2, 5000);
        QVERIFY(job->abort());
        QCOMPARE(aborted.count(), 1);
        QTest::qWait(100);
        // An abort is reported as aborted only, not as a failure as well, and the cut-off requests
        // are not tried again.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_net->server()->requestCount("/slow"), 2);
    }

    // An aborted job ends once the files its queue had in hand have landed or gone, so an owner that removes their
    // folder at the end meets none of them; it says when they have.
    void anAbortedJobEndsOnceItsFilesHaveLanded()
    {
        m_net->server()->route("GET", "/file", Response::ok("body"));
        auto job = makeShared<NetJob>("files", *m_net->context());
        const QString folder = m_net->dir()->filePath("files");
        for (const QString name : {"a", "b", "c"})
            job->addNetAction(Net::Download::makeFile(m_net->server()->url("/file"), folder + "/" + name));
        QSignalSpy drained(job.get(), &NetJob::commitsDrained);
        QSignalSpy aborted(job.get(), &Task::aborted);
        // Empty until finished was sent, which keeps "never ended" apart from "ended with an empty
        // folder".
        std::optional<QStringList> atTheEnd;
        // Lists the folder while finished is being sent, the moment at which an owner would remove
        // it. Hidden files are included so that a leftover staging file is seen.
        connect(job.get(), &Task::finished, this,
                [&] { atTheEnd = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); });
        // Occupies the pool before the job starts, so that the files cannot be completed until the
        // blocker is dropped.
        auto blocker = std::make_unique<ThreadPoolBlocker>();
        QVERIFY(blocker->isBlocking());
        job->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requestCount("/file"), 3, 5000);
        // The bodies wait for the pool, and so does the job.
        QTRY_VERIFY_WITH_TIMEOUT(job->isCommitting(), 5000);
        QVERIFY(job->abort());
        // Gives a job that ends too early the time to do so; with the pool still blocked it has to
        // keep running and stay silent.
        QTest::qWait(200);
        QVERIFY(job->isRunning());
        QCOMPARE(aborted.count(), 0);
        QCOMPARE(drained.count(), 0);
        // Frees the pool; only now can the files land or be discarded and the abort be reported.
        blocker.reset();
        QVERIFY(aborted.wait(10000));
        QVERIFY(job->wasAborted());
        QVERIFY(!job->isCommitting());
        QCOMPARE(drained.count(), 1);
        QVERIFY(atTheEnd.has_value());
        // How many files landed is left open, from none to three. Those present must bear their
        // final name and hold the whole body.
        for (const QString& name : *atTheEnd) {
            QVERIFY2(QStringList({"a", "b", "c"}).contains(name), qPrintable(name));
            QCOMPARE(readFixtureFile(folder + "/" + name), QByteArray("body"));
        }
        // A late second report would arrive in this time.
        QTest::qWait(100);
        QCOMPARE(aborted.count(), 1);
    }

    void nextTransferStartsWhileTheLastOneFinishes_data()
    {
        QTest::addColumn<bool>("nextEndsAtOnce");
        QTest::newRow("next one transfers") << false;
        QTest::newRow("next one fails before sending") << true;
    }
    // One at a time, the next request is under way before the last one has reported, yet the reports come in
    // the job's order, and the server never sees two requests or connections at once.
    void nextTransferStartsWhileTheLastOneFinishes()
    {
        QFETCH(bool, nextEndsAtOnce);
        m_net->server()->route("GET", "/a", Response::ok(QByteArray(64 * 1024, 'a')));
        m_net->server()->route("GET", "/b", Response::ok(QByteArray(64 * 1024, 'b')));
        auto job = makeShared<NetJob>("test job", *m_net->context(), 1);
        const auto first = Net::Download::makeByteArray(m_net->server()->url("/a")).first;
        // An empty target fails in the sink's set-up, before anything is sent.
        const auto second = nextEndsAtOnce ? Net::Download::makeFile(m_net->server()->url("/b"), QString())
                                           : Net::Download::makeByteArray(m_net->server()->url("/b")).first;
        job->addNetAction(first);
        job->addNetAction(second);
        QStringList reports;
        bool secondRunningAtFirstReport = false;
        // The order of reports and the state of the second download are taken inside the signal,
        // since after the run both downloads have ended.
        connect(first.get(), &Task::finished, this, [&] {
            reports.append("a");
            secondRunningAtFirstReport = second->isRunning();
        });
        connect(second.get(), &Task::finished, this, [&] { reports.append("b"); });
        QVERIFY(runToEnd(job.get()));
        QCOMPARE(job->wasSuccessful(), !nextEndsAtOnce);
        // A failed one is tried again in the retry passes, after these.
        QCOMPARE(reports.mid(0, 2), QStringList({"a", "b"}));
        // Holds in both rows. Even a download that fails in its set-up counts as running here,
        // because its end is held back until the first one has reported.
        QVERIFY(secondRunningAtFirstReport);
        // The failing download never gets as far as a request, not even in the retry passes.
        QCOMPARE(m_net->server()->requestCount("/b"), nextEndsAtOnce ? 0 : 1);
        QCOMPARE(m_net->server()->maxConcurrentRequests(), 1);
        QCOMPARE(m_net->server()->maxConcurrentConnections(), 1);
    }

    void singleRequestJobReportsItsProgress()
    {
        m_net->server()->route("GET", "/one", Response::ok(QByteArray(4096, 'x')));
        auto job = jobOf({"/one"});
        QSignalSpy progress(job.get(), &Task::progress);
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
        QVERIFY(!progress.isEmpty());
        // Progress counts requests and not bytes: for the 4096-byte body it goes from 0 of 1 to 1.
        QCOMPARE(progress.first().at(0).toLongLong(), 0);
        QCOMPARE(progress.first().at(1).toLongLong(), 1);
        QCOMPARE(progress.last().at(0).toLongLong(), 1);
    }
};

QUILL_TEST(NetJobTest)
#include "NetJobTest.moc"
