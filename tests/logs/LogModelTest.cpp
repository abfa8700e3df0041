/*
 * Exercises a bounded log model through the calls a Qt view would use, checking its rows, levels,
 * overflow state and row signals. Small helpers fill a model and read its rows back as strings, so
 * each test compares plain lists. The fixed cases cover dropping, stopping, clearing and resizing;
 * two broader tests compare the model with a reference, one a std::deque under random operations,
 * the other a second model fed line by line. In each test the capacity is set before lines arrive,
 * except where a later resize is the point.
 */
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <deque>

#include "TestRegistry.h"
#include "logs/LogModel.h"

namespace {
// Reads through index() and data() from row 0 upwards, so a wrong mapping from row to stored line
// shows up as a wrong order.
QStringList rowsOf(const LogModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row)).toString();
    return rows;
}

void appendAll(LogModel& model, const QStringList& lines, MessageLevel level = MessageLevel::Info)
{
    for (const auto& line : lines)
        model.append(level, line);
}
}  // namespace

class LogModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ringKeepsNewestLines()
    {
        LogModel model;
        model.setMaxLines(3);
        appendAll(model, {"a", "b", "c"});
        // Created after the model is full, so the spy counts just the drop that "d" causes.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.append(MessageLevel::Warning, "d");
        QCOMPARE(rowsOf(model), QStringList({"b", "c", "d"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.previousLevel(), MessageLevel::Warning);
        // Each line ends with a newline, the last one included.
        QCOMPARE(model.toPlainText(), QString("b\nc\nd\n"));
        QCOMPARE(model.data(model.index(2), LogModel::LevelRole).toInt(), int(MessageLevel::Warning));
        // With three rows, index 3 is one past the end and must give an invalid QVariant.
        QVERIFY(!model.data(model.index(3)).isValid());
        QVERIFY(!model.isOverFlow());
    }

    void stopOnOverflowEndsWithMessage()
    {
        LogModel model;
        model.setMaxLines(3);
        model.setStopOnOverflow(true);
        model.setOverflowMessage("too long");
        appendAll(model, {"a", "b", "c", "d"});
        // The last of the three rows goes to the message, so two real lines remain and both "c"
        // and "d" are missing. The message also sets previousLevel() to Fatal, although the lines
        // came in as Info.
        QCOMPARE(rowsOf(model), QStringList({"a", "b", "too long"}));
        QCOMPARE(model.previousLevel(), MessageLevel::Fatal);
        QVERIFY(model.isOverFlow());
    }

    void clearRestartsFromEmpty()
    {
        LogModel model;
        model.setMaxLines(2);
        appendAll(model, {"a", "b", "c"});
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        // clear() resets the remembered level too, so a following line cannot inherit one from
        // before.
        QCOMPARE(model.previousLevel(), MessageLevel::Unrecognised);
        appendAll(model, {"x", "y", "z"});
        QCOMPARE(rowsOf(model), QStringList({"y", "z"}));
    }

    void shrinkingWrappedModelKeepsNewest()
    {
        LogModel model;
        model.setMaxLines(3);
        appendAll(model, {"w", "x", "y", "z"});
        // Four lines in a ring of three leave x, y, z with the oldest no longer in the first slot.
        // Shrinking to 2 must drop x, the oldest by age and not by storage position.
        model.setMaxLines(2);
        QCOMPARE(rowsOf(model), QStringList({"y", "z"}));
        model.setMaxLines(5);
        // Growing to 5 must keep y and z in front of the new lines; 2 + 2 stays below 5, so
        // nothing drops.
        appendAll(model, {"1", "2"});
        QCOMPARE(rowsOf(model), QStringList({"y", "z", "1", "2"}));
    }

    // The ring grows as lines come, wraps once full and is rebuilt by a capacity change: whatever the order of
    // those, the model must show the newest lines a plain bounded queue would keep.
    void mixedOperationsMatchABoundedQueue()
    {
        // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
        QRandomGenerator random(2112);
        LogModel model;
        model.setMaxLines(4);
        std::deque<QString> expected;
        int capacity = 4;
        for (int step = 0; step < 2000; ++step) {
            // Rolls 0 to 2 clear, 3 to 7 change the capacity and the other 92 append, so the ring
            // has time to fill and wrap between disturbances.
            const quint32 roll = random.bounded(100u);
            if (roll < 3) {
                model.clear();
                expected.clear();
            } else if (roll < 8) {
                // The upper bound is exclusive: capacities run from 1 to 8.
                capacity = int(random.bounded(1u, 9u));
                model.setMaxLines(capacity);
                while (int(expected.size()) > capacity)
                    expected.pop_front();
            } else {
                // The step number makes each line unique, so a misplaced row cannot pass for the
                // right one.
                const QString line = QString::number(step);
                model.append(MessageLevel::Info, line);
                expected.push_back(line);
                if (int(expected.size()) > capacity)
                    expected.pop_front();
            }
            const QStringList wanted(expected.begin(), expected.end());
            // Comparing after each step stops the test at the first operation that goes wrong.
            QCOMPARE(rowsOf(model), wanted);
        }
    }

    // A burst ends as the same lines appended one by one would, told to views as one drop and one insert.
    void burstMatchesLineByLine_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("stopOnOverflow");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("burst");
        QTest::newRow("fits") << 10 << false << 2 << 5;
        QTest::newRow("fills exactly") << 10 << false << 3 << 7;
        // 8 + 6 = 14 lines in 10 rows: the four oldest must go.
        QTest::newRow("wraps the ring") << 10 << false << 8 << 6;
        // The burst alone overfills the ring: of 11 new lines, "new 7" to "new 10" remain.
        QTest::newRow("longer than the capacity") << 4 << false << 3 << 11;
        // 13 earlier lines leave "old 8" to "old 12"; three new ones push out "old 8" to "old 10".
        QTest::newRow("into a wrapped ring") << 5 << false << 13 << 3;
        QTest::newRow("stops at the overflow") << 10 << true << 6 << 8;
        QTest::newRow("ends on the overflow row") << 10 << true << 6 << 4;
        QTest::newRow("one short of the overflow") << 10 << true << 6 << 3;
        // Six lines have already overflowed a capacity of 4, so the burst must change nothing and
        // insert no row.
        QTest::newRow("after the overflow") << 4 << true << 6 << 3;
    }
    void burstMatchesLineByLine()
    {
        QFETCH(int, capacity);
        QFETCH(bool, stopOnOverflow);
        QFETCH(int, before);
        QFETCH(int, burst);
        LogModel byLine;
        LogModel byBurst;
        for (LogModel* model : {&byLine, &byBurst}) {
            model->setMaxLines(capacity);
            model->setStopOnOverflow(stopOnOverflow);
            model->setOverflowMessage("too long");
            for (int i = 0; i < before; ++i)
                model->append(MessageLevel::Info, QString("old %1").arg(i));
        }
        QList<LogModel::entry> lines;
        // Alternating levels let the LevelRole comparison catch a level stored with the wrong
        // line.
        for (int i = 0; i < burst; ++i)
            lines.append({i % 2 ? MessageLevel::Warning : MessageLevel::Error, QString("new %1").arg(i)});
        for (const LogModel::entry& line : std::as_const(lines))
            byLine.append(line.level, line.line);
        const QStringList rowsBefore = rowsOf(byBurst);
        QSignalSpy inserted(&byBurst, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&byBurst, &QAbstractItemModel::rowsRemoved);
        byBurst.appendLines(lines);

        QCOMPARE(rowsOf(byBurst), rowsOf(byLine));
        for (int row = 0; row < byLine.rowCount(); ++row)
            QCOMPARE(byBurst.data(byBurst.index(row), LogModel::LevelRole),
                     byLine.data(byLine.index(row), LogModel::LevelRole));
        QCOMPARE(byBurst.previousLevel(), byLine.previousLevel());
        QCOMPARE(byBurst.isOverFlow(), byLine.isOverFlow());
        // Compares the contents and not the row count, because a full ring takes new lines without
        // growing.
        const bool grew = rowsOf(byBurst) != rowsBefore;
        QCOMPARE(inserted.count(), grew ? 1 : 0);
        QVERIFY(removed.count() <= 1);
    }

    void capacityIsClampedToOne_data()
    {
        QTest::addColumn<int>("requested");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void capacityIsClampedToOne()
    {
        QFETCH(int, requested);
        LogModel model;
        model.setMaxLines(requested);
        QCOMPARE(model.getMaxLines(), 1);
        // The second line shows that the clamped capacity is really in use: "a" must make way for
        // "b".
        appendAll(model, {"a", "b"});
        QCOMPARE(rowsOf(model), QStringList({"b"}));
    }

    void suspendedModelDropsLines()
    {
        LogModel model;
        model.suspend(true);
        model.append(MessageLevel::Info, "lost");
        // Lines sent while suspended are lost, not queued, so resuming must not bring "lost" back.
        model.suspend(false);
        model.append(MessageLevel::Info, "kept");
        QCOMPARE(rowsOf(model), QStringList({"kept"}));
    }
};

QUILL_TEST(LogModelTest)
#include "LogModelTest.moc"
