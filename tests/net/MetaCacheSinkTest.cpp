#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "CacheLookUpHere.h"
#include "TestRegistry.h"
#include "net/HttpMetaCache.h"
#include "net/MetaCacheSink.h"
#include "platform/WorkPool.h"

namespace {
// A whole 200 answer whose body the sink has already been given.
class FinishedReply final : public QNetworkReply
{
public:
    FinishedReply()
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};
}  // namespace

// The child of the exit test: lands a body, lets the pool queue the answer, drops the sink and ends the
// program before the answer has run. Not a test of its own.
class LandingAtExitChild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endWithTheAnswerQueued()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        HttpMetaCache cache(dir.filePath("index.json"));
        cache.addBase("general", dir.filePath("general"));
        auto sink = std::make_unique<Net::MetaCacheSink>(resolveHere(cache, "general", "body.bin"), nullptr);
        QNetworkRequest request;
        QCOMPARE(sink->init(request), Task::State::Running);
        QByteArray body("landed");
        QCOMPARE(sink->write(body), Task::State::Running);
        FinishedReply reply;
        QCOMPARE(sink->finalize(reply), Task::State::Running);
        // The landing has run and queued its answer; no event is processed before the program ends.
        Platform::workPool()->waitForDone();
        sink.reset();
    }
};
static const bool landingAtExitChildRegistered = QuillTest::registerTestClass(
    "LandingAtExitChild",
    [] { return new LandingAtExitChild; },
    false);

class MetaCacheSinkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A download still landing when the launcher quits must not hold up its exit.
    void theProgramEndsWhileALandingAnswerIsQueued()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"LandingAtExitChild"});
        QVERIFY(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(20000);
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        QVERIFY2(ended, "the program did not end");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
    }
};

QUILL_TEST(MetaCacheSinkTest)

#include "MetaCacheSinkTest.moc"
