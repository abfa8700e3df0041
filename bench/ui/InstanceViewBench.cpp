#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>

#include "ui/framework/ListViewDelegate.h"
#include "ui/instanceview/InstanceView.h"

// The main window's part of a start with 1,000 instances: the instance view gets its model, is shown and paints
// for the first time, then scrolls to the bottom and paints again. The reference is Qt's own QListView in icon
// mode over the same model with the same tile delegate. QUILL_VIEW_RUNS sets the number of runs of each
// (default 9); the figures are medians of interleaved runs.
class InstanceViewBench : public QObject
{
    Q_OBJECT
private:
    static void fill(QStandardItemModel& model, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* item = new QStandardItem(QString("Instance number %1").arg(i));
            item->setData(i % 10 == 0 ? QString() : QString("Pack %1").arg(i % 7), Qt::UserRole);
            model.appendRow(item);
        }
    }

    // Microseconds to the first paint, and to the paint after scrolling to the bottom.
    template <typename View>
    static QPair<qint64, qint64> timeOneView(QStandardItemModel& model, View& view, ListViewDelegate& delegate)
    {
        QElapsedTimer timer;
        timer.start();
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        // Rendering paints synchronously, whether or not the platform has exposed the window yet.
        QPixmap frame = view.grab();
        const qint64 shown = timer.nsecsElapsed() / 1000;
        timer.restart();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        frame = view.grab();
        return {shown, timer.nsecsElapsed() / 1000};
    }

    static qint64 median(QList<qint64> values)
    {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    }

private Q_SLOTS:
    void thousandTilesToFirstPaint()
    {
        const int runs =
            qEnvironmentVariableIsSet("QUILL_VIEW_RUNS") ? qEnvironmentVariableIntValue("QUILL_VIEW_RUNS") : 9;
        QList<qint64> ownShown, ownScrolled, referenceShown, referenceScrolled;
        for (int run = 0; run < std::max(runs, 1); ++run) {
            {
                QStandardItemModel model;
                fill(model, 1000);
                ListViewDelegate delegate;
                InstanceView view;
                const auto [shown, scrolled] = timeOneView(model, view, delegate);
                ownShown.append(shown);
                ownScrolled.append(scrolled);
            }
            {
                QStandardItemModel model;
                fill(model, 1000);
                ListViewDelegate delegate;
                QListView view;
                view.setViewMode(QListView::IconMode);
                view.setWordWrap(true);
                view.setResizeMode(QListView::Adjust);
                const auto [shown, scrolled] = timeOneView(model, view, delegate);
                referenceShown.append(shown);
                referenceScrolled.append(scrolled);
            }
        }
        qInfo(
            "1,000 tiles, medians of %lld runs: to the first paint %lld us (QListView %lld us, ratio %.2f); "
            "scroll to the bottom and paint %lld us (QListView %lld us)",
            qlonglong(ownShown.size()), median(ownShown), median(referenceShown),
            double(median(ownShown)) / double(std::max<qint64>(1, median(referenceShown))), median(ownScrolled),
            median(referenceScrolled));
        QTest::setBenchmarkResult(qreal(median(ownShown)) / 1000.0, QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(InstanceViewBench)
#include "InstanceViewBench.moc"
