/*
 * Drives CheckComboBox through its public calls, its inherited signals and real wheel and key
 * events, with a string list as the source model. Results are read in three ways: from
 * checkedItems(), from a spy on checkedItemsChanged and, for the closed look, by comparing pixels
 * with an ordinary QComboBox. Where a test uses a model, it is declared before the box, so the box
 * is destroyed first.
 */
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>

#include "TestRegistry.h"
#include "ui/resourcedownload/CheckComboBox.h"

namespace {
// A plain combo box whose current text is `text`, drawn at the box's size: what the check box must look like.
QImage plainBoxShowing(const QString& text, QSize size)
{
    // The box is never shown: grab() also renders a hidden widget. The size has to match the
    // tested box, or the images could not be equal.
    QComboBox plain;
    plain.addItem(text);
    plain.resize(size);
    return plain.grab().toImage();
}
}  // namespace

class CheckComboBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closedBoxShowsCheckedTextsInCheckOrder()
    {
        QStringListModel versions({"1.20.1", "1.19.2", "1.18.2"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        box.setDefaultText("All Versions");
        box.resize(200, 30);
        QCOMPARE(box.grab().toImage(), plainBoxShowing("All Versions", box.size()));

        QSignalSpy changed(&box, &CheckComboBox::checkedItemsChanged);
        box.setItemCheckState(0, Qt::Checked);
        box.setItemCheckState(1, Qt::Checked);
        // Check order and row order agree here; setCheckedItemsChecksOnlyNamedItems() has the case
        // where they differ.
        QCOMPARE(box.checkedItems(), (QStringList{"1.20.1", "1.19.2"}));
        QCOMPARE(changed.size(), 2);
        // The signal carries the whole list of checked texts, not just the row that changed.
        QCOMPARE(changed.last().first().toStringList(), (QStringList{"1.20.1", "1.19.2"}));
        QCOMPARE(box.grab().toImage(), plainBoxShowing("1.20.1, 1.19.2", box.size()));
        QCOMPARE(box.itemCheckState(2), Qt::Unchecked);
    }

    void activatingAnItemTogglesIt()
    {
        QStringListModel versions({"a", "b"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        QSignalSpy changed(&box, &CheckComboBox::checkedItemsChanged);
        // Emitting the inherited signal stands in for a user choosing row 1, so the popup need not
        // open.
        emit box.activated(1);
        QCOMPARE(box.checkedItems(), QStringList{"b"});
        emit box.activated(1);
        QCOMPARE(box.checkedItems(), QStringList());
        // Each toggle reports through the proxy and once more from the toggle itself.
        QCOMPARE(changed.size(), 4);
    }

    void setCheckedItemsChecksOnlyNamedItems()
    {
        QStringListModel versions({"a", "b", "c"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        box.setItemCheckState(2, Qt::Checked);
        QSignalSpy changed(&box, &CheckComboBox::checkedItemsChanged);
        box.setCheckedItems({"missing"});
        // A name without a row causes no signal at all.
        QCOMPARE(changed.size(), 0);
        box.setCheckedItems({"A", "c", "a"});
        // "c" was checked earlier and is also named before "a", so it comes first although its row
        // is lower. The texts come back in the rows' own spelling, once each.
        QCOMPARE(box.checkedItems(), (QStringList{"c", "a"}));
    }

    void checkStateFollowsTheText()
    {
        QStringListModel versions({"same", "other", "same"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        box.setItemCheckState(0, Qt::Checked);
        // Checks belong to texts, not rows: checking row 0 also checks row 2, which has the same
        // text.
        QCOMPARE(box.itemCheckState(2), Qt::Checked);
        QVERIFY(box.model()->flags(box.model()->index(1, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!box.model()->index(0, 0).data(Qt::DecorationRole).isValid());

        QSignalSpy changed(&box, &CheckComboBox::checkedItemsChanged);
        // Leaves "other" and "same". The removal is reported once and the text stays checked.
        versions.removeRows(0, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(box.checkedItems(), QStringList{"same"});
        versions.removeRows(1, 1);
        // No row is called "same" any longer, yet its check is kept.
        QCOMPARE(box.checkedItems(), QStringList{"same"});
    }

    void wheelOverTheClosedBoxChangesNothing()
    {
        QStringListModel versions({"a", "b", "c"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy index(&box, &QComboBox::currentIndexChanged);
        const QPointF centre = box.rect().center();
        // An angle delta of -120 is one notch downwards, which can move an ordinary combo box from
        // row 0 to row 1.
        QWheelEvent wheel(centre, box.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        QCOMPARE(index.size(), 0);
        QCOMPARE(box.currentIndex(), 0);
    }

    void returnClosesTheListWithoutToggling()
    {
        QStringListModel versions({"a", "b"});
        CheckComboBox box;
        box.setSourceModel(&versions);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showPopup();
        // Polled, because the popup need not be visible as soon as showPopup() returns.
        QTRY_VERIFY(box.view()->isVisible());
        box.view()->setCurrentIndex(box.model()->index(1, 0));
        QTest::keyClick(box.view(), Qt::Key_Return);
        QTRY_VERIFY(!box.view()->isVisible());
        QCOMPARE(box.checkedItems(), QStringList());
    }

    void uncheckedBeforeAnyModel()
    {
        CheckComboBox box;
        QCOMPARE(box.checkedItems(), QStringList());
        QCOMPARE(box.separator(), QString(", "));
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
QUILL_TEST(CheckComboBoxTest)
#include "CheckComboBoxTest.moc"
