/*
 * Checks the size calculation of ScreenFit through a data table and its resizing of a real widget
 * on the primary screen. Where the wanted size is too big, the expected result leaves 16 px of
 * width and 48 px of height for the window frame.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "TestRegistry.h"
#include "ui/framework/ScreenFit.h"

class ScreenFitTest : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("result");
        QTest::newRow("room enough") << QSize(760, 700) << QRect(0, 0, 1920, 1040) << QSize(760, 700);
        // 1366 x 768 with a 40 px panel: the frame's title bar and borders must fit as well.
        QTest::newRow("small laptop screen") << QSize(760, 700) << QRect(0, 40, 1366, 728) << QSize(760, 680);
        // Each side is cut by itself: 800 - 16 = 784 and 600 - 48 = 552.
        QTest::newRow("both ways too big") << QSize(2000, 2000) << QRect(0, 0, 800, 600) << QSize(784, 552);
        QTest::newRow("no screen known") << QSize(760, 700) << QRect() << QSize(760, 700);
    }
    void fitted()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, available);
        QFETCH(QSize, result);
        QCOMPARE(ScreenFit::fitted(wanted, available), result);
    }

    // A window whose minimum the screen cannot hold still opens whole on it.
    void resizeToFitLowersAMinimumTheScreenCannotHold()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        // The minimum starts 200 px taller than the screen area. QWidget::resize() does not go
        // below a minimum, so it has to come down for the window to fit.
        window.setMinimumSize(300, available.height() + 200);
        ScreenFit::resizeToFit(&window, QSize(400, available.height() + 400));
        QCOMPARE(window.size(), QSize(400, available.height() - 48));
        QCOMPARE(window.minimumSize(), QSize(300, available.height() - 48));
    }
};

QUILL_TEST(ScreenFitTest)
#include "ScreenFitTest.moc"
