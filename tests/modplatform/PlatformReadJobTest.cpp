/*
 * Runs a network job whose reply is read on a pool thread and checks what comes back to the thread
 * that started it. The loopback server of the fixture serves one fixed reply, and the job takes
 * its context from that fixture, so the fixture is created first. A finished reading must be
 * delivered before the job reports success. A reading held on a semaphore lets the job be aborted
 * or dropped half-way, after which nothing may be delivered. With no reader set, the reply simply
 * stays in the download's buffer.
 */
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/PlatformReadJob.h"
#include "net/ApiDownload.h"
#include "platform/WorkPool.h"

namespace {
constexpr int kWaitMs = 5000;
const QByteArray kReply = R"([{"id":"v1"}])";

// Returns the job unstarted, so that a test can set a reader and connect signals first. Through
// `reply` the caller gets the buffer that the download fills.
shared_qobject_ptr<PlatformReadJob> jobFor(NetTestFixture& fixture, QByteArray** reply)
{
    fixture.server()->route("GET", "/reply", LoopbackHttpServer::Response::ok(kReply));
    auto job = makeShared<PlatformReadJob>("read", *fixture.context());
    auto [download, buffer] = Net::ApiDownload::makeByteArray(fixture.server()->url("/reply"));
    job->addNetAction(download);
    *reply = buffer;
    return job;
}

// What a reading blocked on a latch saw; shared, as the reading may outlive the test's job.
struct LatchedReading
{
    // The flags are atomic because the pool thread sets them while the test thread polls them.
    std::atomic<bool> entered = false;
    // Starts with no permits, so the reading blocks until the test releases one.
    QSemaphore latch;
    // Written before `left`, so a test that has seen `left` turn true can rely on this value being
    // final.
    std::atomic<bool> sawStop = false;
    std::atomic<bool> left = false;
};
}  // namespace

class PlatformReadJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheBodyOnThePoolAndDeliversBeforeSuccess()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        QByteArray* reply = nullptr;
        auto job = jobFor(fixture, &reply);
        // Atomic because the pool thread writes it; `deliveredOn` can be a plain pointer as
        // delivery is expected on the test's own thread.
        std::atomic<QThread*> readOn = nullptr;
        QThread* deliveredOn = nullptr;
        QByteArray delivered;
        job->setReader(
            reply,
            [&readOn](QByteArray body, std::stop_token) {
                readOn = QThread::currentThread();
                return body;
            },
            [&](QByteArray& body) {
                deliveredOn = QThread::currentThread();
                delivered = body;
            });
        bool deliveredFirst = false;
        // `deliveredOn` stays null until the delivery runs, so a success signal that came first
        // would leave `deliveredFirst` false.
        QObject::connect(job.get(), &Task::succeeded, job.get(), [&] { deliveredFirst = deliveredOn != nullptr; });
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
        QCOMPARE(delivered, kReply);
        // Taken out: the job keeps no second copy of a reply that may be megabytes.
        QVERIFY(reply->isEmpty());
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(deliveredFirst);
    }

    void endingWhileReadingDeliversNothing_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("aborted") << false;
        QTest::newRow("dropped") << true;
    }

    // Neither an abort nor the job's end waits for the reading; the reading is told to stop.
    void endingWhileReadingDeliversNothing()
    {
        QFETCH(bool, dropped);
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        QByteArray* reply = nullptr;
        auto job = jobFor(fixture, &reply);
        auto reading = std::make_shared<LatchedReading>();
        // Lets the reading go however the test ends.
        const auto letGo = qScopeGuard([reading] { reading->latch.release(); });
        bool delivered = false;
        job->setReader(
            reply,
            [reading](QByteArray body, std::stop_token stop) {
                reading->entered = true;
                // Blind to its token until let go, as a long parse is.
                reading->latch.tryAcquire(1, 3 * kWaitMs);
                reading->sawStop = stop.stop_requested();
                reading->left = true;
                return body;
            },
            [&delivered](QByteArray&) { delivered = true; });
        QSignalSpy aborted(job.get(), &Task::aborted);
        QSignalSpy succeeded(job.get(), &Task::succeeded);
        QSignalSpy finished(job.get(), &Task::finished);
        job->start();
        // Ending the job before the reader has started would only test the end of a download, not
        // of a reading.
        QTRY_VERIFY_WITH_TIMEOUT(reading->entered.load(), kWaitMs);

        // A QPointer turns null when its object is destroyed and does not keep it alive, so it can
        // tell whether the job is really gone.
        const QPointer<PlatformReadJob> watched(job.get());
        QElapsedTimer ending;
        ending.start();
        if (dropped) {
            job.reset();
            // Runs pending deferred deletions at once; otherwise they would wait for the event
            // loop and the job could still exist at the next check.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!watched);
        } else {
            QVERIFY(job->abort());
        }
        // The reader may hold the latch for up to 3 * 5000 = 15000 ms, so an end within 1000 ms
        // shows that nobody waited for it.
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QString::number(ending.elapsed())));
        QVERIFY(!reading->left);

        reading->latch.release();
        QTRY_VERIFY_WITH_TIMEOUT(reading->left.load(), kWaitMs);
        QVERIFY(reading->sawStop);
        if (dropped) {
            // No job is left to signal the end, so the pool is drained and queued events are run;
            // a late delivery would then show in `delivered`.
            QVERIFY(Platform::workPool()->waitForDone(kWaitMs));
            QCoreApplication::processEvents();
        } else {
            // The signal may already have come from inside abort(), and wait() only notices later
            // ones, so the spy's record is checked first.
            QVERIFY(!finished.isEmpty() || finished.wait(kWaitMs));
            QCOMPARE(aborted.size(), 1);
        }
        QCOMPARE(succeeded.size(), 0);
        QVERIFY(!delivered);
    }

    void withoutReaderItIsAPlainJob()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        QByteArray* reply = nullptr;
        auto job = jobFor(fixture, &reply);
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
        QCOMPARE(*reply, kReply);
    }
};

QUILL_TEST(PlatformReadJobTest)
#include "PlatformReadJobTest.moc"
