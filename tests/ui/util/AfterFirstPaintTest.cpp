/*
 * Checks that AfterFirstPaint::run holds its work back until the widget has painted, does it once,
 * and drops it when the widget is deleted first. An event filter notes how far the work had got at
 * the first paint, and the tests turn the event loop themselves to tell one turn from the next.
 */
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "TestRegistry.h"
#include "ui/util/AfterFirstPaint.h"

namespace {
// Counts the widget's paints and what the work had done by the first of them.
class PaintCount final : public QObject
{
public:
    // The widget owns the filter as its child. The count is held by reference, so the filter reads
    // its value at the moment of the paint.
    explicit PaintCount(QWidget* widget, const int& runs) : QObject(widget), m_runs(runs)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // The increment is reached for paint events alone, and the old value is 0 just once, so
        // later paints leave the noted count as it was.
        if (event->type() == QEvent::Paint && paints++ == 0)
            runsAtFirstPaint = m_runs;
        return false;
    }

    int paints = 0;
    // -1 means no paint was seen, as distinct from a paint before any work.
    int runsAtFirstPaint = -1;

private:
    const int& m_runs;
};
}  // namespace

class AfterFirstPaintTest : public QObject
{
    Q_OBJECT
private slots:
    void workRunsOnceOnTheTurnAfterTheFirstPaint()
    {
        QWidget widget;
        widget.resize(200, 100);
        int runs = 0;
        auto* paints = new PaintCount(&widget, runs);
        AfterFirstPaint::run(&widget, [&runs] { ++runs; });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);

        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_VERIFY_WITH_TIMEOUT(runs == 1, 5000);
        QCOMPARE(paints->runsAtFirstPaint, 0);

        widget.repaint();
        QCoreApplication::processEvents();
        QVERIFY(paints->paints >= 2);
        QCOMPARE(runs, 1);
    }

    void aWidgetThatGoesAfterItsPaintDropsTheWork()
    {
        auto* widget = new QWidget;
        widget->resize(200, 100);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        int runs = 0;
        AfterFirstPaint::run(widget, [&runs] { ++runs; });
        // Painted now, inside this turn; the work would come on the next.
        widget->repaint();
        delete widget;
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

QUILL_TEST(AfterFirstPaintTest)
#include "AfterFirstPaintTest.moc"
