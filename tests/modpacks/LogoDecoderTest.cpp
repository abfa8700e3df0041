/*
 * Saves a small PNG, hands its path to a LogoDecoder and watches the callback for the image. One
 * test lets the decode finish; the other destroys decoder and receiver while the pool is blocked.
 * Both rely on the answer arriving later, through the event loop.
 */
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "modpacks/LogoDecoder.h"
#include "platform/WorkPool.h"

using Modpacks::LogoDecoder;

class LogoDecoderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesOnThePoolScaledToTheBound()
    {
        QTemporaryDir dir;
        QImage logo(400, 200, QImage::Format_RGB32);
        logo.fill(Qt::green);
        QVERIFY(logo.save(dir.filePath("logo.png"), "PNG"));
        QObject receiver;
        LogoDecoder decoder(&receiver, QSize(64, 64));
        QImage decoded;
        decoder.decode(dir.filePath("logo.png"), [&decoded](const QImage& image) { decoded = image; });
        QTRY_VERIFY_WITH_TIMEOUT(!decoded.isNull(), 5000);
        // The sides keep their ratio: 400 shrinks to 64, a factor of 0.16, which makes 200 into
        // 32.
        QCOMPARE(decoded.size(), QSize(64, 32));
    }

    // A list that goes with decodes still queued neither waits for them nor takes them onto the GUI thread;
    // their answers find no receiver and are dropped.
    void goingNeverWaitsForAQueuedDecode()
    {
        QTemporaryDir dir;
        QImage logo(40, 40, QImage::Format_RGB32);
        logo.fill(Qt::green);
        QVERIFY(logo.save(dir.filePath("logo.png"), "PNG"));
        auto receiver = std::make_unique<QObject>();
        auto decoder = std::make_unique<LogoDecoder>(receiver.get(), QSize(64, 64));
        int answers = 0;
        // Taken before decode is called, so the job is sure to be still queued when its owner
        // goes.
        ThreadPoolBlocker pool;
        QVERIFY(pool.isBlocking());
        decoder->decode(dir.filePath("logo.png"), [&answers](const QImage&) { ++answers; });
        QVERIFY(pool.endsWithoutThePool(
            [&] {
                decoder.reset();
                receiver.reset();
            },
            2000));
        pool.release();
        QVERIFY(Platform::workPool()->waitForDone(5000));
        // The released decode has run by now; this turns the event loop so that an answer still on
        // its way would be counted. Without it the zero below would prove nothing.
        QTest::qWait(20);
        QCOMPARE(answers, 0);
    }
};

QUILL_TEST(LogoDecoderTest)
#include "LogoDecoderTest.moc"
