#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <thread>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Fills a window-sized picture the way a widget's background is painted: Qt splits it across its own pool and
// waits for the parts.
void paintAWindow()
{
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 40, 50, 200));
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 1600, 1000));
}
}  // namespace

class WorkPoolTest : public QObject
{
    Q_OBJECT
private slots:
    // Every work thread held and more work queued behind them: a paint still ends at once.
    void aPaintDoesNotWaitForQueuedWork()
    {
        QVERIFY(Platform::workPool() != QThreadPool::globalInstance());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        for (int i = 0; i < 50; ++i)
            PoolHandOff::startDetached(Platform::workPool(), [] {});
        // Were the paint's parts queued behind the held work, it would end only once this lets the work go.
        std::thread letGo([&blocker] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            blocker.release();
        });
        QElapsedTimer painting;
        painting.start();
        paintAWindow();
        const qint64 paintedMs = painting.elapsed();
        letGo.join();
        QVERIFY2(paintedMs < 1500, qPrintable(QString::number(paintedMs)));
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }
};

QUILL_TEST(WorkPoolTest)
#include "WorkPoolTest.moc"
