#pragma once

#include <QAccessibleObject>
#include <QAccessibleTableInterface>
#include <QHash>

class QAbstractItemView;

// Creates the accessible interface of an InstanceView; null for any other object. Installed once with
// QAccessible::installFactory.
QAccessibleInterface* groupViewAccessibleFactory(const QString& className, QObject* object);

// The instance view as assistive clients see it: a list whose children are the tiles, one per model cell.
class AccessibleInstanceView final : public QAccessibleTableInterface, public QAccessibleObject
{
public:
    explicit AccessibleInstanceView(QWidget* view);
    ~AccessibleInstanceView() override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    bool isValid() const override;
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAbstractItemView* view() const;

private:
    int logicalIndex(const QModelIndex& index) const;
    // Usable only with a model and a selection model.
    bool hasModels() const;

    // Logical index to the id of the item interface made for it.
    mutable QHash<int, QAccessible::Id> m_childToId;
};
