#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "modplatform/PlatformReadJob.h"
#include "net/ApiDownload.h"

namespace {
shared_qobject_ptr<PlatformReadJob> jobFor(NetTestFixture& fixture)
{
    fixture.server()->route("GET", "/reply", LoopbackHttpServer::Response::ok("[]"));
    auto job = makeShared<PlatformReadJob>("read", *fixture.context());
    job->addNetAction(Net::ApiDownload::makeByteArray(fixture.server()->url("/reply")).first);
    return job;
}
}  // namespace

class PlatformReadJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsOnThePoolAndDeliversBeforeSuccess()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        auto job = jobFor(fixture);
        std::atomic<QThread*> readOn = nullptr;
        QThread* deliveredOn = nullptr;
        job->setReader([&] { readOn = QThread::currentThread(); }, [&] { deliveredOn = QThread::currentThread(); });
        bool deliveredFirst = false;
        QObject::connect(job.get(), &Task::succeeded, job.get(), [&] { deliveredFirst = deliveredOn != nullptr; });
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(deliveredFirst);
    }

    void abortWhileReadingDeliversNothing()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        QSemaphore release;
        auto job = jobFor(fixture);
        // Lets the reading go however the test ends, before the job waits for it.
        const auto letGo = qScopeGuard([&] { release.release(); });
        std::atomic<bool> reading = false;
        bool delivered = false;
        job->setReader(
            [&] {
                reading = true;
                release.acquire();
            },
            [&] { delivered = true; });
        QSignalSpy aborted(job.get(), &Task::aborted);
        QSignalSpy succeeded(job.get(), &Task::succeeded);
        QSignalSpy finished(job.get(), &Task::finished);
        job->start();
        QTRY_VERIFY_WITH_TIMEOUT(reading.load(), 5000);
        QVERIFY(job->abort());
        release.release();
        QVERIFY(!finished.isEmpty() || finished.wait(5000));
        QCOMPARE(aborted.size(), 1);
        QCOMPARE(succeeded.size(), 0);
        QVERIFY(!delivered);
    }

    void withoutReaderItIsAPlainJob()
    {
        NetTestFixture fixture;
        QVERIFY(fixture.start());
        auto job = jobFor(fixture);
        QVERIFY(runToEnd(job.get()));
        QVERIFY(job->wasSuccessful());
    }
};

QUILL_TEST(PlatformReadJobTest)
#include "PlatformReadJobTest.moc"
