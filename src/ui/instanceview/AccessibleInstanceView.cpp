/*
 * Exposes an item view to Qt's accessibility layer as a table whose cells are addressed by one
 * logical number, row times column count plus column. Cell interfaces are made on first request,
 * registered with QAccessible and remembered by id, so repeated queries return the same object.
 * Selection requests are checked against the view's selection mode and behavior before they reach
 * its selection model. When the model changes shape, modelChange() rekeys the remembered ids from
 * the cells' persistent indexes; until it has run, the keys can describe old positions.
 */
#include "AccessibleInstanceView.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QHeaderView>
#include <QWidget>

#include "ui/instanceview/AccessibleInstanceViewItem.h"

// Null tells Qt to go on to its other factories, so widgets of other classes keep their usual
// interfaces.
QAccessibleInterface* groupViewAccessibleFactory(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() && className == QLatin1String("InstanceView"))
        return new AccessibleInstanceView(static_cast<QWidget*>(object));
    return nullptr;
}

AccessibleInstanceView::AccessibleInstanceView(QWidget* view) : QAccessibleObject(view) {}

// The cells live in QAccessible's registry and not in this object, so they have to be deleted
// there by id.
AccessibleInstanceView::~AccessibleInstanceView()
{
    for (QAccessible::Id id : std::as_const(m_childToId))
        QAccessible::deleteAccessibleInterface(id);
}

// object() becomes null once the widget is destroyed, so the view is looked up anew on each call
// and callers have to test it.
QAbstractItemView* AccessibleInstanceView::view() const
{
    return qobject_cast<QAbstractItemView*>(object());
}

bool AccessibleInstanceView::isValid() const
{
    return view() != nullptr;
}

// Guards the methods that dereference both models; a view can exist with neither set.
bool AccessibleInstanceView::hasModels() const
{
    return view() && view()->model() && view()->selectionModel();
}

// Key under which child() remembers a cell. With 2 columns, row 3, column 1 gives 3 * 2 + 1 = 7;
// with one column it is simply the row. An invalid index gives -1, which child() answers with
// null. The view itself must not be null here.
int AccessibleInstanceView::logicalIndex(const QModelIndex& index) const
{
    if (!view()->model() || !index.isValid())
        return -1;
    return index.row() * view()->model()->columnCount() + index.column();
}

// Goes through child(), so a cell asked for by position and by logical number is the same
// interface.
QAccessibleInterface* AccessibleInstanceView::cellAt(int row, int column) const
{
    if (!hasModels())
        return nullptr;
    const QModelIndex index = view()->model()->index(row, column, view()->rootIndex());
    if (!index.isValid()) {
        qWarning() << "AccessibleInstanceView::cellAt: invalid index:" << index << "for" << view();
        return nullptr;
    }
    return child(logicalIndex(index));
}

int AccessibleInstanceView::selectedCellCount() const
{
    return hasModels() ? int(view()->selectionModel()->selectedIndexes().size()) : 0;
}

// Selected cells that have no interface yet get one here, since child() makes them on demand.
QList<QAccessibleInterface*> AccessibleInstanceView::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (!hasModels())
        return cells;
    for (const QModelIndex& index : view()->selectionModel()->selectedIndexes())
        cells.append(child(logicalIndex(index)));
    return cells;
}

QString AccessibleInstanceView::columnDescription(int column) const
{
    if (!hasModels())
        return QString();
    return view()->model()->headerData(column, Qt::Horizontal).toString();
}

QString AccessibleInstanceView::rowDescription(int row) const
{
    if (!hasModels())
        return QString();
    return view()->model()->headerData(row, Qt::Vertical).toString();
}

// Counts fully selected columns, as QItemSelectionModel::selectedColumns() does; a column with
// only some rows selected adds nothing.
int AccessibleInstanceView::selectedColumnCount() const
{
    return hasModels() ? int(view()->selectionModel()->selectedColumns().size()) : 0;
}

int AccessibleInstanceView::selectedRowCount() const
{
    return hasModels() ? int(view()->selectionModel()->selectedRows().size()) : 0;
}

// Answers 1 whatever the model's own column count is; logicalIndex() and childCount() use the
// model's count instead.
int AccessibleInstanceView::columnCount() const
{
    return hasModels() ? 1 : 0;
}

int AccessibleInstanceView::rowCount() const
{
    return hasModels() ? view()->model()->rowCount() : 0;
}

QList<int> AccessibleInstanceView::selectedColumns() const
{
    QList<int> columns;
    if (!hasModels())
        return columns;
    for (const QModelIndex& index : view()->selectionModel()->selectedColumns())
        columns.append(index.column());
    return columns;
}

QList<int> AccessibleInstanceView::selectedRows() const
{
    QList<int> rows;
    if (!hasModels())
        return rows;
    for (const QModelIndex& index : view()->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

bool AccessibleInstanceView::isColumnSelected(int column) const
{
    return hasModels() && view()->selectionModel()->isColumnSelected(column, QModelIndex());
}

bool AccessibleInstanceView::isRowSelected(int row) const
{
    return hasModels() && view()->selectionModel()->isRowSelected(row, QModelIndex());
}

// True means that the selection command was sent. A row outside the model, or a view that selects
// whole columns, is refused before anything changes.
bool AccessibleInstanceView::selectRow(int row)
{
    if (!hasModels())
        return false;
    const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
    if (!index.isValid() || view()->selectionBehavior() == QAbstractItemView::SelectColumns)
        return false;
    switch (view()->selectionMode()) {
        case QAbstractItemView::NoSelection:
            return false;
        case QAbstractItemView::SingleSelection:
            // Without row behavior, a row of several cells would select more than the single item
            // this mode allows.
            if (view()->selectionBehavior() != QAbstractItemView::SelectRows && columnCount() > 1)
                return false;
            // The command at the end only adds to the selection, so the old one has to go first.
            view()->clearSelection();
            break;
        case QAbstractItemView::ContiguousSelection:
            // The old selection survives only if the new row touches it. With rows 2 to 4
            // selected, row 5 extends the range because row 4 is selected, while row 7 has no
            // selected neighbor and replaces it.
            if ((!row || !view()->selectionModel()->isRowSelected(row - 1, view()->rootIndex())) &&
                !view()->selectionModel()->isRowSelected(row + 1, view()->rootIndex()))
                view()->clearSelection();
            break;
        default:
            break;
    }
    view()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

// The column is looked up through row 0, so a model without rows refuses every column, as does a
// view that selects whole rows.
bool AccessibleInstanceView::selectColumn(int column)
{
    if (!hasModels())
        return false;
    const QModelIndex index = view()->model()->index(0, column, view()->rootIndex());
    if (!index.isValid() || view()->selectionBehavior() == QAbstractItemView::SelectRows)
        return false;
    switch (view()->selectionMode()) {
        case QAbstractItemView::NoSelection:
            return false;
        case QAbstractItemView::SingleSelection:
            if (view()->selectionBehavior() != QAbstractItemView::SelectColumns && rowCount() > 1)
                return false;
            Q_FALLTHROUGH();
        case QAbstractItemView::ContiguousSelection:
            if ((!column || !view()->selectionModel()->isColumnSelected(column - 1, view()->rootIndex())) &&
                !view()->selectionModel()->isColumnSelected(column + 1, view()->rootIndex()))
                view()->clearSelection();
            break;
        default:
            break;
    }
    view()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Columns);
    return true;
}

// True means that the command was sent, not that the row had been selected before.
bool AccessibleInstanceView::unselectRow(int row)
{
    if (!hasModels())
        return false;
    const QModelIndex index = view()->model()->index(row, 0, view()->rootIndex());
    if (!index.isValid())
        return false;
    // Starts as a single cell; the Rows flag on the final command widens it to the whole row.
    QItemSelection selection(index, index);
    QItemSelectionModel* model = view()->selectionModel();
    switch (view()->selectionMode()) {
        case QAbstractItemView::SingleSelection:
            // One row always stays selected.
            if (selectedRowCount() == 1)
                return false;
            break;
        case QAbstractItemView::ContiguousSelection: {
            if (selectedRowCount() == 1)
                return false;
            // With rows 2 to 5 selected, unselecting 3 finds both 2 and 4 selected and deselects
            // from 3 to the last row, which leaves row 2. Unselecting 2 finds row 1 unselected, so
            // only row 2 goes and 3 to 5 stay.
            if ((!row || model->isRowSelected(row - 1, view()->rootIndex())) &&
                model->isRowSelected(row + 1, view()->rootIndex())) {
                // Deselecting from the middle would split the range: the rows below go too.
                selection.select(index, view()->model()->index(rowCount() - 1, 0, view()->rootIndex()));
            }
            break;
        }
        default:
            break;
    }
    model->select(selection, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

// Follows unselectRow() with rows and columns exchanged, looking the column up through row 0.
bool AccessibleInstanceView::unselectColumn(int column)
{
    if (!hasModels())
        return false;
    const QModelIndex index = view()->model()->index(0, column, view()->rootIndex());
    if (!index.isValid())
        return false;
    QItemSelection selection(index, index);
    QItemSelectionModel* model = view()->selectionModel();
    switch (view()->selectionMode()) {
        case QAbstractItemView::SingleSelection:
            if (selectedColumnCount() == 1)
                return false;
            break;
        case QAbstractItemView::ContiguousSelection: {
            if (selectedColumnCount() == 1)
                return false;
            if ((!column || model->isColumnSelected(column - 1, view()->rootIndex())) &&
                model->isColumnSelected(column + 1, view()->rootIndex())) {
                selection.select(index, view()->model()->index(0, columnCount() - 1, view()->rootIndex()));
            }
            break;
        }
        default:
            break;
    }
    model->select(selection, QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    return true;
}

// Keeps m_childToId in step with the model. The cells hold persistent indexes, and this relies on
// Qt having moved those before the event arrives, so the new key can be read from the cell itself.
void AccessibleInstanceView::modelChange(QAccessibleTableModelChangeEvent* event)
{
    if (m_childToId.isEmpty())
        return;
    switch (event->modelChangeType()) {
        // A reset invalidates persistent indexes, so no cell can be carried over.
        case QAccessibleTableModelChangeEvent::ModelReset:
            for (QAccessible::Id id : std::as_const(m_childToId))
                QAccessible::deleteAccessibleInterface(id);
            m_childToId.clear();
            break;
        case QAccessibleTableModelChangeEvent::RowsInserted:
        case QAccessibleTableModelChangeEvent::ColumnsInserted: {
            // A fresh hash keeps old and new keys from colliding. After an insertion at row 1 of a
            // one-column model, the cell under 1 moves to 2 while the one under 2 moves to 3.
            QHash<int, QAccessible::Id> rebuilt;
            for (QAccessible::Id id : std::as_const(m_childToId)) {
                QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
                const int index = iface ? indexOfChild(iface) : -1;
                if (index >= 0)
                    rebuilt.insert(index, id);
                else
                    QAccessible::deleteAccessibleInterface(id);
            }
            m_childToId = rebuilt;
            break;
        }
        case QAccessibleTableModelChangeEvent::RowsRemoved:
        case QAccessibleTableModelChangeEvent::ColumnsRemoved: {
            QHash<int, QAccessible::Id> rebuilt;
            for (QAccessible::Id id : std::as_const(m_childToId)) {
                QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
                if (!iface)
                    continue;
                if (iface->role() != QAccessible::Cell && iface->role() != QAccessible::ListItem)
                    continue;
                const auto* item = dynamic_cast<AccessibleInstanceViewItem*>(iface);
                // The cell of a removed row has lost its index and is deleted. The others are
                // rekeyed: with row 0 gone, key 1 becomes 0.
                if (item && item->index().isValid())
                    rebuilt.insert(indexOfChild(iface), id);
                else
                    QAccessible::deleteAccessibleInterface(id);
            }
            m_childToId = rebuilt;
            break;
        }
        // Changed data moves no cell, and the cells read their text from the model when asked, so
        // nothing has to be refreshed.
        case QAccessibleTableModelChangeEvent::DataChanged:
            break;
    }
}

// A kind other than the description is answered with the name.
QString AccessibleInstanceView::text(QAccessible::Text kind) const
{
    if (!view())
        return QString();
    return kind == QAccessible::Description ? view()->accessibleDescription() : view()->accessibleName();
}

QRect AccessibleInstanceView::rect() const
{
    if (!view() || !view()->isVisible())
        return QRect();
    const QPoint global = view()->mapToGlobal(QPoint(0, 0));
    return QRect(global, view()->size());
}

QAccessibleInterface* AccessibleInstanceView::childAt(int x, int y) const
{
    if (!hasModels())
        return nullptr;
    const QPoint inView = view()->mapFromGlobal(QPoint(x, y));
    // indexAt() expects viewport coordinates, and the viewport can be inset from the view by a
    // frame.
    const QPoint inViewport = inView - view()->viewport()->pos();
    const QModelIndex index = view()->indexAt(inViewport);
    if (!index.isValid())
        return nullptr;
    return child(logicalIndex(index));
}

int AccessibleInstanceView::childCount() const
{
    if (!hasModels())
        return 0;
    return view()->model()->rowCount() * view()->model()->columnCount();
}

int AccessibleInstanceView::indexOfChild(const QAccessibleInterface* iface) const
{
    // Only an interface whose parent object is this very view has a number here.
    if (!view() || !iface || !iface->parent() || iface->parent()->object() != view())
        return -1;
    switch (iface->role()) {
        case QAccessible::Cell:
        case QAccessible::ListItem: {
            const auto* item = dynamic_cast<const AccessibleInstanceViewItem*>(iface);
            return item ? logicalIndex(item->index()) : -1;
        }
        case QAccessible::Pane:
            return 0;
        default:
            qWarning() << "AccessibleInstanceView::indexOfChild has a child with unknown role..." << iface->role()
                       << iface->text(QAccessible::Name);
            return -1;
    }
}

QAccessibleInterface* AccessibleInstanceView::parent() const
{
    if (!view() || !view()->parent())
        return nullptr;
    QObject* parentObject = view()->parent();
    // The popup container of a combo box is stepped over, so that the combo box itself is reported
    // as the parent.
    if (qstrcmp("QComboBoxPrivateContainer", parentObject->metaObject()->className()) == 0)
        parentObject = parentObject->parent();
    return parentObject ? QAccessible::queryAccessibleInterface(parentObject) : nullptr;
}

QAccessibleInterface* AccessibleInstanceView::child(int logical) const
{
    if (!hasModels() || logical < 0)
        return nullptr;
    // A known cell comes from the registry; making another would leave two interfaces for one tile
    // and lose the id of the first.
    if (const auto found = m_childToId.constFind(logical); found != m_childToId.constEnd())
        return QAccessible::accessibleInterface(*found);
    // Reverses logicalIndex(): with 2 columns, 7 gives row 3, column 1.
    const int columns = view()->model()->columnCount();
    const int row = columns > 0 ? logical / columns : logical;
    const int column = columns > 0 ? logical % columns : 0;
    const QModelIndex index = view()->model()->index(row, column, view()->rootIndex());
    if (!index.isValid()) {
        qWarning("AccessibleInstanceView::child: Invalid index at: %d %d", row, column);
        return nullptr;
    }
    auto* item = new AccessibleInstanceViewItem(view(), index);
    // Registration hands the cell to QAccessible; the id kept here is what the destructor and
    // modelChange() later delete it by.
    m_childToId.insert(logical, QAccessible::registerAccessibleInterface(item));
    return item;
}

void* AccessibleInstanceView::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the right base subobject. With several bases, converting this straight to
    // void* would give the address of the whole object, which need not be that of the requested
    // interface.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return nullptr;
}
