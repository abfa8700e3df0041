/*
 * Takes a description view and its image object through download, cache, decoding and painting,
 * against a loopback HTTP server. A test built on the fixture sets the HTML, calls flush() and
 * paints, because painting is what starts the downloads. It then polls the document until the
 * image's character format carries the loaded image. The waits also run the event loop, without
 * which no reply or decoded result could arrive. Other tests use the image object alone, with an
 * image put into the format by hand, or own the page themselves so that they can close it in the
 * middle of a load.
 */
#include <zlib.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include "LogCapture.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/WorkPool.h"
#include "ui/widgets/OutsideTextBrowser.h"
#include "ui/widgets/ProjectDescriptionPage.h"
#include "ui/widgets/VariableSizedImageObject.h"

namespace {
using Response = LoopbackHttpServer::Response;
// The format property that holds a loaded image. Tests set it to skip the download and look for it
// to see that a result was applied, so it must stay the same number the image object reads.
constexpr int g_loadedImage = QTextFormat::UserProperty + 1;

QByteArray pngBytes(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG that announces a size it does not hold: a reader that trusts the announcement allocates it.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // The length counts the data alone, but the checksum covers type and data, so these two are
    // joined first. An empty chunk such as IEND still gets a length of 0 and a checksum over its
    // four type bytes.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(data.size(), out.data());
        const QByteArray body = type + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size()), crc.data());
        return out + body + crc;
    };
    // Width takes bytes 0 to 3 and height bytes 4 to 7, both big-endian. The bytes not set below
    // stay 0.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // truecolour
    // The reader stops at the first data chunk; what it holds is never unpacked.
    const QByteArray data = qCompress(QByteArray(16, '\0')).mid(4);
    // qCompress() puts four length bytes before the zlib stream. They were cut off above because a
    // data chunk holds the bare stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", {});
}

// Takes every pool thread the moment a line holding `part` is logged on the GUI thread, before the code that
// logged it goes on: work it queues next has provably not started until the pool is released.
class PoolTakenAtLogLine
{
public:
    // The text to look for is stored before the handler goes in, since the handler reads it for
    // the first line that is logged. The filter is needed because a debug line that is switched
    // off never reaches a handler.
    explicit PoolTakenAtLogLine(const QString& part)
    {
        state().part = part;
        state().previousFilter = QLoggingCategory::installFilter(&enableDebug);
        state().previousHandler = qInstallMessageHandler(&handle);
    }
    // The handler goes first, so that no further line can take the pool. The blocker has to be
    // reset by hand: the state is static and outlives this object, and a blocker left behind would
    // keep the next instance from taking the pool.
    ~PoolTakenAtLogLine()
    {
        qInstallMessageHandler(state().previousHandler);
        QLoggingCategory::installFilter(state().previousFilter);
        state().blocker.reset();
    }
    Q_DISABLE_COPY_MOVE(PoolTakenAtLogLine)

    ThreadPoolBlocker* blocker() const { return state().blocker.get(); }

private:
    // Qt's hooks are plain function pointers that carry no object, so what they need is kept in
    // one static place. Only one instance may therefore exist at a time.
    struct State
    {
        QString part;
        QtMessageHandler previousHandler = nullptr;
        QLoggingCategory::CategoryFilter previousFilter = nullptr;
        // Null until the line was seen, which also makes the taking happen only once.
        std::unique_ptr<ThreadPoolBlocker> blocker;
    };
    static State& state()
    {
        static State shared;
        return shared;
    }
    static void enableDebug(QLoggingCategory* category)
    {
        // The earlier filter runs first, so that it cannot undo the setting made after it.
        if (state().previousFilter)
            state().previousFilter(category);
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Runs inside the logging call, so the thread that logged is held here until the blocker
        // is built. Lines from other threads are passed over, because the GUI thread could queue
        // its work while they are being handled.
        if (!state().blocker && QThread::currentThread() == qApp->thread() && message.contains(state().part))
            state().blocker = std::make_unique<ThreadPoolBlocker>();
        if (state().previousHandler)
            state().previousHandler(type, context, message);
    }
};

struct ImageObjectAt
{
    // A character position in the document, good only until text before it changes.
    int position = -1;
    QTextCharFormat format;
};

// The image objects of the document, in order.
QList<ImageObjectAt> imageObjects(const QTextDocument* doc)
{
    QList<ImageObjectAt> found;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() != QTextFormat::ImageObject)
                continue;
            // Neighbouring characters of equal format share one fragment. Two identical images
            // side by side at position 7 are one fragment of length 2 and give the entries 7 and
            // 8.
            for (int i = 0; i < fragment.length(); ++i)
                found.append({fragment.position() + i, fragment.charFormat()});
        }
    }
    return found;
}

// Counts the objects that carry the property, whatever its value. A null image, which stands for a
// failed load, counts as loaded too.
int loadedCount(const QTextDocument* doc)
{
    int count = 0;
    for (const ImageObjectAt& object : imageObjects(doc))
        count += object.format.hasProperty(g_loadedImage) ? 1 : 0;
    return count;
}

// A page over the fixture's network with a cache base in the temporary folder.
struct DescriptionFixture
{
    // Declared before the page, so it is destroyed after it: the server and the network context
    // outlast the page that uses them.
    NetTestFixture net;
    ProjectDescriptionPage page;

    // Must succeed before the page is used. The name given to addBase() and the one given to
    // setMetaEntry() have to match, or the page's images would not go to the folder registered
    // here. The fixed size gives the text a column to be laid out in.
    bool start()
    {
        if (!net.start() || !net.dir()->isValid())
            return false;
        net.useCache()->addBase("ModrinthPacks", net.dir()->filePath("modrinth"));
        page.setNetContext(net.context());
        page.setMetaEntry("ModrinthPacks");
        page.resize(400, 600);
        return true;
    }
    VariableSizedImageObject* imageObject() { return page.findChild<VariableSizedImageObject*>(); }
    // Painting is what starts the downloads of the visible images.
    void paint() { page.grab(); }
    // Asks the page's own image object, the one painting uses, and does so anew on each call. The
    // entry must come from the current document.
    QSizeF sizeOf(const ImageObjectAt& object)
    {
        return imageObject()->intrinsicSize(page.document(), object.position, object.format);
    }
};
}  // namespace

// Lets a test table hold a Response in a column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

class ProjectDescriptionPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fitsImagesToTheTextColumn_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("askedWidth");
        QTest::addColumn<int>("askedHeight");
        QTest::addColumn<QSizeF>("expected");
        // The column is 400 wide. 1000 x 500 is scaled by 0.4 to 400 x 200. With only a width of
        // 200 asked, the height follows as 100. Asked for 800 x 100, the image is halved to 400 x
        // 50, so the limit applies after the asked size. 333 x 0.4 is 133.2 and gives 133.
        QTest::newRow("too wide shrinks, aspect kept") << QSize(1000, 500) << 0 << 0 << QSizeF(400, 200);
        QTest::newRow("narrow keeps its size") << QSize(300, 150) << 0 << 0 << QSizeF(300, 150);
        QTest::newRow("width only") << QSize(1000, 500) << 200 << 0 << QSizeF(200, 100);
        QTest::newRow("height only") << QSize(1000, 500) << 0 << 100 << QSizeF(200, 100);
        QTest::newRow("both asked, aspect ignored") << QSize(1000, 500) << 200 << 50 << QSizeF(200, 50);
        QTest::newRow("asked too wide shrinks") << QSize(100, 100) << 800 << 100 << QSizeF(400, 50);
        QTest::newRow("halves round away from zero") << QSize(1000, 333) << 0 << 0 << QSizeF(400, 133);
        QTest::newRow("not loaded takes no room") << QSize() << 200 << 100 << QSizeF(0, 0);
    }
    void fitsImagesToTheTextColumn()
    {
        QFETCH(QSize, image);
        QFETCH(int, askedWidth);
        QFETCH(int, askedHeight);
        QFETCH(QSizeF, expected);

        QTextDocument doc;
        // The margins on both sides are added, which leaves exactly 400 for the content whatever
        // the default margin is.
        doc.setTextWidth(400 + 2 * doc.documentMargin());
        QTextImageFormat format;
        // A 0 in the table means that the HTML asks for nothing, so the property is left out
        // instead of being set to 0.
        if (askedWidth)
            format.setWidth(askedWidth);
        if (askedHeight)
            format.setHeight(askedHeight);
        // The invalid size of the last row leaves the property out, as for an image still on its
        // way.
        if (image.isValid()) {
            QImage loaded(image, QImage::Format_RGB32);
            loaded.fill(Qt::blue);
            format.setProperty(g_loadedImage, loaded);
        }
        VariableSizedImageObject object;
        QCOMPARE(object.intrinsicSize(&doc, 0, format), expected);
    }

    // Not premultiplied, as indexed PNGs decode: what a paint would otherwise convert and smooth-scale again.
    void drawsImagesAtTheShownSize_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("onThePool");
        // 180,000 pixels are scaled during the paint, 2,000,000 on the pool; the limit lies
        // between the two.
        QTest::newRow("small, scaled at the paint") << QSize(600, 300) << false;
        QTest::newRow("large, scaled on the pool") << QSize(2000, 1000) << true;
    }
    void drawsImagesAtTheShownSize()
    {
        QFETCH(QSize, image);
        QFETCH(bool, onThePool);
        QImage loaded(image, QImage::Format_RGB888);
        loaded.fill(Qt::blue);
        QTextImageFormat format;
        format.setProperty(g_loadedImage, loaded);
        QTextDocument doc;
        VariableSizedImageObject object;
        // The object asks for a repaint through this signal of the layout, so the spy has to be
        // there before the first draw.
        QSignalSpy repaints(doc.documentLayout(), &QAbstractTextDocumentLayout::update);
        // Paints into a fresh transparent image and returns the pixel in its middle: transparent
        // means that nothing was drawn, blue that the image was.
        const auto draw = [&](QSize size) {
            QImage target(size, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            QPainter painter(&target);
            object.drawObject(&painter, QRectF(QPointF(), size), &doc, 0, format);
            painter.end();
            return target.pixelColor(size.width() / 2, size.height() / 2);
        };

        // A large image shows nothing until its scaled form came back, then asks for a repaint.
        QCOMPARE(draw({400, 200}), onThePool ? QColor(Qt::transparent) : QColor(Qt::blue));
        if (onThePool)
            QVERIFY(repaints.wait(5000));
        QCOMPARE(draw({400, 200}), QColor(Qt::blue));
        // Another width: the last form stands in until the new one came.
        QCOMPARE(draw({200, 100}), QColor(Qt::blue));
        // Compares the total instead of waiting for the next signal, so a repaint asked for before
        // this line counts too. The first came from 400 x 200, the second from 200 x 100.
        if (onThePool)
            QTRY_COMPARE_WITH_TIMEOUT(repaints.size(), 2, 5000);
        QCOMPARE(draw({200, 100}), QColor(Qt::blue));
        // The small image was complete at each paint and never asked for another.
        QCOMPARE(repaints.size(), onThePool ? 2 : 0);
    }

    // The image lands in the cache file of its address, at the width of the column, after one request.
    void loadsImageThroughTheCache()
    {
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->route("GET", "/a.png", Response::ok(pngBytes(1000, 500)));
        const QUrl url = fixture.net.server()->url("/a.png");
        fixture.page.setHtml(QString("<p>before</p><img src=\"%1\"><p>after</p>").arg(url.toString()));
        fixture.page.flush();

        // Setting the text alone loads nothing: before the first paint the image takes no room.
        QCOMPARE(fixture.sizeOf(imageObjects(fixture.page.document()).first()), QSizeF(0, 0));
        fixture.paint();
        QTRY_COMPARE_WITH_TIMEOUT(loadedCount(fixture.page.document()), 1, 5000);

        const ImageObjectAt object = imageObjects(fixture.page.document()).first();
        // The width left for content, taken from the document because the layout of the page
        // decides it.
        const qreal available = fixture.page.document()->textWidth() - 2 * fixture.page.document()->documentMargin();
        const QSizeF size = fixture.sizeOf(object);
        QCOMPARE(size.width(), std::round(available));
        // The picture is twice as wide as high, so its height is half the column.
        QCOMPARE(size.height(), std::round(available / 2));
        QCOMPARE(object.format.stringProperty(QTextFormat::ImageName), url.toDisplayString());

        // The file is named after the hash of the fully encoded address, not of the readable form
        // that the format keeps as the image name.
        const QString sha1 =
            QCryptographicHash::hash(url.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha1).toHex();
        QVERIFY(QFile::exists(fixture.net.dir()->filePath("modrinth/images/" + sha1)));
        QCOMPARE(fixture.page.document()->toPlainText().left(6), QString("before"));
        fixture.paint();
        // Gives a second request, wrongly started by this paint, the time to reach the server
        // before the count is read.
        QTest::qWait(50);
        QCOMPARE(fixture.net.server()->requestCount("/a.png"), 1);
    }

    // While an address loads no second request starts; the second occurrence loads once the first landed.
    void sameAddressTwiceRequestsOnceWhilePending()
    {
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        // The delay keeps the first request open while the three paints below ask for the same
        // address.
        fixture.net.server()->route("GET", "/badge.png", Response::ok(pngBytes(40, 20)).delayed(300));
        const QString url = fixture.net.server()->url("/badge.png").toString();
        fixture.page.setHtml(QString("<img src=\"%1\"> text <img src=\"%1\">").arg(url));
        fixture.page.flush();

        fixture.paint();
        fixture.paint();
        QTest::qWait(100);
        fixture.paint();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.net.server()->requestCount("/badge.png"), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(loadedCount(fixture.page.document()), 1, 5000);
        // The first result fills only one of the two places. It takes another paint to load the
        // second.
        fixture.paint();
        QTRY_COMPARE_WITH_TIMEOUT(loadedCount(fixture.page.document()), 2, 5000);
        for (const ImageObjectAt& object : imageObjects(fixture.page.document()))
            QCOMPARE(fixture.sizeOf(object), QSizeF(40, 20));
    }

    // A result requested for an earlier description is never put into the current one.
    void lateResultAfterFlushChangesNothing()
    {
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->route("GET", "/slow.png", Response::ok(pngBytes(50, 50)).delayed(300));
        const QString url = fixture.net.server()->url("/slow.png").toString();
        fixture.page.setHtml(QString("<img src=\"%1\">").arg(url));
        fixture.page.flush();
        fixture.paint();
        // The request must have reached the server before the flush, or there would be no late
        // result to test.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.net.server()->requestCount("/slow.png"), 1, 5000);

        // No new text is set: flush() alone makes the open request one of an earlier description.
        fixture.page.flush();
        // Created after the flush, so that changes made by the flush itself are not counted.
        QSignalSpy changes(fixture.page.document(), &QTextDocument::contentsChange);
        // Longer than the delay of 300 ms, so the late reply has come by the time the checks run.
        QTest::qWait(700);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(loadedCount(fixture.page.document()), 0);
    }

    // Shared images (badges): the new description's request takes the image, the old one's result does not.
    void newDescriptionWithTheSameImageTakesOnlyItsOwnResult()
    {
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        // The two replies differ in size, which tells them apart later: 30 x 30 belongs to the old
        // description and comes late, 60 x 60 belongs to the new one and comes at once.
        fixture.net.server()->routeSequence(
            "GET", "/shared.png",
            {Response::ok(pngBytes(30, 30, Qt::red)).delayed(400), Response::ok(pngBytes(60, 60, Qt::green))});
        const QString url = fixture.net.server()->url("/shared.png").toString();
        fixture.page.setHtml(QString("<img src=\"%1\">").arg(url));
        fixture.page.flush();
        fixture.paint();
        // The old request has to arrive first, since the server hands out its replies in order.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.net.server()->requestCount("/shared.png"), 1, 5000);

        // The added paragraph moves the image to another position, so an old result put in at the
        // old place would damage the text. The last check looks at that text.
        fixture.page.setHtml(QString("<p>a longer text first</p><img src=\"%1\">").arg(url));
        fixture.page.flush();
        fixture.paint();
        QTRY_COMPARE_WITH_TIMEOUT(loadedCount(fixture.page.document()), 1, 5000);
        // Outlasts the 400 ms of the first reply, which by then had its chance to replace the
        // image.
        QTest::qWait(600);
        const QList<ImageObjectAt> objects = imageObjects(fixture.page.document());
        QCOMPARE(objects.size(), 1);
        QCOMPARE(fixture.sizeOf(objects.first()), QSizeF(60, 60));
        QCOMPARE(fixture.page.document()->toPlainText().left(6), QString("a long"));
    }

    void refusesWhatIsNoWebImage_data()
    {
        QTest::addColumn<QString>("address");
        // Only this row has a placeholder; it takes the path of the picture written by the test.
        QTest::newRow("local file") << QString("file:///%1");
        QTest::newRow("resource") << QString("qrc:/icons/x.png");
        QTest::newRow("relative") << QString("x.png");
        QTest::newRow("data") << QString("data:image/png;base64,AAAA");
        QTest::newRow("ftp") << QString("ftp://127.0.0.1/x.png");
    }
    void refusesWhatIsNoWebImage()
    {
        QFETCH(QString, address);
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        // A real picture lies at this path, so an empty result means that it was refused, not that
        // it was missing.
        const QString local = fixture.net.dir()->filePath("x.png");
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(10, 10));
        file.close();
        // With the folder as a search path, the bare name "x.png" could be found on disk as well.
        fixture.page.setSearchPaths({fixture.net.dir()->path()});
        const QString source = address.contains("%1") ? address.arg(local) : address;
        fixture.page.setHtml(QString("<img src=\"%1\">").arg(source));
        fixture.page.flush();
        fixture.paint();
        QTest::qWait(100);
        fixture.paint();
        QCOMPARE(loadedCount(fixture.page.document()), 0);
        QCOMPARE(fixture.sizeOf(imageObjects(fixture.page.document()).first()), QSizeF(0, 0));
        // Not a null answer, which would let the document read the path itself.
        QCOMPARE(fixture.page.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)),
                 OutsideTextBrowser::refusedResource(QTextDocument::ImageResource));
        QVERIFY(fixture.net.server()->requests().isEmpty());
    }

    void failedOrOversizedImagesStayInvisible_data()
    {
        QTest::addColumn<Response>("response");
        // Tells a download that fails, which logs a warning, from one that succeeds but brings no
        // usable image.
        QTest::addColumn<bool>("downloadFails");
        QTest::newRow("not found") << Response::withStatus(404) << true;
        QTest::newRow("not an image") << Response::ok("<html>nope</html>") << false;
        // The fixture must read as that big, or the row would only show that broken files stay invisible.
        QByteArray huge = pngHeaderOnly(20000, 20000);
        QBuffer hugeBuffer(&huge);
        QCOMPARE(QImageReader(&hugeBuffer).size(), QSize(20000, 20000));
        QTest::newRow("announces 20000 x 20000") << Response::ok(huge) << false;
        // Decodable and small on the wire (one bit per pixel), but 20 megapixels.
        QImage wide(5000, 4000, QImage::Format_Mono);
        wide.fill(0);
        QByteArray wideBytes;
        QBuffer wideBuffer(&wideBytes);
        wideBuffer.open(QIODevice::WriteOnly);
        wide.save(&wideBuffer, "PNG");
        // Below the limit in bytes, so this row can be refused only for its pixels.
        QVERIFY(wideBytes.size() < VariableSizedImageObject::maxImageBytes);
        QTest::newRow("20 megapixels") << Response::ok(wideBytes) << false;
        QTest::newRow("reply over 8 MiB") << Response::generated(9 * 1024 * 1024) << true;
    }
    void failedOrOversizedImagesStayInvisible()
    {
        QFETCH(Response, response);
        QFETCH(bool, downloadFails);
        LogCapture log;
        DescriptionFixture fixture;
        QVERIFY(fixture.start());
        fixture.net.server()->route("GET", "/bad.png", response);
        fixture.page.setHtml(QString("<img src=\"%1\">").arg(fixture.net.server()->url("/bad.png").toString()));
        fixture.page.flush();
        fixture.paint();
        // Applied as a null image: the object then stands in the document as loaded, taking no room.
        QTRY_COMPARE_WITH_TIMEOUT(loadedCount(fixture.page.document()), 1, 10000);
        const ImageObjectAt object = imageObjects(fixture.page.document()).first();
        QCOMPARE(fixture.sizeOf(object), QSizeF(0, 0));
        QCOMPARE(log.contains("Failed resource at:", QtWarningMsg), downloadFails);

        // A failed image must not be asked for again at each paint, so the number of requests has
        // to stay the same.
        const int requests = fixture.net.server()->requests().size();
        fixture.paint();
        QTest::qWait(100);
        QCOMPARE(fixture.net.server()->requests().size(), requests);
    }

    void closingWhileImagesLoadIsSafe()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("FlameMods", net.dir()->filePath("flame"));
        net.server()->route("GET", "/late.png", Response::ok(pngBytes(20, 20)).delayed(200));
        // Held by a bare pointer, not by the fixture, because the page has to go while the network
        // lives on.
        auto* page = new ProjectDescriptionPage;
        page->setNetContext(net.context());
        page->setMetaEntry("FlameMods");
        page->setHtml(QString("<img src=\"%1\">").arg(net.server()->url("/late.png").toString()));
        page->grab();
        QTRY_COMPARE_WITH_TIMEOUT(net.server()->requestCount("/late.png"), 1, 5000);
        delete page;
        // The reply, due after 200 ms, arrives here with its page already gone. The test passes if
        // nothing touches the deleted page.
        QTest::qWait(400);
    }

    // A decode still queued when the view closes is neither waited for nor taken onto the GUI thread; it lands
    // later, finds no view and is dropped.
    void closingNeverWaitsForAPendingDecode()
    {
        NetTestFixture net;
        QVERIFY(net.start());
        net.useCache()->addBase("FlameMods", net.dir()->filePath("flame"));
        net.server()->route("GET", "/queued.png", Response::ok(pngBytes(20, 20)));
        auto page = std::make_unique<ProjectDescriptionPage>();
        page->setNetContext(net.context());
        page->setMetaEntry("FlameMods");
        page->setHtml(QString("<img src=\"%1\">").arg(net.server()->url("/queued.png").toString()));

        // The decode is queued right after the download is told landed.
        PoolTakenAtLogLine pool("Loaded resource at:");
        page->grab();
        QTRY_VERIFY_WITH_TIMEOUT(pool.blocker(), 5000);
        QVERIFY(pool.blocker()->isBlocking());
        // The page is closed while no pool thread is free, so a destructor waiting for the queued
        // decode could not finish.
        QVERIFY(pool.blocker()->endsWithoutThePool([&] { page.reset(); }, 2000));
        pool.blocker()->release();
        QVERIFY(Platform::workPool()->waitForDone(5000));
        // The decode has ended by now; this lets the event loop deliver what it queued for the GUI
        // thread.
        QTest::qWait(20);
    }
};

QUILL_TEST(ProjectDescriptionPageTest)
#include "ProjectDescriptionPageTest.moc"
