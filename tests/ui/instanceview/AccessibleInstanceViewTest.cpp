/*
 * Checks what assistive tools get from the instance view through Qt's accessibility interfaces,
 * with the view's factory installed for the whole class. A fixture ties a model, a delegate and a
 * shown view together; tests then read or act on the list interface and its children and look for
 * the effect in the model or the selection. The last two tests build the interface objects
 * directly, to reach a destroyed view and a model without columns.
 */
#include <QAccessible>
#include <QStandardItemModel>
#include <QTest>

#include "TestRegistry.h"
#include "ui/framework/ListViewDelegate.h"
#include "ui/instanceview/AccessibleInstanceView.h"
#include "ui/instanceview/AccessibleInstanceViewItem.h"
#include "ui/instanceview/InstanceView.h"

namespace {
struct AccessibleFixture
{
    explicit AccessibleFixture(const QStringList& names)
    {
        for (const QString& name : names)
            model.appendRow(new QStandardItem(name));
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.resize(535, 400);
        view.show();
    }
    QAccessibleInterface* accessible() const
    {
        // queryAccessibleInterface() takes a non-const QObject, while this const method sees a
        // const view.
        return QAccessible::queryAccessibleInterface(const_cast<InstanceView*>(&view));
    }

    // Members are destroyed in reverse order, so the view goes before the delegate and the model
    // it uses.
    QStandardItemModel model;
    ListViewDelegate delegate;
    InstanceView view;
};
}  // namespace

class AccessibleInstanceViewTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QAccessible::installFactory(groupViewAccessibleFactory); }
    void cleanupTestCase() { QAccessible::removeFactory(groupViewAccessibleFactory); }

    void onlyTheInstanceViewGetsTheInterface()
    {
        QWidget plain;
        QVERIFY(!groupViewAccessibleFactory("QWidget", &plain));
        // A fitting class name is not enough: this object is announced as an InstanceView but is a
        // bare QObject, so the factory must return null.
        QVERIFY(!groupViewAccessibleFactory("InstanceView", new QObject(&plain)));
    }

    void viewIsAListOfItsTiles()
    {
        AccessibleFixture f({"Alpha", "Beta", "Gamma"});
        // The accessible text role wins over the display text: row 1 reads "Beta Instance" though
        // its item says "Beta".
        f.model.item(1)->setData("Beta Instance", Qt::AccessibleTextRole);
        QAccessibleInterface* list = f.accessible();
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 3);
        QVERIFY(list->tableInterface());
        QCOMPARE(list->tableInterface()->rowCount(), 3);
        QCOMPARE(list->tableInterface()->columnCount(), 1);

        QAccessibleInterface* first = list->child(0);
        QVERIFY(first);
        QCOMPARE(first->role(), QAccessible::ListItem);
        QCOMPARE(first->text(QAccessible::Name), QString("Alpha"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QString("Beta Instance"));
        QCOMPARE(list->indexOfChild(list->child(2)), 2);
        QCOMPARE(first->parent()->object(), &f.view);
        // The same tile gives the same interface.
        QCOMPARE(list->child(0), first);
        // Three tiles mean indexes 0 to 2; one past the end gives null.
        QVERIFY(!list->child(3));
        // rect() and childAt() both use screen coordinates, so a tile's own centre must lead back
        // to the tile.
        QCOMPARE(list->childAt(first->rect().center().x(), first->rect().center().y()), first);
    }

    void setTextRenames()
    {
        AccessibleFixture f({"Alpha"});
        f.accessible()->child(0)->setText(QAccessible::Name, "Renamed");
        QCOMPARE(f.model.item(0)->text(), QString("Renamed"));

        // Without the editable flag, a rename through the interface leaves the model's text alone.
        f.model.item(0)->setEditable(false);
        f.accessible()->child(0)->setText(QAccessible::Name, "Again");
        QCOMPARE(f.model.item(0)->text(), QString("Renamed"));
    }

    void toggleInSingleSelection()
    {
        AccessibleFixture f({"Alpha", "Beta"});
        f.view.setCurrentIndex(f.model.index(0, 0));
        QAccessibleInterface* list = f.accessible();
        QAccessibleActionInterface* first = list->child(0)->actionInterface();
        QVERIFY(first);
        QCOMPARE(first->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});

        // The only selected tile stays selected.
        first->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList{f.model.index(0, 0)});
        // Another tile takes the selection.
        list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(f.view.selectionModel()->selectedIndexes(), QModelIndexList{f.model.index(1, 0)});
        QVERIFY(list->child(1)->state().selected);
        QVERIFY(list->child(1)->state().selectable);
        QVERIFY(!list->child(0)->state().selected);
        QCOMPARE(list->tableInterface()->selectedCellCount(), 1);
    }

    void modelResetMakesNewInterfaces()
    {
        AccessibleFixture f({"Alpha", "Beta"});
        QAccessibleInterface* list = f.accessible();
        // Keeps the id, not the pointer: the reset deletes the interface, and looking up the id
        // shows that it is gone.
        const QAccessible::Id before = QAccessible::uniqueId(list->child(0));
        // The event goes straight to the table interface. The model itself does not change, so row
        // 0 still reads "Alpha" afterwards.
        QAccessibleTableModelChangeEvent reset(&f.view, QAccessibleTableModelChangeEvent::ModelReset);
        list->tableInterface()->modelChange(&reset);
        QVERIFY(!QAccessible::accessibleInterface(before));
        QVERIFY(list->child(0));
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("Alpha"));
    }

    void itemOfAGoneViewIsInvalid()
    {
        auto f = std::make_unique<AccessibleFixture>(QStringList{"Alpha"});
        // Built on the stack instead of fetched from the list, so that it outlives the view, which
        // f.reset() destroys.
        AccessibleInstanceViewItem item(&f->view, f->model.index(0, 0));
        QVERIFY(item.isValid());
        QCOMPARE(item.text(QAccessible::Name), QString("Alpha"));
        f.reset();
        QVERIFY(!item.isValid());
        QVERIFY(item.text(QAccessible::Name).isEmpty());
        const QAccessible::State state = item.state();
        QVERIFY(!state.selected && !state.focused && !state.selectable && !state.invisible);
        QVERIFY(!item.rect().isValid());
        QCOMPARE(item.rowIndex(), -1);
    }

    void modelWithoutColumnsHasNoChildren()
    {
        // Three rows but no columns: index(0, 0) is invalid here, so a child count taken from the
        // rows alone would promise children that cannot exist.
        QStandardItemModel model(3, 0);
        InstanceView view;
        view.setModel(&model);
        AccessibleInstanceView list(&view);
        QCOMPARE(list.childCount(), 0);
        QVERIFY(!list.child(0));
    }
};

// Q_OBJECT in a .cpp file needs moc's output included after the class.
QUILL_TEST(AccessibleInstanceViewTest)
#include "AccessibleInstanceViewTest.moc"
