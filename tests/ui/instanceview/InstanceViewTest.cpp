/*
 * Drives the grouped instance view as a user would and compares tile rectangles, hit tests,
 * selection and signals with the expected layout. ViewFixture fills a model with names and groups,
 * attaches the delegate and shows the view at a chosen size. Layout is lazy: a model change or a
 * resize may leave it pending, and the view's own queries bring it up to date, while values read
 * straight from a VisualGroup do not. Rectangles and mouse points are in viewport coordinates,
 * group positions in content coordinates, so the scroll value lies between them. The default width
 * of 535 gives five tiles per row, which most row numbers below rely on.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QIconEngine>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>

#include "TestRegistry.h"
#include "ui/framework/ListViewDelegate.h"
#include "ui/instanceview/InstanceView.h"

namespace {
using Tiles = QList<QPair<QString, QString>>;

// A grouped view over named tiles: each entry is a name and its group ("" for none).
struct ViewFixture
{
    // The collapse query has to be in place before setModel(): a group is asked about when it
    // first appears, and a query set later would miss the initial groups.
    explicit ViewFixture(const QList<QPair<QString, QString>>& tiles,
                         int width = 535,
                         InstanceView::CollapseQuery query = {})
    {
        view.setCollapseQuery(std::move(query));
        for (const auto& [name, group] : tiles) {
            auto* item = new QStandardItem(name);
            // The view takes a tile's group from this role; an empty string puts the tile into the
            // group without a name.
            item->setData(group, Qt::UserRole);
            model.appendRow(item);
        }
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(width, 600);
        view.show();
    }

    QModelIndex tile(int row) const { return model.index(row, 0); }
    QStringList groupTitles() const
    {
        QStringList titles;
        for (const VisualGroup* group : view.groups())
            titles << group->text;
        return titles;
    }
    // A viewport point inside the header's toggle area of the named group.
    QPoint headerPoint(const QString& group)
    {
        view.groupNameAt(QPoint());  // runs a pending layout
        // verticalPosition() counts from the top of the content; subtracting the scroll value
        // turns it into a viewport position. The 6 pixels lead from the header's top edge into it.
        return QPoint(20, view.category(group)->verticalPosition() + 6 - view.verticalScrollBar()->value());
    }
    QPoint bodyPoint(const QString& group)
    {
        view.groupNameAt(QPoint());  // runs a pending layout
        const VisualGroup* visual = view.category(group);
        // Ten pixels below the header's lower edge, so the point belongs to the group's body and
        // not to its toggle area.
        return QPoint(
            20, visual->verticalPosition() + VisualGroup::headerHeight() + 10 - view.verticalScrollBar()->value());
    }
    // Sends a synthetic drop and keeps its outcome in `accepted`. No QDrag is running, so the
    // events have no source widget, just like a drop that comes from another program.
    void drop(QMimeData* data, const QPoint& at, Qt::DropActions actions = Qt::MoveAction)
    {
        // The application delivers a drop only after the drag entered.
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDropEvent event(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
        accepted = event.isAccepted();
    }

    QStandardItemModel model;
    ListViewDelegate delegate;
    InstanceView view;
    bool accepted = false;
};

// An icon engine that fills whatever rectangle it is given, as scalable icons do, and remembers it.
class FillingIconEngine final : public QIconEngine
{
public:
    // The rectangle belongs to the caller and must outlive each icon that uses this engine.
    explicit FillingIconEngine(QRect* painted) : m_painted(painted) {}
    void paint(QPainter*, const QRect& rect, QIcon::Mode, QIcon::State) override { *m_painted = rect; }
    // Agrees to whatever size is asked for, so the icon itself sets no limit and the shape depends
    // on the delegate alone.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The clone writes to the same rectangle, so painting through a detached copy of the icon is
    // recorded too.
    QIconEngine* clone() const override { return new FillingIconEngine(m_painted); }

private:
    QRect* m_painted;
};

// Builds a name of that many words, numbered from zero: 3 gives "word0 word1 word2".
QString wordsOfLength(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QString("word%1").arg(i);
    return list.join(' ');
}

// Makes `count` tiles that share one group. Without a group they are "Tile 0", "Tile 1" and so on;
// with "Beta" they are "Beta 0", "Beta 1" and do belong to the group Beta.
QList<QPair<QString, QString>> ungrouped(int count, const QString& group = QString())
{
    QList<QPair<QString, QString>> tiles;
    for (int i = 0; i < count; ++i)
        tiles.append({QString("%1 %2").arg(group.isEmpty() ? "Tile" : group).arg(i), group});
    return tiles;
}
}  // namespace

class InstanceViewTest : public QObject
{
    Q_OBJECT
private slots:
    void ungroupedComesFirstThenNamesInOrder()
    {
        // The rows are deliberately out of order, and Alpha occurs twice, in rows 2 and 4, but
        // must give a single group.
        ViewFixture f(Tiles{{"a", "Zeta"}, {"b", ""}, {"c", "Alpha"}, {"d", "Beta"}, {"e", "Alpha"}});
        QCOMPARE(f.groupTitles(), (QStringList{"", "Alpha", "Beta", "Zeta"}));
        // Stacked top to bottom in that order.
        int previous = -1;
        for (const VisualGroup* group : f.view.groups()) {
            QVERIFY(group->verticalPosition() > previous);
            previous = group->verticalPosition();
        }
    }

    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Five columns of 105 pixels plus 10 make exactly 535, so one pixel less leaves room for
        // four.
        QTest::newRow("535 px: five") << 535 << 5;
        QTest::newRow("534 px: four") << 534 << 4;
        QTest::newRow("narrower than a tile: all in one row") << 100 << 0;
        QTest::newRow("no width at all: all in one row") << 0 << 0;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        ViewFixture f(ungrouped(7), width);
        QCOMPARE(f.view.itemsPerRow(), columns);
        // itemsPerRow() reports 0 when not even one tile fits. All seven tiles then share a row,
        // so the modulo below has to use 7; it would divide by zero otherwise.
        const int perRow = columns > 0 ? columns : 7;
        for (int i = 0; i < 7; ++i) {
            const QRect rect = f.view.visualRect(f.tile(i));
            QVERIFY(rect.isValid());
            // A tile is 100 wide with a gap of 5. Tile 6 in five columns is in column 6 % 5 = 1,
            // so its left edge is 5 + 105 = 110.
            QCOMPARE(rect.left(), 5 + 105 * (i % perRow));
            QCOMPARE(rect.width(), 100);
            // Same row, same top; the next row starts below the tallest tile of this one.
            QCOMPARE(rect.top(), f.view.visualRect(f.tile(i - i % perRow)).top());
            // Only tiles from the second row on have one above them: with five columns, tile 5 is
            // compared with tile 0 and tile 6 with tile 1.
            if (i >= perRow)
                QVERIFY(rect.top() > f.view.visualRect(f.tile(i - perRow)).bottom());
        }
        QCOMPARE(f.view.indexAt(f.view.visualRect(f.tile(6)).center()), f.tile(6));
    }

    void rowHeightFollowsTheTallestTile()
    {
        const QString longName = "A name long enough to need several lines in a tile of a hundred pixels";
        // Two columns need 2 * 105 + 10 = 220 pixels, so the third tile is forced into a second
        // row.
        ViewFixture f(Tiles{{"Short", ""}, {longName, ""}, {"Next row", ""}}, 220);
        QCOMPARE(f.view.itemsPerRow(), 2);
        const QRect shortTile = f.view.visualRect(f.tile(0));
        const QRect longTile = f.view.visualRect(f.tile(1));
        QVERIFY(longTile.height() > shortTile.height());
        // QRect::bottom() is the last pixel inside the rectangle, so + 1 steps out of the tile and
        // + 5 crosses the gap between rows.
        QCOMPARE(f.view.visualRect(f.tile(2)).top(), longTile.bottom() + 1 + 5);
    }

    // The view remembers each tile's place; after scrolling and late changes the places still match what
    // the delegate says about each tile.
    void longTitleFarDownKeepsItsHeightOnceScrolledTo()
    {
        const QString longName = "A name long enough to need several lines in a tile of a hundred pixels";
        Tiles tiles = ungrouped(200);
        tiles[197].first = longName;
        ViewFixture f(tiles, 535);
        // The smaller height puts row 39, which holds tiles 195 to 199, far below the visible
        // part.
        f.view.resize(535, 200);
        const QModelIndex tall = f.tile(197);
        f.view.scrollTo(tall);
        QVERIFY(f.view.verticalScrollBar()->value() > 0);
        const QRect rect = f.view.visualRect(tall);
        QVERIFY(f.view.viewport()->rect().contains(rect));
        QStyleOptionViewItem option;
        option.initFrom(&f.view);
        // The delegate is asked afresh, so a remembered height that is only an estimate or out of
        // date would show up here.
        QCOMPARE(rect.height(), f.delegate.sizeHint(option, tall).height());
        QVERIFY(rect.height() > f.view.visualRect(f.tile(195)).height());
        // Same row as its neighbours (tiles 195 to 199), and the row's height is the long tile's.
        QCOMPARE(f.view.visualRect(f.tile(195)).top(), rect.top());
        QCOMPARE(f.view.category(QString())->rowHeightOf(tall), rect.height());
        QCOMPARE(f.view.indexAt(rect.center()), tall);
        // This point is near the lower edge of the tall tile, deeper than its shorter neighbours
        // reach, so hit testing has to use the tile's own height.
        QCOMPARE(f.view.indexAt(rect.bottomLeft() + QPoint(2, -2)), tall);
    }

    void renamedTileTakesTheHeightOfItsNewName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taller");
        QTest::newRow("long name: taller")
            << "A name long enough to need several lines in a tile of a hundred pixels" << true;
        QTest::newRow("short name: as before") << "Short" << false;
        // Without spaces the text has to be broken inside the word; wrapping at blanks alone would
        // leave it on one line.
        QTest::newRow("one long word: taller") << "Averyveryverylongnamewithoutanyspacesbetweenitswords" << true;
    }
    void renamedTileTakesTheHeightOfItsNewName()
    {
        QFETCH(QString, name);
        QFETCH(bool, taller);
        ViewFixture f(ungrouped(12), 535);
        const int before = f.view.visualRect(f.tile(7)).height();
        // No relayout is requested here: the model's change signal alone must make the next
        // visualRect() return the new height.
        f.model.item(7)->setText(name);
        QCOMPARE(f.view.visualRect(f.tile(7)).height() > before, taller);
        // The tile below moves down with it; a renamed tile back to its old name is as tall as before.
        QCOMPARE(f.view.visualRect(f.tile(12 - 1)).top(), f.view.visualRect(f.tile(7)).bottom() + 1 + 5);
        // The height must also shrink again, so a row may not simply keep the greatest height it
        // ever had.
        f.model.item(7)->setText("Tile 7");
        QCOMPARE(f.view.visualRect(f.tile(7)).height(), before);
    }

    // A long name stops growing its tile after three lines; the tooltip gives it whole.
    void longNamesStopAtThreeLines()
    {
        const QString longName = wordsOfLength(30);
        // Thirty and sixty words must end at the same height, which proves a limit and not just
        // growth with length. Two words stay below that limit.
        ViewFixture f(Tiles{{"Short", ""}, {longName, ""}, {wordsOfLength(60), ""}, {wordsOfLength(2), ""}}, 535);
        const int oneLine = f.view.visualRect(f.tile(0)).height();
        const int cut = f.view.visualRect(f.tile(1)).height();
        QVERIFY(cut > oneLine);
        QCOMPARE(f.view.visualRect(f.tile(2)).height(), cut);
        QVERIFY(f.view.visualRect(f.tile(3)).height() < cut);

        const auto tipAt = [&f](int row) {
            // hideText() takes effect with a delay, so the helper waits until the old tip is gone;
            // otherwise its text could pass for the answer to the next request. If it stays, the
            // returned text makes the comparison fail readably.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
                return QString("tooltip stays");
            const QPoint at = f.view.visualRect(f.tile(row)).center();
            QHelpEvent help(QEvent::ToolTip, at, f.view.viewport()->mapToGlobal(at));
            QApplication::sendEvent(f.view.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1), longName);
        f.model.item(1)->setToolTip("/instances/long");
        // A tooltip from the model does not replace the cut name but follows it on a line of its
        // own.
        QCOMPARE(tipAt(1), longName + "\n/instances/long");
        // A name that fits, on an item without a tooltip, brings up no tip.
        QCOMPARE(tipAt(0), QString());
        QToolTip::hideText();
    }

    // The icon keeps its shape: a square in the middle of the icon area, not the tile's whole width.
    void tileIconIsASquareInTheMiddle()
    {
        // Declared before the fixture so that it is destroyed after it; the icon in the model
        // points here.
        QRect painted;
        ViewFixture f(Tiles{{"a", ""}});
        f.model.item(0)->setIcon(QIcon(new FillingIconEngine(&painted)));
        QImage image(100, 120, QImage::Format_ARGB32);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&f.view);
        option.rect = QRect(0, 0, 100, 120);
        f.delegate.paint(&painter, option, f.tile(0));
        // A square of 48 centred in a width of 100 starts at (100 - 48) / 2 = 26.
        QCOMPARE(painted, QRect(26, 0, 48, 48));
    }

    void biggerFontMakesATallerTile()
    {
        ViewFixture f(ungrouped(3), 535);
        const int before = f.view.visualRect(f.tile(1)).height();
        QFont big = f.view.font();
        big.setPointSize(big.pointSize() * 3);
        // The font is set on one item only, so the view's own font and the other tiles' items stay
        // as they are.
        f.model.item(1)->setData(big, Qt::FontRole);
        QVERIFY(f.view.visualRect(f.tile(1)).height() > before);
        // Tile 0 shares the row with the bigger tile but keeps its own height: the row grows, the
        // rectangles in it are not stretched.
        QCOMPARE(f.view.visualRect(f.tile(0)).height(), before);
    }

    void hitTestingAndSelectionFollowTheScrolledTiles()
    {
        // Rows 0 to 59 are Alpha and rows 60 to 119 are Beta, so row 60 below is Beta's first tile
        // and row 70 lies inside Beta.
        ViewFixture f(ungrouped(60, "Alpha") + ungrouped(60, "Beta"), 535);
        f.view.resize(535, 300);
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum() / 2);
        int found = 0;
        for (int row = 0; row < f.model.rowCount(); ++row) {
            // Off-screen tiles have rectangles as well, but only a centre inside the viewport is a
            // fair hit test.
            const QRect rect = f.view.visualRect(f.tile(row));
            if (!f.view.viewport()->rect().contains(rect.center()))
                continue;
            ++found;
            QCOMPARE(f.view.indexAt(rect.center()), f.tile(row));
        }
        // Without this count the loop could skip every tile and the test would still pass.
        QVERIFY(found > 5);
        // Between two tiles of a row there is nothing.
        const QRect first = f.view.visualRect(f.tile(60));
        // right() is the tile's last pixel and the gap takes the next five, so + 3 is its middle.
        QVERIFY(!f.view.indexAt(QPoint(first.right() + 3, first.center().y())).isValid());

        // A click selects the tile under it, also after scrolling.
        const QModelIndex target = f.tile(70);
        f.view.scrollTo(target);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.visualRect(target).center());
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList{target});

        // Collapsed tiles are neither hit nor selected.
        const QPoint beforeCollapse = f.view.visualRect(target).center();
        // The flag is written directly, without a click, so the test asks for the relayout itself.
        f.view.category("Beta")->collapsed = true;
        f.view.updateGeometries();
        QVERIFY(!f.view.visualRect(target).isValid());
        // Something else may have moved under the old point, so the check is only that it is no
        // longer the collapsed tile.
        QVERIFY(f.view.indexAt(beforeCollapse) != target);
    }

    // A relayout that shortens the view moves the scroll bar, whose signals reach hit testing before the
    // relayout returns: what they see must already be the new layout.
    void scrollBarSignalsSeeTheNewLayout()
    {
        ViewFixture f(ungrouped(60, "Alpha") + ungrouped(60, "Beta"), 535);
        f.view.resize(535, 300);
        QScrollBar* bar = f.view.verticalScrollBar();
        // The bar must stand at its maximum: collapsing Alpha lowers that maximum, which forces
        // the value down and so emits valueChanged from within the relayout.
        bar->setValue(bar->maximum());
        const QModelIndex probe = f.tile(119);
        QRect seen;
        QModelIndex hit;
        connect(bar, &QScrollBar::valueChanged, &f.view, [&] {
            seen = f.view.visualRect(probe);
            hit = f.view.indexAt(seen.center());
        });
        f.view.category("Alpha")->collapsed = true;
        f.view.updateGeometries();
        // `seen` starts as an invalid rectangle, so this also proves that the handler ran.
        QVERIFY(seen.isValid());
        // The rectangle caught during the relayout must equal the one reported after it; a
        // difference would mean that the handler was shown old places or a half-finished layout.
        QCOMPARE(seen, f.view.visualRect(probe));
        QCOMPARE(hit, probe);
    }

    void collapsedGroupShowsOnlyItsHeader()
    {
        // Declared before the view because the query holds a reference to it.
        QStringList asked;
        ViewFixture fresh(Tiles{{"a", ""}, {"b", "Beta"}, {"c", "Beta"}, {"d", "Gamma"}}, 535,
                          [&asked](const QString& group) {
                              asked << group;
                              return group == "Beta";
                          });
        // One question per group, not per tile: Beta has two tiles and is asked about once.
        QCOMPARE(asked, (QStringList{"", "Beta", "Gamma"}));
        QVERIFY(fresh.view.category("Beta")->collapsed);
        QVERIFY(!fresh.view.visualRect(fresh.tile(1)).isValid());
        QVERIFY(!fresh.view.visualRect(fresh.tile(2)).isValid());
        QVERIFY(fresh.view.visualRect(fresh.tile(3)).isValid());
        QCOMPARE(fresh.view.category("Beta")->totalHeight(), VisualGroup::headerHeight());
        // Existing groups keep their state whatever the query says later; only new groups are asked.
        fresh.view.setCollapseQuery([&asked](const QString& group) {
            asked << group;
            return false;
        });
        // Setting the new query must not have asked about anything that matters here; clearing
        // leaves only what the move below causes.
        asked.clear();
        // Moves tile "a" from the unnamed group to Delta, a group that did not exist before.
        fresh.model.item(0)->setData("Delta", Qt::UserRole);
        fresh.view.updateGeometries();
        QCOMPARE(asked, QStringList{"Delta"});
        QVERIFY(fresh.view.category("Beta")->collapsed);
        QVERIFY(!fresh.view.category("Delta")->collapsed);
    }

    void scrollStepIs64WhenEveryGroupIsCollapsed()
    {
        ViewFixture f(Tiles{{"a", "One"}, {"b", "Two"}}, 535, [](const QString&) { return true; });
        // With both groups collapsed there is no visible tile row, and the bar still needs a step
        // that moves.
        QCOMPARE(f.view.verticalScrollBar()->singleStep(), 64);
    }

    void headerClickTogglesTheGroup()
    {
        ViewFixture f(Tiles{{"a", ""}, {"b", "Beta"}});
        QSignalSpy changes(&f.view, &InstanceView::groupStateChanged);
        // The point is worked out anew for each click, since a toggle changes the layout.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.headerPoint("Beta"));
        QCOMPARE(changes.size(), 1);
        // The signal carries the group's name and its new state, true for collapsed.
        QCOMPARE(changes.at(0), (QVariantList{"Beta", true}));
        QVERIFY(!f.view.visualRect(f.tile(1)).isValid());

        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.headerPoint("Beta"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1), (QVariantList{"Beta", false}));
        QVERIFY(f.view.visualRect(f.tile(1)).isValid());
    }

    void pressOnOneHeaderAndReleaseOverAnotherDoesNothing()
    {
        ViewFixture f(Tiles{{"a", "Alpha"}, {"b", "Beta"}});
        QSignalSpy changes(&f.view, &InstanceView::groupStateChanged);
        // A toggle needs press and release on the same header. Here the press is on Alpha and the
        // release on Beta, so neither may change.
        QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, f.headerPoint("Alpha"));
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, f.headerPoint("Beta"));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!f.view.category("Alpha")->collapsed);
        QVERIFY(!f.view.category("Beta")->collapsed);
    }

    void pressOnEmptySpaceKeepsTheSelection()
    {
        ViewFixture f(Tiles{{"a", ""}, {"b", ""}});
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.visualRect(f.tile(1)).center());
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList{f.tile(1)});
        QCOMPARE(f.view.currentIndex(), f.tile(1));
        // The two tiles fill only the first two places of the top row, so this point, near the
        // lower right corner of the 535 by 600 view, hits nothing.
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(500, 550));
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList{f.tile(1)});
    }

    void keyboardMovesBetweenRowsAndGroups()
    {
        // Five tiles in the first row, two in the second, then a group with one tile.
        auto tiles = ungrouped(7);
        tiles.append(qMakePair(QString("Lone"), QString("Other")));
        ViewFixture f(tiles);
        // Each call sets its own start tile, so one check does not depend on where the previous
        // one ended.
        const auto press = [&f](int start, Qt::Key key) {
            f.view.setCurrentIndex(f.tile(start));
            QTest::keyClick(&f.view, key);
            return f.view.currentIndex().row();
        };
        // Tile 6 is in the second column of row two (5, 6), so Up leads to tile 1, the second
        // column of row one.
        QCOMPARE(press(6, Qt::Key_Up), 1);
        QCOMPARE(press(1, Qt::Key_Down), 6);
        // Down from the second column of the last row: the next group's row, clamped to its size.
        QCOMPARE(press(6, Qt::Key_Down), 7);
        // Left and Right follow the order of the tiles across row ends, and below also across the
        // border between groups (6 to 7).
        QCOMPARE(press(4, Qt::Key_Right), 5);
        QCOMPARE(press(5, Qt::Key_Left), 4);
        QCOMPARE(press(6, Qt::Key_Right), 7);
        QCOMPARE(press(7, Qt::Key_Left), 6);
        QCOMPARE(press(3, Qt::Key_Home), 0);
        // End stops at the end of the row: from tile 1 it goes to 4, not to 6, the group's last
        // tile.
        QCOMPARE(press(1, Qt::Key_End), 4);
        // Nothing after the last group.
        QCOMPARE(press(7, Qt::Key_Down), 7);
        QCOMPARE(press(7, Qt::Key_Right), 7);

        // A collapsed group is skipped.
        f.view.category("")->collapsed = true;
        f.view.updateGeometries();
        // The only group above is collapsed, so Up and Left find no visible tile and the current
        // one stays.
        QCOMPARE(press(7, Qt::Key_Up), 7);
        QCOMPARE(press(7, Qt::Key_Left), 7);
    }

    void doubleClickOnATileActivatesIt()
    {
        ViewFixture f(Tiles{{"a", ""}, {"b", ""}});
        QSignalSpy doubleClicks(&f.view, &QAbstractItemView::doubleClicked);
        QSignalSpy activations(&f.view, &QAbstractItemView::activated);
        // The application delivers press, release, double click, release.
        const QPoint onTile = f.view.visualRect(f.tile(1)).center();
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, onTile);
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, onTile);
        QCOMPARE(doubleClicks.size(), 1);
        QCOMPARE(doubleClicks.at(0).at(0).toModelIndex(), f.tile(1));
        // Some styles also activate on a single click, so the number of activations is left open
        // and only the last one is compared.
        QVERIFY(!activations.isEmpty());
        QCOMPARE(activations.last().at(0).toModelIndex(), f.tile(1));
    }

    void scrollToBringsATileIntoView()
    {
        ViewFixture f(ungrouped(40), 535);
        f.view.resize(535, 200);
        const QModelIndex last = f.tile(39);
        // Only the vertical placement scrolls.
        const auto visible = [&f](const QRect& rect) {
            // bottom() is the last pixel inside the rectangle, so it must be strictly less than
            // the height.
            return rect.top() >= 0 && rect.bottom() < f.view.viewport()->height();
        };
        // The last tile must start out of view, or scrollTo() would have nothing to prove.
        QVERIFY(!visible(f.view.visualRect(last)));
        f.view.scrollTo(last);
        QVERIFY(f.view.verticalScrollBar()->value() > 0);
        QVERIFY(visible(f.view.visualRect(last)));
        // Already visible: nothing moves.
        const int value = f.view.verticalScrollBar()->value();
        f.view.scrollTo(last);
        QCOMPARE(f.view.verticalScrollBar()->value(), value);
    }

    // Only a drag from the view itself moves a tile between groups; another program can offer the same
    // type with any id in it.
    void dropFromAnotherProgramIsNoGroupMove()
    {
        ViewFixture f(Tiles{{"a", "Alpha"}, {"b", "Beta"}});
        QSignalSpy moves(&f.view, &InstanceView::instanceDroppedOnGroup);
        QSignalSpy urls(&f.view, &InstanceView::droppedURLs);
        QMimeData data;
        // Only the private type is offered, and no view of this program started the drag, so the
        // drop must be refused.
        data.setData("application/x-instanceid", "the-id");
        f.drop(&data, f.bodyPoint("Beta"));
        QVERIFY(!f.accepted);
        QCOMPARE(moves.size(), 0);

        // With files in it as well, it is a drop of files.
        const QList<QUrl> files{QUrl::fromLocalFile("/tmp/pack.zip")};
        data.setUrls(files);
        // The id is still in the data next to the files; the files must win, with no group move
        // signalled.
        f.drop(&data, f.bodyPoint("Beta"), Qt::CopyAction | Qt::MoveAction);
        QVERIFY(f.accepted);
        QCOMPARE(moves.size(), 0);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.at(0).at(0).value<QList<QUrl>>(), files);
    }

    void filesFromOutsideComeOutAsUrls()
    {
        ViewFixture f(Tiles{{"a", ""}});
        QSignalSpy urls(&f.view, &InstanceView::droppedURLs);
        QMimeData files;
        const QList<QUrl> dropped{QUrl::fromLocalFile("/tmp/pack.zip"), QUrl("https://example.org/mod.jar")};
        files.setUrls(dropped);
        // This point is close to the lower edge, below the single tile: files may be dropped on
        // empty space too.
        f.drop(&files, QPoint(20, 590), Qt::CopyAction);
        QVERIFY(f.accepted);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.at(0).at(0).value<QList<QUrl>>(), dropped);

        QMimeData text;
        text.setText("just text");
        f.drop(&text, QPoint(20, 20), Qt::CopyAction);
        QVERIFY(!f.accepted);
        // The refused text must not add a signal, so the count is still the one from the files.
        QCOMPARE(urls.size(), 1);
    }

    void emptyModelHasNoGroups()
    {
        ViewFixture f(Tiles{});
        QVERIFY(f.view.groups().isEmpty());
        QCOMPARE(f.view.verticalScrollBar()->maximum(), 0);
        // Grabbing the view runs its painting code with no groups to draw.
        QVERIFY(!f.view.grab().isNull());
        QVERIFY(!f.view.indexAt(QPoint(50, 50)).isValid());
    }

    void inlineNameIsCleanedUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("committed");
        QTest::newRow("lines joined, blanks trimmed") << "  a\nb "
                                                      << "a b";
        // 200 characters typed, 128 kept.
        QTest::newRow("cut to 128 characters") << QString(200, 'x') << QString(128, 'x');
        // Nothing is left after trimming, which the test treats as no rename at all.
        QTest::newRow("only blanks") << " \n  " << QString();
    }
    void inlineNameIsCleanedUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, committed);
        ViewFixture f(Tiles{{"Old name", ""}});
        QSignalSpy renames(&f.delegate, &ListViewDelegate::textChanged);
        f.view.setCurrentIndex(f.tile(0));
        f.view.edit(f.tile(0));
        QTextEdit* editor = nullptr;
        // The editor is looked up by polling, for at most two seconds, as it need not exist as
        // soon as edit() returns.
        QTRY_VERIFY_WITH_TIMEOUT((editor = f.view.findChild<QTextEdit*>()) != nullptr, 2000);
        QCOMPARE(editor->toPlainText(), QString("Old name"));
        // Setting the text directly gets line breaks into the editor, where a typed Return would
        // commit instead.
        editor->setPlainText(typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        // Tab neither inserts a character nor cleans up the text; the clean-up comes with the
        // commit on Return.
        QCOMPARE(editor->toPlainText(), typed);
        QTest::keyClick(editor, Qt::Key_Return);

        const QString expected = committed.isEmpty() ? QString("Old name") : committed;
        QCOMPARE(f.model.item(0)->text(), expected);
        // An empty result keeps the old name and must also stay silent: no textChanged.
        QCOMPARE(renames.size(), committed.isEmpty() ? 0 : 1);
        if (!committed.isEmpty())
            QCOMPARE(renames.at(0), (QVariantList{"Old name", committed}));
        // Views dispose of editors with a delayed delete, so a hidden editor counts as closed as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(!f.view.findChild<QTextEdit*>() || !f.view.findChild<QTextEdit*>()->isVisible(), 2000);
    }
};

QUILL_TEST(InstanceViewTest)
#include "InstanceViewTest.moc"
