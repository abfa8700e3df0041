/*
 * Times two ways of loading one set of generated PNGs and compares them within a single run. The
 * plain requests finish first, and their time becomes the divisor for the page's time. The page
 * then gets HTML naming the same pictures under other paths, and the document is polled until it
 * holds them all. Meanwhile a short repeating timer records how long the event loop went without
 * turning.
 */
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkReply>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "NetTestFixture.h"
#include "support/TurnUntil.h"
#include "ui/widgets/ProjectDescriptionPage.h"

// A description with 50 images (1000 x 500 PNG) from a loopback server, against a plain QNetworkAccessManager
// loop fetching the same images in the same run.
// Target: all images in place within 1.3 times the plain fetch; no event-loop stall over 100 ms.
namespace {
constexpr int g_imageCount = 50;

// Hues step by 7 degrees, so seeds 0 to 49 give 0 to 343 without wrapping and no two images are
// alike.
QByteArray benchPng(int seed)
{
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 7 % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts characters carrying the marker property. It adds fragment lengths instead of counting
// fragments, because neighbouring characters with equal formats share one fragment.
int imagesInPlace(const QTextDocument* doc)
{
    int count = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(QTextFormat::UserProperty + 1))
                count += it.fragment().length();
    return count;
}

}  // namespace

class ProjectDescriptionBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fiftyImages()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("ModrinthPacks", net.dir()->filePath("images"));
        QString html;
        for (int i = 0; i < g_imageCount; ++i) {
            // Separate paths keep anything stored by URL during the plain fetch from serving the
            // page.
            net.server()->route("GET", QString("/plain/%1.png").arg(i), LoopbackHttpServer::Response::ok(benchPng(i)));
            net.server()->route("GET", QString("/page/%1.png").arg(i), LoopbackHttpServer::Response::ok(benchPng(i)));
            // Images not in place yet take no room, so the first paint starts every download.
            html += QString("<img src=\"%1\">").arg(net.server()->url(QString("/page/%1.png").arg(i)).toString());
        }

        // Neither side pays for the first connection.
        net.server()->route("GET", "/warm", LoopbackHttpServer::Response::ok("x"));
        QNetworkReply* warm = net.network()->get(QNetworkRequest(net.server()->url("/warm")));
        QTRY_VERIFY_WITH_TIMEOUT(warm->isFinished(), 10000);
        warm->deleteLater();

        QElapsedTimer plainClock;
        plainClock.start();
        int plainDone = 0;
        qint64 plainMs = -1;
        for (int i = 0; i < g_imageCount; ++i) {
            QNetworkReply* reply =
                net.network()->get(QNetworkRequest(net.server()->url(QString("/plain/%1.png").arg(i))));
            connect(reply, &QNetworkReply::finished, this, [&, reply] {
                // The decoded image is dropped; decoding here puts that cost into the plain time
                // too.
                QImage::fromData(reply->readAll());
                // Taken in the last reply's handler, so the polling below adds nothing to the
                // plain time.
                if (++plainDone == g_imageCount)
                    plainMs = plainClock.elapsed();
                reply->deleteLater();
            });
        }
        QVERIFY(turnUntil([&] { return plainDone == g_imageCount; }, 60000, 1));

        ProjectDescriptionPage page;
        page.setNetContext(net.context());
        page.setMetaEntry("ModrinthPacks");
        page.resize(800, 600);
        page.show();
        int relayouts = 0;
        connect(page.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [&relayouts] { ++relayouts; });
        qint64 longestGapMs = 0;
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer ticker;
        // Ticks are due every 10 ms, so a tick at 95 ms after one at 20 ms records a gap of 75.
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGapMs = std::max(longestGapMs, clock.elapsed() - last);
            last = clock.elapsed();
        });
        // The clock starts before the ticker because the handler reads it. With last at 0, the
        // first gap also covers the synchronous setHtml, flush and repaint calls below.
        clock.start();
        ticker.start(10);
        page.setHtml(html);
        page.flush();
        page.viewport()->repaint();
        QVERIFY(turnUntil([&] { return imagesInPlace(page.document()) == g_imageCount; }, 60000, 1));
        const qint64 pageMs = clock.elapsed();
        ticker.stop();

        // The floor of 1 avoids dividing by zero when the plain fetch rounds down to 0 ms.
        const double ratio = double(pageMs) / double(std::max<qint64>(plainMs, 1));
        qInfo() << "plain fetch" << plainMs << "ms; description" << pageMs << "ms, ratio" << ratio << ";" << relayouts
                << "document size changes; longest event-loop gap" << longestGapMs << "ms";
        QVERIFY2(ratio <= 1.3, "slower than 1.3 times the plain fetch");
        QVERIFY2(longestGapMs <= 100, "the event loop stalled");
    }
};

QTEST_MAIN(ProjectDescriptionBench)
#include "ProjectDescriptionBench.moc"
