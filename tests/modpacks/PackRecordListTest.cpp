/*
 * Checks the shared row handling of PackRecordList through ToyList, a minimal subclass that
 * supplies data() and opens up the calls for appending, replacing and repainting. The tests change
 * the rows, then compare the display texts gathered by names() and the model signals caught by
 * QSignalSpy. Indexes that belong to no current row and repaints of single logos have table-driven
 * tests of their own.
 */
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include "TestRegistry.h"
#include "modpacks/PackRecordList.h"

namespace {
struct ToyPack
{
    QString name;
    QString logo;
};

// A platform's list as little as the shared rows need it: the name as the display text.
class ToyList final : public Modpacks::PackRecordList<ToyPack>
{
public:
    // packAt() gives null for an index that is no row of this list, and the text then names the
    // row asked for, whatever the role.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const ToyPack* pack = packAt(index);
        if (!pack)
            return QString("INVALID INDEX %1").arg(index.row());
        return role == Qt::DisplayRole ? QVariant(pack->name) : QVariant();
    }
    using PackRecordList::appendPacks;
    using PackRecordList::replacePacks;
    // The lambda tells repaintLogo() which logo a row shows; rows whose key equals the arrived one
    // are repainted.
    void logoArrived(const QString& logo)
    {
        repaintLogo(logo, [](const ToyPack& pack) { return pack.logo; });
    }
};

QStringList names(const QAbstractItemModel& model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data().toString();
    return shown;
}
}  // namespace

// The rows every pack list model shares: one column, top level only, rows that come and go, and the repaint
// of the rows whose logo arrived.
class PackRecordListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsComeAndGo()
    {
        ToyList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        list.appendPacks({{"a", "x"}, {"b", "y"}});
        list.appendPacks({});
        list.appendPacks({{"c", "x"}});
        QCOMPARE(names(list), (QStringList{"a", "b", "c"}));
        // Three appends but two signals: appending an empty list announces no rows.
        QCOMPARE(inserted.count(), 2);
        // Argument 1 of rowsInserted is the first new row: after "a" and "b" that is row 2.
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);
        QCOMPARE(list.columnCount(), 1);
        // A row has no children, so asking below one gives 0 rows and 0 columns.
        QCOMPARE(list.rowCount(list.index(0)), 0);
        QCOMPARE(list.columnCount(list.index(0)), 0);
        list.replacePacks({{"d", "z"}});
        QCOMPARE(names(list), QStringList{"d"});
        QCOMPARE(reset.count(), 1);
    }

    void indexesOfNoRowAnswerNothing_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::newRow("kept from before the list shrank") << false;
        QTest::newRow("of another list") << true;
    }
    void indexesOfNoRowAnswerNothing()
    {
        QFETCH(bool, foreign);
        ToyList list;
        list.appendPacks({{"a", "x"}, {"b", "x"}, {"c", "x"}});
        ToyList other;
        other.appendPacks({{"d", "x"}, {"e", "x"}, {"f", "x"}});
        // Row 0 of the other list is a row this one has too.
        const QModelIndex asked = foreign ? other.index(0) : list.index(2);
        // Leaves row 0 alone, so the kept index to row 2 now points past the end, while the
        // foreign index to row 0 has a row number that exists here but belongs to another model.
        list.replacePacks({{"a", "x"}});
        QCOMPARE(list.data(asked, Qt::DisplayRole).toString(), QString("INVALID INDEX %1").arg(asked.row()));
        QCOMPARE(list.data(QModelIndex(), Qt::DisplayRole).toString(), QString("INVALID INDEX -1"));
    }

    void onlyRowsOfTheArrivedLogoRepaint_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("two rows share it") << "x" << QList<int>{0, 2};
        QTest::newRow("one row") << "y" << QList<int>{1};
        QTest::newRow("no row") << "w" << QList<int>{};
    }
    void onlyRowsOfTheArrivedLogoRepaint()
    {
        QFETCH(QString, logo);
        QFETCH(QList<int>, rows);
        ToyList list;
        list.appendPacks({{"a", "x"}, {"b", "y"}, {"c", "x"}});
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.logoArrived(logo);
        QList<int> repainted;
        for (const QList<QVariant>& signal : changed) {
            // Each signal covers a single row. One range from 0 to 2 for logo "x" would also
            // repaint row 1, which shows "y".
            QCOMPARE(signal.at(0).toModelIndex(), signal.at(1).toModelIndex());
            // A new logo changes just the decoration, so views need not fetch the texts again.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{Qt::DecorationRole});
            repainted << signal.at(0).toModelIndex().row();
        }
        QCOMPARE(repainted, rows);
    }
};

QUILL_TEST(PackRecordListTest)
#include "PackRecordListTest.moc"
