/*
 * Answers accessibility queries about one tile by reading the model and the view at the moment of
 * the call, so there is no cached text or geometry to refresh. A tile that has lost its view,
 * model or index gives empty answers and ignores requests. Its one action toggles the selection:
 * where the view selects whole rows or columns the request goes to the parent table interface,
 * otherwise straight to the selection model.
 */
#include "AccessibleInstanceViewItem.h"

#include <QAbstractItemView>
#include <QDebug>

// An invalid index is only logged; the object still exists afterwards, and isValid() reports
// false.
AccessibleInstanceViewItem::AccessibleInstanceViewItem(QAbstractItemView* view, const QModelIndex& index)
    : m_view(view), m_index(index)
{
    if (!index.isValid())
        qWarning() << "AccessibleInstanceViewItem::AccessibleInstanceViewItem with invalid index:" << index;
}

// Turns false on its own when the view is destroyed or the row is removed, because both members
// track their targets.
bool AccessibleInstanceViewItem::isValid() const
{
    return m_view && m_view->model() && m_index.isValid();
}

QAccessibleInterface* AccessibleInstanceViewItem::parent() const
{
    return QAccessible::queryAccessibleInterface(m_view.data());
}

QAccessibleInterface* AccessibleInstanceViewItem::table() const
{
    return parent();
}

// The model's accessible text wins over the displayed text, which is used only when the former is
// empty.
QString AccessibleInstanceViewItem::text(QAccessible::Text kind) const
{
    if (!isValid())
        return QString();
    switch (kind) {
        case QAccessible::Name: {
            const QString accessible = m_index.data(Qt::AccessibleTextRole).toString();
            return accessible.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : accessible;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return QString();
    }
}

// The kind of text is ignored: a client that sets any of them edits the item, provided that the
// model marks it as editable.
void AccessibleInstanceViewItem::setText(QAccessible::Text, const QString& text)
{
    if (!isValid() || !(m_index.flags() & Qt::ItemIsEditable))
        return;
    m_view->model()->setData(m_index, text, Qt::EditRole);
}

QRect AccessibleInstanceViewItem::rect() const
{
    if (!isValid())
        return QRect();
    QRect rect = m_view->visualRect(m_index);
    // A tile in a collapsed group has a null rectangle. It is returned unshifted, and state() then
    // reports the tile as invisible.
    if (rect.isNull())
        return rect;
    // Two shifts lead from the viewport to the view and on to the screen. A tile at (5, 20), in a
    // viewport at (1, 1) of a view at (100, 200), ends up at (106, 221).
    rect.translate(m_view->viewport()->mapTo(m_view, QPoint(0, 0)));
    rect.translate(m_view->mapToGlobal(QPoint(0, 0)));
    return rect;
}

QAccessible::State AccessibleInstanceViewItem::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    const QRect viewRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size());
    if (!viewRect.intersects(rect()))
        state.invisible = true;
    const QItemSelectionModel* selection = m_view->selectionModel();
    if (selection && selection->isSelected(m_index))
        state.selected = true;
    if (m_view->currentIndex() == QModelIndex(m_index))
        state.focused = true;
    // An item without check data yields 0 here, which is Qt::Unchecked.
    if (m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        state.checked = true;
    if (m_index.flags() & Qt::ItemIsSelectable) {
        state.selectable = true;
        state.focusable = true;
        if (m_view->selectionMode() == QAbstractItemView::MultiSelection)
            state.multiSelectable = true;
        if (m_view->selectionMode() == QAbstractItemView::ExtendedSelection)
            state.extSelectable = true;
    }
    return state;
}

void* AccessibleInstanceViewItem::interface_cast(QAccessible::InterfaceType type)
{
    // Each cast picks the matching base subobject; the bases lie at different addresses, so the
    // pointers are not interchangeable.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

int AccessibleInstanceViewItem::columnIndex() const
{
    return isValid() ? m_index.column() : -1;
}

int AccessibleInstanceViewItem::rowIndex() const
{
    return isValid() ? m_index.row() : -1;
}

bool AccessibleInstanceViewItem::isSelected() const
{
    return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
}

QStringList AccessibleInstanceViewItem::actionNames() const
{
    return {toggleAction()};
}

// Names other than the toggle action are ignored. The current selection decides which way the
// toggle goes.
void AccessibleInstanceViewItem::doAction(const QString& actionName)
{
    if (actionName != toggleAction())
        return;
    if (isSelected())
        unselectCell();
    else
        selectCell();
}

void AccessibleInstanceViewItem::selectCell()
{
    if (!isValid() || m_view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    QAccessibleInterface* owner = table();
    QAccessibleTableInterface* tableInterface = owner ? owner->tableInterface() : nullptr;
    // Whole rows go through the table, so that its checks for the selection mode apply. Without a
    // table interface nothing is selected.
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows) {
        if (tableInterface)
            tableInterface->selectRow(m_index.row());
        return;
    }
    if (m_view->selectionBehavior() == QAbstractItemView::SelectColumns) {
        if (tableInterface)
            tableInterface->selectColumn(m_index.column());
        return;
    }
    // Select only adds to what is there, so the earlier item has to be cleared to keep a single
    // one.
    if (m_view->selectionMode() == QAbstractItemView::SingleSelection)
        m_view->clearSelection();
    m_view->selectionModel()->select(m_index, QItemSelectionModel::Select);
}

// Mirrors selectCell(): rows and columns are left to the table, which may refuse in order to keep
// one selected.
void AccessibleInstanceViewItem::unselectCell()
{
    if (!isValid() || m_view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    QAccessibleInterface* owner = table();
    QAccessibleTableInterface* tableInterface = owner ? owner->tableInterface() : nullptr;
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows) {
        if (tableInterface)
            tableInterface->unselectRow(m_index.row());
        return;
    }
    if (m_view->selectionBehavior() == QAbstractItemView::SelectColumns) {
        if (tableInterface)
            tableInterface->unselectColumn(m_index.column());
        return;
    }
    // One item always stays selected in these modes.
    const QAbstractItemView::SelectionMode mode = m_view->selectionMode();
    if ((mode == QAbstractItemView::SingleSelection || mode == QAbstractItemView::ContiguousSelection) &&
        m_view->selectionModel()->selectedIndexes().size() < 2)
        return;
    m_view->selectionModel()->select(m_index, QItemSelectionModel::Deselect);
}
