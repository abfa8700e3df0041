#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <deque>

#include "TestRegistry.h"
#include "logs/LogModel.h"

namespace {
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
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.append(MessageLevel::Warning, "d");
        QCOMPARE(rowsOf(model), QStringList({"b", "c", "d"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.previousLevel(), MessageLevel::Warning);
        QCOMPARE(model.toPlainText(), QString("b\nc\nd\n"));
        QCOMPARE(model.data(model.index(2), LogModel::LevelRole).toInt(), int(MessageLevel::Warning));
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
        QCOMPARE(model.previousLevel(), MessageLevel::Unrecognised);
        appendAll(model, {"x", "y", "z"});
        QCOMPARE(rowsOf(model), QStringList({"y", "z"}));
    }

    void shrinkingWrappedModelKeepsNewest()
    {
        LogModel model;
        model.setMaxLines(3);
        appendAll(model, {"w", "x", "y", "z"});
        model.setMaxLines(2);
        QCOMPARE(rowsOf(model), QStringList({"y", "z"}));
        model.setMaxLines(5);
        appendAll(model, {"1", "2"});
        QCOMPARE(rowsOf(model), QStringList({"y", "z", "1", "2"}));
    }

    // The ring grows as lines come, wraps once full and is rebuilt by a capacity change: whatever the order of
    // those, the model must show the newest lines a plain bounded queue would keep.
    void mixedOperationsMatchABoundedQueue()
    {
        QRandomGenerator random(2112);
        LogModel model;
        model.setMaxLines(4);
        std::deque<QString> expected;
        int capacity = 4;
        for (int step = 0; step < 2000; ++step) {
            const quint32 roll = random.bounded(100u);
            if (roll < 3) {
                model.clear();
                expected.clear();
            } else if (roll < 8) {
                capacity = int(random.bounded(1u, 9u));
                model.setMaxLines(capacity);
                while (int(expected.size()) > capacity)
                    expected.pop_front();
            } else {
                const QString line = QString::number(step);
                model.append(MessageLevel::Info, line);
                expected.push_back(line);
                if (int(expected.size()) > capacity)
                    expected.pop_front();
            }
            const QStringList wanted(expected.begin(), expected.end());
            QCOMPARE(rowsOf(model), wanted);
        }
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
        appendAll(model, {"a", "b"});
        QCOMPARE(rowsOf(model), QStringList({"b"}));
    }

    void suspendedModelDropsLines()
    {
        LogModel model;
        model.suspend(true);
        model.append(MessageLevel::Info, "lost");
        model.suspend(false);
        model.append(MessageLevel::Info, "kept");
        QCOMPARE(rowsOf(model), QStringList({"kept"}));
    }
};

QUILL_TEST(LogModelTest)
#include "LogModelTest.moc"
