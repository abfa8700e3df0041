#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "FixtureSettings.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/WorkPool.h"
#include "settings/INISettingsObject.h"
#include "ui/themes/CatPainter.h"

namespace {
struct PainterFixture
{
    PainterFixture() : settings(dir.filePath("launcher.cfg"), readFixtureSettings(dir.filePath("launcher.cfg")))
    {
        settings.registerSetting("CatFit", "fit");
        settings.registerSetting("CatOpacity", 100);
        picture = dir.filePath("cat.png");
        writePicture(QSize(20, 10));
    }
    void writePicture(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        image.save(&buffer, "PNG");
        writeFixtureFile(picture, png);
    }
    // Paints into a transparent 100 x 100 canvas, once the picture has landed, and returns it.
    QImage paint(const QString& path, double opacityBefore = 1.0)
    {
        CatPainter cat(path, &settings);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        if (!landed.wait(10000))
            return {};
        return paintWith(cat, opacityBefore);
    }
    QImage paintWith(CatPainter& cat, double opacityBefore = 1.0)
    {
        QImage canvas(100, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setOpacity(opacityBefore);
        cat.paint(&painter, canvas.rect());
        opacityAfter = painter.opacity();
        return canvas;
    }

    QTemporaryDir dir;
    INISettingsObject settings;
    QString picture;
    double opacityAfter = -1;
};

bool isRed(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgba(255, 0, 0, 255);
}

// Where the canvas is not red inside `covered` or not blank outside it (a pixel of slack at its edges), or
// nothing when it is.
QString coverageMismatch(const QImage& canvas, const QRect& covered)
{
    for (int y = 0; y < canvas.height(); y += 3) {
        for (int x = 0; x < canvas.width(); x += 3) {
            const bool inside = covered.adjusted(1, 1, -1, -1).contains(x, y);
            const bool outside = !covered.adjusted(-1, -1, 1, 1).contains(x, y);
            if ((inside && !isRed(canvas, x, y)) || (outside && qAlpha(canvas.pixel(x, y)) != 0))
                return QString("%1,%2").arg(x).arg(y);
        }
    }
    return isRed(canvas, canvas.width() - 1, canvas.height() - 1) ? QString() : QString("the corner");
}

// A transparent canvas of `size` with the cat painted into it.
QImage paintedAt(CatPainter& cat, const QSize& size)
{
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    cat.paint(&painter, canvas.rect());
    return canvas;
}

// Two 1 x 1 frames, red then blue, 100 ms each, looping.
QByteArray redBlueGif()
{
    const QByteArray header = QByteArray::fromHex(
        "4749463839610100010080000"
        "0ff00000000ff21ff0b4e45545343415045322e300301000000");
    const QByteArray frame = QByteArray::fromHex("21f904000a0000002c00000000010001000002");
    return header + frame + QByteArray::fromHex("02440100") + frame + QByteArray::fromHex("024c0100") + "\x3b";
}
}  // namespace

class CatPainterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scaling_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QRect>("covered");
        QTest::newRow("fit keeps a small picture at its size") << QSize(20, 10) << "fit" << QRect(80, 90, 20, 10);
        QTest::newRow("fill enlarges until one side meets") << QSize(20, 10) << "fill" << QRect(0, 50, 100, 50);
        QTest::newRow("stretch fills the viewport") << QSize(20, 10) << "strech" << QRect(0, 0, 100, 100);
        // Scaled on the pool: once it lands, the same as a small picture.
        QTest::newRow("fit shrinks a large picture") << QSize(1000, 500) << "fit" << QRect(0, 50, 100, 50);
        QTest::newRow("fill shrinks a large picture") << QSize(500, 1000) << "fill" << QRect(50, 0, 50, 100);
        QTest::newRow("stretch squeezes a large picture") << QSize(1000, 500) << "strech" << QRect(0, 0, 100, 100);
    }
    void scaling()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, fit);
        QFETCH(QRect, covered);
        PainterFixture f;
        f.writePicture(picture);
        f.settings.set("CatFit", fit);
        CatPainter cat(f.picture, &f.settings);
        QString mismatch = "nothing painted";
        const bool settled = QTest::qWaitFor(
            [&] {
                mismatch = coverageMismatch(f.paintWith(cat), covered);
                return mismatch.isEmpty();
            },
            10000);
        QVERIFY2(settled, qPrintable(mismatch));
    }

    // The scaled frame is kept between paints, but never past a change of how it fits.
    void aChangedFitIsScaledAgain()
    {
        PainterFixture f;
        CatPainter cat(f.picture, &f.settings);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        QVERIFY(landed.wait(10000));
        f.settings.set("CatFit", "strech");
        QVERIFY(isRed(f.paintWith(cat), 1, 1));
        QVERIFY(isRed(f.paintWith(cat), 1, 1));
        f.settings.set("CatFit", "fit");
        const QImage fitted = f.paintWith(cat);
        QCOMPARE(qAlpha(fitted.pixel(1, 1)), 0);
        QVERIFY(isRed(fitted, 90, 95));
    }

    void fitShrinksLargePictures()
    {
        PainterFixture f;
        f.writePicture(QSize(400, 100));
        const QImage canvas = f.paint(f.picture);
        QVERIFY(isRed(canvas, 1, 99));
        QVERIFY(isRed(canvas, 1, 76));
        QCOMPARE(qAlpha(canvas.pixel(1, 73)), 0);
    }

    void opacity_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("alpha");
        QTest::newRow("transparent") << 0 << 0;
        QTest::newRow("half") << 50 << 128;
        QTest::newRow("opaque") << 100 << 255;
    }
    void opacity()
    {
        QFETCH(int, percent);
        QFETCH(int, alpha);
        PainterFixture f;
        f.settings.set("CatOpacity", percent);
        const QImage canvas = f.paint(f.picture, 0.3);
        QVERIFY(qAbs(qAlpha(canvas.pixel(95, 95)) - alpha) <= 1);
        QCOMPARE(f.opacityAfter, 1.0);
    }

    void undecodablePicturePaintsNothing()
    {
        PainterFixture f;
        const QString broken = f.dir.filePath("broken.png");
        writeFixtureFile(broken, "not a picture");
        const QImage canvas = f.paint(broken);
        QCOMPARE(qAlpha(canvas.pixel(99, 99)), 0);
        QCOMPARE(f.opacityAfter, 1.0);
        QCOMPARE(qAlpha(f.paint(f.dir.filePath("missing.png")).pixel(99, 99)), 0);
    }

    void withoutSettingsPaintsFittedAndOpaque()
    {
        PainterFixture f;
        CatPainter cat(f.picture, nullptr);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        QVERIFY(landed.wait(10000));
        QImage canvas(100, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        cat.paint(&painter, canvas.rect());
        painter.end();
        QVERIFY(isRed(canvas, 85, 95));
        QCOMPARE(qAlpha(canvas.pixel(70, 95)), 0);
    }

    // The picture is read on the pool: nothing is painted until it lands, then a repaint is asked for.
    void nothingIsPaintedUntilThePictureLands()
    {
        PainterFixture f;
        std::optional<ThreadPoolBlocker> blocker(std::in_place);
        QVERIFY(blocker->isBlocking());
        CatPainter cat(f.picture, &f.settings);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        QCoreApplication::processEvents();
        QCOMPARE(qAlpha(f.paintWith(cat).pixel(99, 99)), 0);
        QCOMPARE(landed.size(), 0);
        blocker.reset();
        QVERIFY(landed.wait(10000));
        QVERIFY(isRed(f.paintWith(cat), 99, 99));
    }

    // Where the picture is (a pack may list its folder for it) is asked on the pool too.
    void whereThePictureIsIsAskedOnThePool()
    {
        PainterFixture f;
        std::optional<bool> askedOnTheWindowsThread;
        CatPainter cat(
            [&f, &askedOnTheWindowsThread] {
                askedOnTheWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                return f.picture;
            },
            &f.settings);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        QVERIFY(landed.wait(10000));
        QCOMPARE(askedOnTheWindowsThread, std::optional<bool>(false));
        QVERIFY(isRed(f.paintWith(cat), 99, 99));
    }

    // An animated cat plays from memory, frame after frame.
    void animatedPicturesPlay()
    {
        PainterFixture f;
        f.settings.set("CatFit", "strech");
        const QString path = f.dir.filePath("cat.gif");
        writeFixtureFile(path, redBlueGif());
        CatPainter cat(path, &f.settings);
        QSignalSpy frames(&cat, &CatPainter::updateFrame);
        QVERIFY(QTest::qWaitFor([&] { return isRed(f.paintWith(cat), 50, 50); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return f.paintWith(cat).pixel(50, 50) == qRgba(0, 0, 255, 255); }, 10000));
        QVERIFY(frames.size() >= 2);
    }

    // Frames are decoded on the pool one ahead of their turn: with the pool taken, the animation stops after
    // the frame decoded ahead, and goes on once the pool is free again.
    void animatedFramesAreDecodedOnThePool()
    {
        PainterFixture f;
        f.settings.set("CatFit", "strech");
        const QString path = f.dir.filePath("cat.gif");
        writeFixtureFile(path, redBlueGif());
        CatPainter cat(path, &f.settings);
        QVERIFY(QTest::qWaitFor([&] { return isRed(f.paintWith(cat), 50, 50); }, 10000));
        std::optional<ThreadPoolBlocker> blocker(std::in_place);
        QVERIFY(blocker->isBlocking());
        int changes = 0;
        QRgb last = f.paintWith(cat).pixel(50, 50);
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 700) {
            QTest::qWait(20);
            const QRgb now = f.paintWith(cat).pixel(50, 50);
            changes += now != last;
            last = now;
        }
        QVERIFY2(changes <= 1, qPrintable(QString("%1 frames shown with the pool taken").arg(changes)));
        blocker.reset();
        QVERIFY(QTest::qWaitFor([&] { return f.paintWith(cat).pixel(50, 50) != last; }, 10000));
    }

    // A resize paints at many sizes: the large picture is scaled on the pool one size at a time, the sizes
    // asked for meanwhile fold into the newest, and nothing is drawn before the first scale lands.
    void aResizeScalesOneSizeAtATimeAndEndsOnTheLast()
    {
        PainterFixture f;
        f.writePicture(QSize(1024, 1024));
        f.settings.set("CatFit", "strech");
        CatPainter cat(f.picture, &f.settings);
        QSignalSpy landed(&cat, &CatPainter::updateFrame);
        QVERIFY(landed.wait(10000));
        std::optional<ThreadPoolBlocker> blocker(std::in_place);
        QVERIFY(blocker->isBlocking());
        QSize size;
        for (int i = 0; i < 30; ++i) {
            size = QSize(300 + i * 10, 200 + i * 5);
            const QImage canvas = paintedAt(cat, size);
            QVERIFY2(qAlpha(canvas.pixel(size.width() - 1, size.height() - 1)) == 0,
                     qPrintable(QString("scaled to %1 x %2 here").arg(size.width()).arg(size.height())));
        }
        QSignalSpy scaled(&cat, &CatPainter::updateFrame);
        const auto settle = [] {
            const bool idle = QTest::qWaitFor([] { return Platform::workPool()->activeThreadCount() == 0; }, 10000);
            QTest::qWait(50);
            return idle;
        };
        blocker.reset();
        QVERIFY(QTest::qWaitFor([&] { return scaled.size() >= 2; }, 10000));
        QVERIFY(settle());
        // The first size asked for, then the last one.
        QCOMPARE(scaled.size(), 2);
        const QString mismatch = coverageMismatch(paintedAt(cat, size), QRect(QPoint(0, 0), size));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Drawn at the size it was scaled to: no further scale is asked for.
        QVERIFY(settle());
        QCOMPARE(scaled.size(), 2);
    }
};

QUILL_TEST(CatPainterTest)
#include "CatPainterTest.moc"
