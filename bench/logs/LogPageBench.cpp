/*
 * Two zero-interval timers share the GUI thread's event loop: one appends a chunk of lines to the
 * model, the other notes how long it waited since its own last turn. The lines pass from the model
 * through the colouring proxy to a shown view, so the wait covers appending and whatever the view
 * does in between. The stall is only printed; the checks concern where the view ends up.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "logs/LogModel.h"
#include "support/TurnUntil.h"
#include "ui/logs/LogFormatProxyModel.h"
#include "ui/logs/LogView.h"
#include "ui/themes/LogColors.h"

// A chatty game feeding the log page: 200,000 lines arrive in chunks, as the game's output is read, while
// the view follows the bottom. Reports the longest time the event loop could not turn.
class LogPageBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followingTwoHundredThousandLines_data()
    {
        QTest::addColumn<int>("linesPerChunk");
        QTest::newRow("chunks of 50 lines") << 50;
        QTest::newRow("chunks of 1000 lines") << 1000;
    }
    void followingTwoHundredThousandLines()
    {
        QFETCH(int, linesPerChunk);
        constexpr int totalLines = 200000;
        LogColors colors;
        colors.foreground[MessageLevel::Warning] = QColor(Qt::darkYellow);
        colors.foreground[MessageLevel::Error] = QColor(Qt::red);
        LogModel model;
        // Half of totalLines, so the run goes on well past the limit.
        model.setMaxLines(100000);
        LogFormatProxyModel proxy;
        proxy.setColors(&colors);
        proxy.setFont(QFont("Monospace", 10));
        proxy.setSourceModel(&model);
        LogView view;
        view.resize(900, 600);
        view.setModel(&proxy);
        view.show();

        int sent = 0;
        qint64 longestStallMs = 0;
        QElapsedTimer clock;
        clock.start();
        // Starts level with the clock, so the first gap counts from the clock's start to the first
        // beat.
        qint64 lastBeat = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longestStallMs = std::max(longestStallMs, now - lastBeat);
            lastBeat = now;
        });
        QTimer feeder;
        feeder.setInterval(0);
        connect(&feeder, &QTimer::timeout, this, [&] {
            // `sent` lives on between ticks: chunks of 50 need 4,000 ticks, chunks of 1000 need
            // 200.
            for (int i = 0; i < linesPerChunk && sent < totalLines; ++i, ++sent) {
                const MessageLevel level = sent % 50 == 0 ? MessageLevel::Warning : MessageLevel::Info;
                model.append(level, QString("[12:00:%1] [Render thread/INFO]: line %2 of the game's chatter")
                                        .arg(sent % 60, 2, 10, QChar('0'))
                                        .arg(sent));
            }
            if (sent >= totalLines)
                feeder.stop();
        });
        heartbeat.start();
        feeder.start();
        // Timed to the view's end: the last line shown (the block after it is empty); where it stands is checked after.
        const auto caughtUp = [&] {
            const QString last = QString("line %1 of").arg(totalLines - 1);
            return !feeder.isActive() && view.document()->lastBlock().previous().text().contains(last);
        };
        QVERIFY(turnUntil([&] { return !feeder.isActive(); }, 600000, 1));
        // The view gets a much shorter limit of its own, so one lagging far behind the feeder
        // fails here.
        QVERIFY(turnUntil(caughtUp, 5000, 1));
        const qint64 total = clock.elapsed();
        QVERIFY(view.following());
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        // Beyond one block a row, this allows the empty last block and up to DroppedBlockBatch
        // more.
        QVERIFY(view.document()->blockCount() <= model.rowCount() + 1 + LogView::DroppedBlockBatch);
        qInfo().noquote() << QString("%1 lines in chunks of %2: %3 ms in all, longest event-loop stall %4 ms")
                                 .arg(totalLines)
                                 .arg(linesPerChunk)
                                 .arg(total)
                                 .arg(longestStallMs);
    }
};

QTEST_MAIN(LogPageBench)
#include "LogPageBench.moc"
