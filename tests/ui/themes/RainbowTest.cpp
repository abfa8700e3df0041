/*
 * Checks the colour arithmetic of Rainbow and the KHCY conversion beneath it, by comparing results
 * with known values or with an ordering of lumas. Qt Test runs a slot with a matching _data slot
 * once per row, and the column names there must equal the names given to QFETCH. No state is
 * shared between the slots, so their order doesn't matter. Exact comparisons are used where an
 * input should come back untouched, and a tolerance of one 8-bit step where rounding may
 * intervene.
 */
#include <QTest>

#include "TestRegistry.h"
#include "ui/themes/KHCY.h"
#include "ui/themes/Rainbow.h"

class RainbowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lumaAndContrast_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("lumaA");
        QTest::addColumn<double>("contrast");
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 1.0 << 21.0;
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 0.0 << 21.0;
        // The luma of -1.0 can't occur; it tells the test to skip the luma check and compare the
        // contrast alone.
        QTest::newRow("same colour") << QColor(40, 90, 200) << QColor(40, 90, 200) << -1.0 << 1.0;
        // fromRgbF keeps components outside 0 to 1 as extended RGB, so 1.5 really reaches the luma
        // code. Unclamped, the luma would pass 1.0 and the contrast 21, which is (1.0 + 0.05) /
        // (0.0 + 0.05).
        QTest::newRow("extended white is clamped")
            << QColor::fromRgbF(1.5f, 1.2f, 2.0f) << QColor(Qt::black) << 1.0 << 21.0;
        QTest::newRow("extended black is clamped")
            << QColor::fromRgbF(-0.5f, -1.f, -0.2f) << QColor(Qt::white) << 0.0 << 21.0;
    }
    void lumaAndContrast()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, lumaA);
        QFETCH(double, contrast);
        if (lumaA >= 0)
            QCOMPARE(Rainbow::luma(a), lumaA);
        QCOMPARE(Rainbow::contrastRatio(a, b), contrast);
        // The ratio must not depend on which colour is the lighter one, hence the swapped
        // arguments.
        QCOMPARE(Rainbow::contrastRatio(b, a), contrast);
    }

    void mixEnds()
    {
        const QColor c1 = QColor::fromHsv(30, 100, 200);  // another colour specification than c2
        const QColor c2(10, 20, 30);
        QCOMPARE(Rainbow::mix(c1, c2, 0), c1);
        // The first colour must be returned as it is: a trip through RGB would change its
        // specification.
        QCOMPARE(Rainbow::mix(c1, c2, 0).spec(), QColor::Hsv);
        QCOMPARE(Rainbow::mix(c1, c2, -1), c1);
        // NaN fails every ordered comparison, so a plain "bias <= 0" test would not catch it.
        QCOMPARE(Rainbow::mix(c1, c2, qQNaN()), c1);
        QCOMPARE(Rainbow::mix(c1, c2, 1), c2);
        QCOMPARE(Rainbow::mix(c1, c2, 7), c2);

        const QColor grey = Rainbow::mix(Qt::black, Qt::white, 0.5);
        QCOMPARE(grey.red(), 128);
        QCOMPARE(grey.green(), 128);
        QCOMPARE(grey.blue(), 128);
        QCOMPARE(grey.alpha(), 255);

        const QColor halfAlpha = Rainbow::mix(QColor(0, 0, 0, 0), QColor(255, 255, 255, 255), 0.25);
        // Alpha is mixed as well: 0.25 * 255 = 63.75, rounded to 64.
        QCOMPARE(halfAlpha.alpha(), 64);
    }

    void tintEnds()
    {
        const QColor base(250, 250, 250);
        const QColor color(200, 0, 0);
        QCOMPARE(Rainbow::tint(base, color, 0), base);
        QCOMPARE(Rainbow::tint(base, color, -2), base);
        QCOMPARE(Rainbow::tint(base, color, 1), color);
        // Half way the result lies between the two: redder than the base, lighter than the colour.
        const QColor half = Rainbow::tint(base, color, 0.5);
        QVERIFY(half.green() < base.green());
        QVERIFY(Rainbow::luma(half) > Rainbow::luma(color));
        QVERIFY(Rainbow::contrastRatio(half, base) > 1.0);
    }

    void greyRoundTrip_data()
    {
        QTest::addColumn<int>("level");
        for (int level : {0, 1, 17, 128, 200, 254, 255})
            QTest::addRow("grey %d", level) << level;
    }
    void greyRoundTrip()
    {
        QFETCH(int, level);
        const KHCY khcy(QColor(level, level, level));
        // QCOMPARE's fuzzy comparison leaves no slack against 0.0, so a grey needs a hue and
        // chroma of exactly zero.
        QCOMPARE(khcy.h, 0.0);
        QCOMPARE(khcy.c, 0.0);
        const QColor back = khcy.qColor();
        QVERIFY(qAbs(back.red() - level) <= 1);
        QVERIFY(qAbs(back.green() - level) <= 1);
        QVERIFY(qAbs(back.blue() - level) <= 1);
    }

    void colourRoundTrip_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::newRow("red") << QColor(255, 0, 0);
        // Red is the largest channel and green minus blue is 10 - 60 = -50, so the hue starts
        // below zero and has to survive the way back.
        QTest::newRow("red with more blue than green: negative hue") << QColor(220, 10, 60);
        QTest::newRow("green") << QColor(20, 200, 40);
        QTest::newRow("blue") << QColor(10, 30, 240);
        QTest::newRow("theme highlight") << QColor(137, 207, 84);
        QTest::newRow("link") << QColor(37, 137, 164);
    }
    void colourRoundTrip()
    {
        QFETCH(QColor, color);
        const QColor back = KHCY(color).qColor();
        QVERIFY2(qAbs(back.red() - color.red()) <= 1 && qAbs(back.green() - color.green()) <= 1 &&
                     qAbs(back.blue() - color.blue()) <= 1,
                 qPrintable(back.name() + " != " + color.name()));
    }

    void lightenDarkenShade()
    {
        const QColor mid(100, 120, 140);
        QVERIFY(Rainbow::luma(Rainbow::lighten(mid, 0.5)) > Rainbow::luma(mid));
        QVERIFY(Rainbow::luma(Rainbow::darken(mid, 0.5)) < Rainbow::luma(mid));
        // Comparing names looks at the 8-bit channels only, leaving out the colour specification
        // and finer precision.
        QCOMPARE(Rainbow::lighten(mid, 1.0).name(), QString("#ffffff"));
        QCOMPARE(Rainbow::darken(mid, 1.0).name(), QString("#000000"));
        QVERIFY(Rainbow::luma(Rainbow::shade(mid, 0.2)) > Rainbow::luma(mid));
        QCOMPARE(Rainbow::shade(mid, -1.0).name(), QString("#000000"));
    }

    void getHcyNeedsAllPointers()
    {
        // -5 marks a value as unwritten: one missing luma pointer must leave the other three
        // outputs alone.
        double h = -5, c = -5, y = -5, a = -5;
        Rainbow::getHcy(Qt::white, &h, &c, nullptr, &a);
        QCOMPARE(h, -5.0);
        QCOMPARE(c, -5.0);
        QCOMPARE(a, -5.0);
        Rainbow::getHcy(QColor(255, 255, 255, 0), &h, &c, &y, &a);
        QCOMPARE(y, 1.0);
        QCOMPARE(c, 0.0);
        QCOMPARE(a, 0.0);
        Rainbow::getHcy(Qt::black, &h, &c, &y);  // no alpha pointer: still fine
        QCOMPARE(y, 0.0);
    }

    void overlay()
    {
        // An opaque paint replaces the base entirely, including its alpha of 10.
        QCOMPARE(Rainbow::overlayColors(QColor(0, 0, 255, 10), QColor(255, 0, 0, 255)), QColor(255, 0, 0));
        const QColor half = Rainbow::overlayColors(Qt::black, QColor(255, 255, 255, 128));
        QVERIFY(qAbs(half.red() - 128) <= 1);
        QCOMPARE(half.alpha(), 255);
        // The Destination mode keeps the base and ignores the paint, which shows that the mode
        // argument is honoured.
        QCOMPARE(Rainbow::overlayColors(Qt::white, Qt::red, QPainter::CompositionMode_Destination), QColor(Qt::white));
    }
};

QUILL_TEST(RainbowTest)
#include "RainbowTest.moc"
