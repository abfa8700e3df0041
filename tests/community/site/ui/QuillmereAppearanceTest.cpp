/*
 * Checks that style sheets take their colours from the application palette, and that the wordmark
 * is painted whole, at the right size and without waiting for Qt's thread pool. The palette
 * belongs to the whole application, so the tests that change it hold a PaletteGuard, which puts
 * the old one back. The wordmark tests render into a transparent image and read the alpha of its
 * pixels.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "TestRegistry.h"
#include "community/site/ui/QuillmereAppearance.h"
#include "community/site/ui/QuillmereWordmark.h"

namespace {
const QString feedTemplate =
    "QLabel#feedStatus, QLabel#postAuthor {color:@muted; font-size:12px;}QTextBrowser "
    "{background:@surface; color:@text;}";

// Starts from the current palette and changes two roles only, the ones whose lightness the tests
// set against each other.
QPalette paletteWith(const QColor& window, const QColor& text)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// Counts the style sheets a widget is given.
struct StyleChanges final : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to the widget, which still has to restyle itself.
        return false;
    }
};

// Restores the application palette when a test ends.
struct PaletteGuard
{
    QPalette saved = QApplication::palette();
    ~PaletteGuard() { QApplication::setPalette(saved); }
};
}  // namespace

class QuillmereAppearanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colorsFollowThePalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("light") << QColor(Qt::white) << QColor(0x20, 0x20, 0x20)
                               << "QLabel#feedStatus, QLabel#postAuthor {color:#57606a; font-size:12px;}QTextBrowser "
                                  "{background:#ffffff; color:#1f2328;}";
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(Qt::white)
                              << "QLabel#feedStatus, QLabel#postAuthor {color:#b0bccb; font-size:12px;}QTextBrowser "
                                 "{background:#1c2026; color:#ebeff4;}";
        // With window and text equally light the light colours are chosen; the dark ones need a
        // window darker than its text.
        QTest::newRow("equal lightness is light")
            << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80)
            << "QLabel#feedStatus, QLabel#postAuthor {color:#57606a; font-size:12px;}QTextBrowser "
               "{background:#ffffff; color:#1f2328;}";
    }
    void colorsFollowThePalette()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QString, expected);
        // Made before the palette is changed, so that it saves the old one. Its destructor also
        // runs when a failed check leaves the method early.
        PaletteGuard guard;
        QApplication::setPalette(paletteWith(window, text));
        QCOMPARE(QuillmereAppearance::colors(feedTemplate), expected);
        // Only a known token followed by a semicolon is replaced; longer tokens keep their own value.
        QCOMPARE(QuillmereAppearance::colors("a{color:@text} b{color:@nope;} c{color:@greenText;}"),
                 QString("a{color:@text} b{color:@nope;} c{color:%1;}")
                     .arg(expected.contains("#ffffff") ? "#1a7f37" : "#86db9f"));
    }

    void applySetsTheSheetOncePerSwitch()
    {
        PaletteGuard guard;
        QApplication::setPalette(paletteWith(Qt::white, Qt::black));
        QLabel label;
        StyleChanges changes;
        label.installEventFilter(&changes);
        int callbacks = 0;
        // The watcher runs its callback once on creation, and that first run gives the label its
        // sheet.
        new QuillmereAppearance::PaletteWatcher(&label, [&] {
            ++callbacks;
            QuillmereAppearance::apply(&label, "QLabel {color:@text;}");
        });
        QCOMPARE(callbacks, 1);
        QCOMPARE(label.styleSheet(), QString("QLabel {color:#1f2328;}"));
        // Kept as a baseline: the first sheet may bring more than one style change, so the checks
        // below look only at the growth from here.
        const int afterFirst = changes.count;
        QVERIFY(afterFirst >= 1);

        // Another light palette: the callback runs from the event loop, and sets nothing.
        QApplication::setPalette(paletteWith(QColor(0xf0, 0xf0, 0xf0), Qt::black));
        QCOMPARE(callbacks, 1);
        QTRY_COMPARE(callbacks, 2);
        QCOMPARE(changes.count, afterFirst);

        // A black window under white text switches from light to dark, so the finished sheet
        // differs and is set one more time.
        QApplication::setPalette(paletteWith(Qt::black, Qt::white));
        QTRY_COMPARE(callbacks, 3);
        QCOMPARE(label.styleSheet(), QString("QLabel {color:#ebeff4;}"));
        QCOMPARE(changes.count, afterFirst + 1);
    }

    void wordmarkKeepsTheImageProportions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("200") << 200 << 34;
        QTest::newRow("180") << 180 << 30;
    }
    void wordmarkKeepsTheImageProportions()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QuillmereWordmark wordmark(nullptr, width);
        QCOMPARE(wordmark.size(), QSize(width, height));
        QCOMPARE(wordmark.minimumSize(), wordmark.maximumSize());
        QCOMPARE(wordmark.accessibleName(), QString("Quillmere"));
        QImage painted(wordmark.size(), QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, whose opaque pixels would make the
        // check below pass even if the wordmark painted nothing.
        wordmark.render(&painted, {}, {}, QWidget::DrawChildren);
        bool anything = false;
        for (int y = 0; y < painted.height() && !anything; ++y)
            for (int x = 0; x < painted.width() && !anything; ++x)
                anything = qAlpha(painted.pixel(x, y)) != 0;
        QVERIFY(anything);
    }

    // The picture is scaled once for each size it is painted at: a wordmark whose size changes shows the whole
    // picture at the new size.
    void wordmarkShowsTheWholePictureAtEachSize()
    {
        const QImage picture(":/quillmere/wordmark.png");
        QVERIFY(!picture.isNull());
        QuillmereWordmark wordmark(nullptr, 200);
        // The size first grows, then shrinks below where it began, so a scaled copy kept from an
        // earlier size would show in both directions.
        for (const QSize size : {QSize(200, 34), QSize(400, 67), QSize(100, 17)}) {
            wordmark.setFixedSize(size);
            QImage painted(size, QImage::Format_ARGB32);
            painted.fill(Qt::transparent);
            wordmark.render(&painted, {}, {}, QWidget::DrawChildren);
            const QImage expected = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_ARGB32);
            int differing = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differing += std::abs(qAlpha(painted.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 64;
            // Fewer than one pixel in fifty may differ: 200 by 34 is 6800 pixels, so 135 pass and
            // 136 fail. A pixel counts only when its alpha is more than 64 off, which leaves room
            // for small differences in smoothing.
            QVERIFY2(differing * 50 < size.width() * size.height(),
                     qPrintable(QString("%1 of %2 pixels differ at %3x%4")
                                    .arg(differing)
                                    .arg(size.width() * size.height())
                                    .arg(size.width())
                                    .arg(size.height())));
        }
    }

    // Decoded ahead, the picture is scaled by the paint itself, small enough that Qt keeps the scale on the
    // painting thread: with every thread of Qt's pool busy the paint does not wait for one.
    void aWordmarkPaintsWithoutThePool()
    {
        QuillmereWordmark::decodeAhead();
        QuillmereWordmark wordmark(nullptr, 200);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // Each task holds its own copy of these pointers, so the semaphores outlive this method if
        // a failed check leaves it while tasks still wait.
        auto busy = std::make_shared<QSemaphore>();
        auto gate = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i)
            pool->start([busy, gate] {
                busy->release();
                gate->acquire();
            });
        // A task releases busy once it runs, so getting as many as there are threads proves that
        // the whole pool is taken.
        QVERIFY(busy->tryAcquire(threads, 5000));
        // The pool goes free after two seconds in any case, so that a paint that waits for it ends.
        auto painted = std::make_shared<QSemaphore>();
        // Opens the gate with one release per blocked task. A paint that needed the pool would go
        // on only after the two seconds and so miss the limit of 1000 ms below.
        std::thread freeing([painted, gate, threads] {
            painted->tryAcquire(1, 2000);
            gate->release(threads);
        });
        QImage target(wordmark.size(), QImage::Format_ARGB32);
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        wordmark.render(&target, {}, {}, QWidget::DrawChildren);
        const qint64 elapsed = timer.elapsed();
        painted->release();
        // Joined before any check can return, because destroying a std::thread that is still
        // joinable ends the program.
        freeing.join();
        QVERIFY(pool->waitForDone(5000));
        QVERIFY2(elapsed < 1000, qPrintable(QString("the paint took %1 ms").arg(elapsed)));
    }
};

QUILL_TEST(QuillmereAppearanceTest)
#include "QuillmereAppearanceTest.moc"
