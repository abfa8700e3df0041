/*
 * Checks mergeRows, which turns one list of keys into another through remove, insert and change
 * callbacks. The first slot plays the steps on a copy of the old rows and compares the outcome
 * with the new ones; the second checks that lists it cannot merge are refused before any step is
 * made.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/RowMerge.h"

class RowMergeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The steps, played on the rows shown, end at the new rows, and the rows both hold are changed, never removed.
    void stepsReachTheNewRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // The two counts are calls, not rows: three rows inserted side by side count as one
        // insertion.
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("insertions");
        QTest::newRow("first rows") << QStringList{} << QStringList{"a", "b", "c"} << 0 << 1;
        QTest::newRow("all gone") << QStringList{"a", "b"} << QStringList{} << 1 << 0;
        QTest::newRow("same") << QStringList{"a", "b"} << QStringList{"a", "b"} << 0 << 0;
        QTest::newRow("one between") << QStringList{"a", "c"} << QStringList{"a", "b", "c"} << 0 << 1;
        // Only "b" and "f" are kept. The runs "d, e" and "h" go in two removals, and "a", "c" and
        // "g, i" come in three insertions.
        QTest::newRow("ends and middle") << QStringList{"b", "d", "e", "f", "h"}
                                         << QStringList{"a", "b", "c", "f", "g", "i"} << 2 << 3;
        QTest::newRow("none kept") << QStringList{"a", "b"} << QStringList{"c", "d"} << 1 << 1;
    }
    void stepsReachTheNewRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QStringList rows = before;
        QSet<QString> changed;
        int removals = 0;
        int insertions = 0;
        const bool merged = mergeRows(
            before, after,
            [&](int first, int last) {
                QVERIFY(first <= last);
                // Both ends are included, hence the + 1. The step is applied at once because later
                // row numbers count on the rows as the earlier steps left them.
                rows.remove(first, last - first + 1);
                ++removals;
            },
            [&](int row, int from, int to) {
                // from and to are places in the new list, while row is a place in the rows as they
                // stand at this moment.
                QVERIFY(from <= to);
                for (int i = from; i <= to; ++i)
                    rows.insert(row + i - from, after.at(i));
                ++insertions;
            },
            [&](int row, int from) {
                // By the time a change is reported, the kept row already has to be found at the
                // given place.
                QCOMPARE(rows.at(row), after.at(from));
                changed.insert(rows.at(row));
            });
        QVERIFY(merged);
        QCOMPARE(rows, after);
        const QSet<QString> both =
            QSet<QString>(before.begin(), before.end()) & QSet<QString>(after.begin(), after.end());
        // Each kept key has to be reported as changed, even when both lists are the same, since
        // its contents may differ while its key does not.
        QCOMPARE(changed, both);
        // Runs of rows come and go in one step each.
        QTEST(removals, "removals");
        // QTEST compares the counter with the column of that name in the current table row.
        QTEST(insertions, "insertions");
    }

    // Rows that swapped places, or keys held twice, are left to a reset.
    void refusesWhatItCannotKeep_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("swapped") << QStringList{"a", "b"} << QStringList{"b", "a"};
        QTest::newRow("twice before") << QStringList{"a", "a"} << QStringList{"a"};
        QTest::newRow("twice after") << QStringList{"a"} << QStringList{"a", "a"};
    }
    void refusesWhatItCannotKeep()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        int steps = 0;
        // Taking any number of arguments lets one lambda serve as all three callbacks.
        const auto count = [&](auto...) { ++steps; };
        QVERIFY(!mergeRows(before, after, count, count, count));
        // A refusal has to come before the first callback; otherwise the caller's rows would be
        // left half changed.
        QCOMPARE(steps, 0);
    }
};

QUILL_TEST(RowMergeTest)
#include "RowMergeTest.moc"
