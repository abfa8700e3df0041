/*
 * Describes one model cell as a childless list item that is also a table cell and offers an
 * action. The parent list creates and registers it, and finds its place again through the index it
 * holds.
 */
#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleTableCellInterface>
#include <QPersistentModelIndex>
#include <QPointer>

class QAbstractItemView;

// One tile of the instance view for assistive clients: readable, selectable, and renamed by setText.
class AccessibleInstanceViewItem final : public QAccessibleInterface,
                                         public QAccessibleTableCellInterface,
                                         public QAccessibleActionInterface
{
public:
    AccessibleInstanceViewItem(QAbstractItemView* view, const QModelIndex& index);
    ~AccessibleInstanceViewItem() override = default;

    bool isValid() const override;
    // A tile is not a QObject, so clients reach it through its parent and child number.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    // The parent's indexOfChild() and modelChange() recognize tiles by this role, so a different
    // one could lose them there.
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override;
    bool isSelected() const override;
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QPersistentModelIndex index() const { return m_index; }

private:
    void selectCell();
    void unselectCell();

    // Becomes null when the view is destroyed, which isValid() checks before use.
    QPointer<QAbstractItemView> m_view;
    // Follows the row when others are inserted or removed; the parent recomputes its keys from it.
    QPersistentModelIndex m_index;
};
